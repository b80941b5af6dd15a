/*
 * Builds a character class as sorted, disjoint unit ranges and answers whether a unit belongs,
 * folding case when the class ignores it. addAll gathers ranges unsorted, and finish must run
 * before membership is asked, because inRanges relies on the order.
 */
#include "regex/case_fold.h"
#include "regex/program.h"

#include <algorithm>

namespace ftq::regex {

// Appends without sorting or merging; finish puts the list back in order.
void CharSet::addAll(const CharSet &other)
{
    ranges.insert(ranges.end(), other.ranges.begin(), other.ranges.end());
}

void CharSet::finish()
{
    std::sort(ranges.begin(), ranges.end());
    std::vector<std::pair<char16_t, char16_t>> merged;
    for (const auto &range : ranges) {
        // The sum is computed as int, so 0xFFFF + 1 does not wrap; ranges that touch are joined,
        // e.g. a-c and d-f become a-f.
        if (!merged.empty() && range.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, range.second);
        else
            merged.push_back(range);
    }
    ranges = std::move(merged);
    const bool full = ranges.size() == 1 && ranges[0].first == 0 && ranges[0].second == 0xFFFF;
    everything = negated ? ranges.empty() : full;
    ascii[0] = ascii[1] = 0;
    for (char16_t unit = 0; unit < 128; ++unit)
        if (containsSlow(unit))
            ascii[unit >> 6] |= uint64_t{1} << (unit & 63);
}

bool CharSet::inRanges(char16_t unit) const
{
    auto it = std::upper_bound(ranges.begin(), ranges.end(), unit,
                               [](char16_t u, const auto &range) { return u < range.first; });
    return it != ranges.begin() && unit <= std::prev(it)->second;
}

bool CharSet::containsSlow(char16_t unit) const
{
    bool found = inRanges(unit);
    // Negation is applied after folding, so a negated class rejects every case form of a unit it
    // lists.
    if (!found && ignoreCase) {
        const CaseTables &tables = caseTables();
        for (char16_t other = tables.nextSameCase[unit]; !found && other != unit;
             other = tables.nextSameCase[other])
            found = inRanges(other);
    }
    return found != negated;
}

} // namespace ftq::regex
