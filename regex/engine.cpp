/*
 * Runs one pattern over one subject. execute wraps run so that running out of memory ends only
 * this run, with Failure::budget. run compiles or fetches the program, then tries start positions
 * with one Matcher and appends each match to a MatchList charged to the same Budget. It stops at
 * the first failure reported by Work, Budget or the matcher.
 */
#include "regex/engine.h"

#include "regex/compiler.h"
#include "regex/matcher.h"

#include <new>

namespace ftq::regex {

std::optional<MatchList> Engine::execute(std::u16string_view pattern, std::u16string_view subject,
                                         Options options)
{
    try {
        return run(pattern, subject, options);
    } catch (const std::bad_alloc &) {
        // The system ran out before the budget did: this run fails, nothing else.
        m_failure = Failure::budget;
        return std::nullopt;
    }
}

std::optional<MatchList> Engine::run(std::u16string_view pattern, std::u16string_view subject,
                                     Options options)
{
    // Each run gets a fresh Work and Budget; only the engine's stop flag is shared between runs.
    Work work(m_stop, m_limits.deadline);
    Budget budget(m_limits.memoryBudget);
    const std::shared_ptr<const Program> program =
        compiledPattern(pattern, options.ignoreCase, options.multiline, work, budget, m_failure);
    if (!program)
        return std::nullopt;
    const int size = static_cast<int>(subject.size());
    MatchList matches(program->groupCount);
    Matcher matcher(*program, subject, work, budget);
    // As exec() from lastIndex: the first start that matches; then, when global, on from its end.
    int from = 0;
    while (from <= size) {
        int start = from;
        Outcome outcome = Outcome::failed;
        for (; start <= size; ++start) {
            // With firstUnits, nextStart jumps to the next start whose unit can begin a match, or
            // to size when there is none.
            if (!program->firstUnits.empty()) {
                start = matcher.nextStart(start);
                if (start < 0) {
                    outcome = Outcome::stopped;
                    break;
                }
                if (start == size)
                    break; // such a pattern cannot match empty
            }
            outcome = matcher.matchAt(start);
            if (outcome != Outcome::failed)
                break;
        }
        // A back reference can see the work end and still report only a failed match; spend(0)
        // catches that case.
        if (outcome == Outcome::stopped || !work.spend(0)) {
            m_failure = Failure::limit;
            return std::nullopt;
        }
        if (outcome == Outcome::exhausted) {
            m_failure = Failure::budget;
            return std::nullopt;
        }
        if (outcome != Outcome::matched)
            break;
        if (!matches.append(matcher.registers().data(), budget)) {
            m_failure = Failure::budget;
            return std::nullopt;
        }
        if (!options.global)
            break;
        const Span last = matches.whole(matches.size() - 1);
        // An empty match at 5 moves the search on to 6; a match from 3 to 7 moves it on to 7.
        from = last.end > last.start ? last.end : last.start + 1;
    }
    return matches;
}

} // namespace ftq::regex
