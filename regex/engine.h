#pragma once

#include "regex/limits.h"
#include "regex/match_list.h"

#include <atomic>
#include <optional>
#include <string_view>

// ECMAScript's RegExp, run over UTF-16 text.
namespace ftq::regex {

struct Options
{
    bool ignoreCase = true;
    bool multiline = true;
    bool global = true;
};

// One run of a pattern over a subject, within its limits. One thread runs it; any thread may
// stop it.
class Engine
{
public:
    explicit Engine(Limits limits = {}) : m_limits(limits) {}

    // What "Execute" collects: every match when global (an empty match steps one unit on),
    // else at most the first. Empty when the pattern is rejected, the run passes its deadline
    // or is stopped, or it needs more memory than its budget or the system has; failure() then
    // tells which.
    std::optional<MatchList> execute(std::u16string_view pattern, std::u16string_view subject,
                                     Options options);
    Failure failure() const { return m_failure; }

    // Makes a run in progress give up within a fraction of a millisecond, and every later one
    // at once.
    void stop() { m_stop.store(true, std::memory_order_relaxed); }

private:
    std::optional<MatchList> run(std::u16string_view pattern, std::u16string_view subject,
                                 Options options);

    Limits m_limits;
    std::atomic<bool> m_stop{false};
    Failure m_failure = Failure::none;
};

} // namespace ftq::regex
