#include "regex/subject.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <bit>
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

} // namespace

int DecodedText::byteOffset(size_t unit) const
{
    const size_t block = unit / kBlock;
    const uint64_t before = m_twoBytes[block] & ((uint64_t{1} << (unit % kBlock)) - 1);
    return m_blockOffsets[block] + static_cast<int>(unit % kBlock) + std::popcount(before);
}

DecodedText decodeGbk(std::string_view bytes)
{
    DecodedText out;
    out.m_twoBytes.push_back(0);
    out.m_blockOffsets.push_back(0);
    UConverter *conv = converter();
    if (!conv || bytes.empty())
        return out;
    ucnv_resetToUnicode(conv);
    // No character of this code page gives more than one unit.
    out.units.resize(bytes.size());
    out.m_twoBytes.assign(bytes.size() / kBlock + 1, 0);
    out.m_blockOffsets.assign(bytes.size() / kBlock + 1, 0);

    // ucnv_toUnicode reports for every unit the offset of the bytes it came from, malformed
    // sequences included, which a walk of our own would have to guess. A slice at a time, so
    // that the offsets never take four bytes per unit for the whole text.
    int32_t offsets[4096];
    const char *source = bytes.data();
    const char *const sourceEnd = bytes.data() + bytes.size();
    UChar *const first = reinterpret_cast<UChar *>(out.units.data());
    UChar *target = first;
    UChar *const targetEnd = first + out.units.size();
    int previous = -1; // byte offset of the last unit of the slice before
    for (;;) {
        const int sliceStart = static_cast<int>(source - bytes.data());
        UChar *const sliceFirst = target;
        UErrorCode status = U_ZERO_ERROR;
        ucnv_toUnicode(conv, &target, std::min(targetEnd, target + std::size(offsets)), &source,
                       sourceEnd, offsets, true, &status);
        if (U_FAILURE(status) && status != U_BUFFER_OVERFLOW_ERROR)
            return decodeGbk({});
        for (UChar *at = sliceFirst; at != target; ++at) {
            const size_t unit = static_cast<size_t>(at - first);
            const int offset = sliceStart + offsets[at - sliceFirst];
            if (unit % kBlock == 0)
                out.m_blockOffsets[unit / kBlock] = offset;
            if (unit > 0 && offset - previous == 2)
                out.m_twoBytes[(unit - 1) / kBlock] |= uint64_t{1} << ((unit - 1) % kBlock);
            else if (unit > 0 && offset - previous != 1)
                return decodeGbk({}); // a character of another length: never in this code page
            previous = offset;
        }
        if (status != U_BUFFER_OVERFLOW_ERROR)
            break;
    }
    const size_t n = static_cast<size_t>(target - first);
    if (n > 0) {
        const int last = static_cast<int>(bytes.size()) - previous;
        if (last == 2)
            out.m_twoBytes[(n - 1) / kBlock] |= uint64_t{1} << ((n - 1) % kBlock);
        else if (last != 1)
            return decodeGbk({});
    }
    if (n % kBlock == 0)
        out.m_blockOffsets[n / kBlock] = static_cast<int>(bytes.size());
    out.units.resize(n);
    return out;
}

} // namespace ftq::regex
