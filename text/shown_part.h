#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// What a window shows of a text that may be far longer than it can lay out: a start of whole code
// page 936 characters and a "…" where the rest was cut. Laying out a megabyte stalls a window
// for seconds; what it can show takes a millisecond. Only the part kept is read.
namespace ftq {

// "…", which stands where a text was cut.
inline constexpr std::string_view cutMark = "\xA1\xAD";

// How much of a text a window shows. Lines end at "\n", with or without a "\r" before it.
struct ShownSize
{
    std::size_t bytes;     // the whole text, cut marks included
    std::size_t lines;     // how many lines
    std::size_t lineBytes; // each line without its line end, cut mark included
};

// `text` unchanged when it fits in `limit` bytes. Otherwise its longest start of whole characters
// that leaves room for the cut mark, then the mark: never more than `limit` bytes, never half a
// character or half a "\r\n". Without room for the mark, nothing.
std::string cutText(std::string_view text, std::size_t limit);

// `text` as a window of `size` shows it: its first `size.lines` lines, then a cut mark when more
// follow; each line cut to `size.lineBytes` as cutText cuts, so that the lines after a long one
// still show; then the whole cut to `size.bytes`. A text that fits comes back unchanged.
std::string shownPart(std::string_view text, const ShownSize &size);

} // namespace ftq
