#pragma once

#include <string_view>

// The search rule read word for word, one candidate at a time: the yardstick for the fast search
// in the property test and the fuzz targets.
namespace ftq::reference {

inline int findText(std::string_view haystack, std::string_view needle, int start, bool ignoreCase)
{
    const auto fold = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    // Only a letter of its own folds: the second byte of a two-byte character must be equal.
    const auto matchesAt = [&](size_t at) {
        bool secondByte = false;
        for (size_t i = 0; i < needle.size(); ++i) {
            const char c = haystack[at + i];
            if (ignoreCase && !secondByte ? fold(c) != fold(needle[i]) : c != needle[i])
                return false;
            secondByte = !secondByte && static_cast<unsigned char>(c) >= 0x80;
        }
        return true;
    };
    size_t at = start < 1 ? 0 : static_cast<size_t>(start) - 1;
    if (at >= haystack.size())
        return -1;
    if (needle.empty())
        return 1;
    while (at < haystack.size() && haystack.size() - at >= needle.size()) {
        if (matchesAt(at))
            return static_cast<int>(at + 1);
        at += static_cast<unsigned char>(haystack[at]) >= 0x80 ? 2 : 1;
    }
    return -1;
}

} // namespace ftq::reference
