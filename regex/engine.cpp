#include "regex/engine.h"

#include "regex/compiler.h"
#include "regex/matcher.h"

namespace ftq::regex {
namespace {

Match matchFrom(const std::vector<int> &registers, std::u16string_view subject, int groupCount)
{
    Match match;
    match.start = registers[0];
    match.length = registers[1] - registers[0];
    match.groups.resize(static_cast<size_t>(groupCount));
    match.groupStarts.assign(static_cast<size_t>(groupCount), -1);
    for (int group = 1; group <= groupCount; ++group) {
        const int from = registers[static_cast<size_t>(2 * group)];
        const int to = registers[static_cast<size_t>(2 * group + 1)];
        if (from < 0 || to < 0)
            continue;
        match.groups[static_cast<size_t>(group - 1)] = std::u16string(
            subject.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)));
        match.groupStarts[static_cast<size_t>(group - 1)] = from;
    }
    return match;
}

} // namespace

std::optional<std::vector<Match>> Engine::execute(std::u16string_view pattern,
                                                  std::u16string_view subject, Options options)
{
    const std::optional<Program> program =
        compilePattern(pattern, options.ignoreCase, options.multiline);
    if (!program)
        return std::nullopt;
    const std::vector<uint64_t> &first = program->firstUnits;
    const int size = static_cast<int>(subject.size());
    Matcher matcher(*program, subject, m_stop);
    std::vector<Match> matches;
    // As exec() from lastIndex: the first start that matches; then, when global, on from its end.
    int from = 0;
    while (from <= size) {
        int start = from;
        Outcome outcome = Outcome::failed;
        for (; start <= size; ++start) {
            if (!first.empty()) {
                while (start < size && !((first[subject[static_cast<size_t>(start)] >> 6] >>
                                          (subject[static_cast<size_t>(start)] & 63)) &
                                         1))
                    ++start;
                if (start == size)
                    break; // such a pattern cannot match empty
            }
            outcome = matcher.matchAt(start);
            if (outcome != Outcome::failed)
                break;
        }
        if (outcome == Outcome::stopped || outcome == Outcome::exhausted ||
            m_stop.load(std::memory_order_relaxed))
            return std::nullopt;
        if (outcome != Outcome::matched)
            break;
        matches.push_back(matchFrom(matcher.registers(), subject, program->groupCount));
        if (!options.global)
            break;
        const Match &last = matches.back();
        from = last.start + (last.length == 0 ? 1 : last.length);
    }
    return matches;
}

} // namespace ftq::regex
