#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// ECMAScript's RegExp, run over UTF-16 text.
namespace ftq::regex {

struct Options
{
    bool ignoreCase = true;
    bool multiline = true;
    bool global = true;
};

struct Match
{
    int start = 0;  // UTF-16 index into the subject
    int length = 0; // in UTF-16 units
    // One entry per capturing group; empty for a group that took no part in the match.
    std::vector<std::optional<std::u16string>> groups;
    std::vector<int> groupStarts; // UTF-16 index per group, -1 where it took no part
};

// Compiles and runs patterns. One thread runs it at a time; any thread may stop it.
class Engine
{
public:
    // What "Execute" collects: every match when global (an empty match steps one unit on),
    // else at most the first. Empty when the pattern is rejected, the work needs more memory
    // than the engine allows, or stop() was called.
    std::optional<std::vector<Match>> execute(std::u16string_view pattern,
                                              std::u16string_view subject, Options options);

    // Makes a run in progress give up within microseconds, and every later one at once.
    void stop() { m_stop.store(true, std::memory_order_relaxed); }

private:
    std::atomic<bool> m_stop{false};
};

} // namespace ftq::regex
