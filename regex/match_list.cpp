/*
 * Grows the offsets within the budget, taking the new block before giving back the old one.
 */
#include "regex/match_list.h"

#include <algorithm>

namespace ftq::regex {

bool MatchList::append(const int *registers, Budget &budget)
{
    const size_t needed = m_offsets.size() + stride();
    if (needed > m_offsets.capacity()) {
        const size_t old = m_offsets.capacity();
        // The first growth takes 64 ints; later growths at least double the capacity.
        const size_t grown = std::max({needed, 2 * old, size_t{64}});
        if (!budget.take(grown * sizeof(int)))
            return false;
        m_offsets.reserve(grown);
        budget.give(old * sizeof(int));
    }
    m_offsets.insert(m_offsets.end(), registers, registers + stride());
    return true;
}

} // namespace ftq::regex
