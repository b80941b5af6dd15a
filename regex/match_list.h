#pragma once

#include "regex/limits.h"

#include <cstddef>
#include <vector>

namespace ftq::regex {

// Where a match or a group lies in the subject, in UTF-16 units; start -1 for a group that took
// no part in the match.
struct Span
{
    int start = -1;
    int end = -1;

    bool taken() const { return start >= 0; }
    int length() const { return end - start; }
};

// Every match of a run as offsets into the subject: texts are made only when asked for, so a
// thousand groups over a long reply cost their offsets, not copies of the reply.
class MatchList
{
public:
    explicit MatchList(int groupCount = 0) : m_groupCount(groupCount) {}

    int groupCount() const { return m_groupCount; }
    size_t size() const { return m_offsets.size() / stride(); }
    bool empty() const { return m_offsets.empty(); }

    Span whole(size_t match) const { return span(match, 0); }
    // `group` counts from 1.
    Span group(size_t match, int group) const { return span(match, group); }

    // Adds a match from the matcher's registers: the whole match first, then each group, a start
    // and an end each. False, with nothing added, when the budget cannot hold it.
    bool append(const int *registers, Budget &budget);

private:
    size_t stride() const { return 2 * static_cast<size_t>(m_groupCount + 1); }
    Span span(size_t match, int group) const
    {
        const size_t at = match * stride() + 2 * static_cast<size_t>(group);
        const int start = m_offsets[at];
        const int end = m_offsets[at + 1];
        return start < 0 || end < 0 ? Span{} : Span{start, end};
    }

    int m_groupCount;
    std::vector<int> m_offsets;
};

} // namespace ftq::regex
