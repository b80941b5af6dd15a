#include "regex/subject.h"

#include <unicode/ucnv.h>

#include <bit>
#include <cstring>
#include <memory>

namespace ftq::regex {
namespace {

struct ConverterCloser
{
    void operator()(UConverter *c) const { ucnv_close(c); }
};

// Opening a converter costs more than decoding a short reply; a converter serves one thread.
UConverter *converter()
{
    thread_local std::unique_ptr<UConverter, ConverterCloser> conv;
    if (!conv) {
        UErrorCode status = U_ZERO_ERROR;
        conv.reset(ucnv_open("windows-936-2000", &status));
        if (U_FAILURE(status))
            conv.reset();
    }
    return conv.get();
}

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
    UConverter *conv = converter();
    if (!conv || bytes.empty())
        return {};
    DecodedText out;
    ucnv_resetToUnicode(conv);
    // No character of this code page gives more than one unit.
    out.units.resize(bytes.size());
    UChar *const first = reinterpret_cast<UChar *>(out.units.data());
    UChar *target = first;
    const char *source = bytes.data();
    UErrorCode status = U_ZERO_ERROR;
    ucnv_toUnicode(conv, &target, first + out.units.size(), &source, bytes.data() + bytes.size(),
                   nullptr, true, &status);
    const auto units = static_cast<size_t>(target - first);
    // A count the rule disagrees with would put every later offset wrong.
    if (U_FAILURE(status) || out.mapCharacters(bytes) != units)
        return {};
    out.units.resize(units);
    return out;
}

} // namespace ftq::regex
