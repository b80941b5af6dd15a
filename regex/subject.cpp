#include "regex/subject.h"

#include "text/codepage.h"

#include <bit>
#include <cstring>

namespace ftq::regex {
namespace {

constexpr size_t kBlock = 64;

bool isLead(unsigned char b)
{
    return b >= 0x81 && b <= 0xFE;
}

bool isTrail(unsigned char b)
{
    return b >= 0x40 && b <= 0xFE && b != 0x7F;
}

} // namespace

int DecodedText::byteOffset(size_t unit) const
{
    const size_t block = unit / kBlock;
    const uint64_t before = m_twoBytes[block] & ((uint64_t{1} << (unit % kBlock)) - 1);
    return m_blockOffsets[block] + static_cast<int>(unit % kBlock) + std::popcount(before);
}

// Code page 936's rule, which the converter follows for every pair of bytes (the tests hold it
// to that): a lead byte 0x81-0xFE with a trail byte 0x40-0xFE other than 0x7F is one character
// of two bytes; any other byte is a character of its own, malformed or not. Returns the number
// of characters.
size_t DecodedText::mapCharacters(std::string_view bytes)
{
    const auto *b = reinterpret_cast<const unsigned char *>(bytes.data());
    const size_t n = bytes.size();
    m_twoBytes.assign(n / kBlock + 1, 0);
    m_blockOffsets.assign(n / kBlock + 1, static_cast<int>(n));
    size_t i = 0;
    size_t unit = 0;
    while (i < n) {
        if (unit % kBlock == 0)
            m_blockOffsets[unit / kBlock] = static_cast<int>(i);
        uint64_t eight = 0;
        if (unit % kBlock <= kBlock - 8 && i + 8 <= n) {
            std::memcpy(&eight, b + i, 8);
            if ((eight & 0x8080808080808080) == 0) { // eight ASCII bytes, within one block
                i += 8;
                unit += 8;
                continue;
            }
        }
        if (isLead(b[i]) && i + 1 < n && isTrail(b[i + 1])) {
            m_twoBytes[unit / kBlock] |= uint64_t{1} << (unit % kBlock);
            i += 2;
        } else {
            i += 1;
        }
        ++unit;
    }
    if (unit % kBlock == 0)
        m_blockOffsets[unit / kBlock] = static_cast<int>(n);
    return unit;
}

DecodedText decodeGbk(std::string_view bytes)
{
    DecodedText out;
    out.units = toUtf16(bytes, codepage::gbk);
    // A count the rule disagrees with would put every later offset wrong.
    if (out.units.empty() || out.mapCharacters(bytes) != out.units.size())
        return {};
    return out;
}

} // namespace ftq::regex
