#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A code page 936 text as the engine sees it, with the way back to byte offsets.
namespace ftq::regex {

class DecodedText
{
public:
    std::u16string units;

    // The offset in the 936 bytes of the character that gave unit `unit`; the length of the
    // bytes for the index just past the last unit.
    int byteOffset(size_t unit) const;

private:
    friend DecodedText decodeGbk(std::string_view bytes);
    size_t mapCharacters(std::string_view bytes);

    // Every unit comes from one byte or two, so a bit per unit (set: two) and the offset of every
    // 64th unit find any offset, at a fifth of a byte per unit rather than four.
    std::vector<uint64_t> m_twoBytes{0};
    std::vector<int> m_blockOffsets{0};
};

// Decodes as toUtf16(bytes, codepage::gbk) does, unit for unit, malformed bytes included. It
// reserves two bytes per byte of text for the units, and little more.
DecodedText decodeGbk(std::string_view bytes);

} // namespace ftq::regex
