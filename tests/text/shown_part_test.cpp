/*
 * Tests cutText, which shortens a text to a byte limit, and shownPart, which bounds a text by a
 * ShownSize; both end a shortened result with the two-byte mark CUT. cutText keeps two-byte
 * characters and \r\n pairs whole and leaves room for the mark. shownPart limits the number of
 * lines, then each line's width, then the whole size, and the last test checks that bound on
 * multi-megabyte texts.
 */
#include "text/shown_part.h"

#include <gtest/gtest.h>

#include <string>

namespace ftq {
namespace {

// Two-byte characters in code page 936 used below.
#define ZHONG "\xD6\xD0" // 中
#define WEN "\xCE\xC4"   // 文
#define CUT "\xA1\xAD"   // …

// limit is the most bytes the result may hold, mark included.
struct CutCase
{
    const char *what;
    std::string text;
    std::size_t limit;
    std::string expected;
};

// Once a text exceeds the limit, two bytes are held back for CUT and the rest is filled with whole
// characters: "hello world" at 7 keeps "hello". In "ab\r\ncd" at 5, three bytes are free, but
// taking \r would split the pair, so only "ab" is kept.
TEST(CutText, keepsWholeCharactersAndRoomForTheMark)
{
    const CutCase cases[] = {
        {"ASCII that fits", "hello", 5, "hello"},
        {"ASCII with room to spare", "hello", 50, "hello"},
        {"ASCII cut", "hello world", 7, "hello" CUT},
        {"empty text, no room", "", 0, ""},
        {"cap 0", "abc", 0, ""},
        {"cap 1: no room for the mark", "abc", 1, ""},
        {"cap 2: the mark alone", "abc", 2, CUT},
        {"cap 2, a text that fits", "ab", 2, "ab"},
        {"cap 1, one two-byte character", ZHONG, 1, ""},
        {"two-byte character ends at the cut", "a" ZHONG WEN "x", 5, "a" ZHONG CUT},
        {"two-byte character across the cut", "ab" ZHONG WEN, 5, "ab" CUT},
        {"two-byte characters only, odd room", ZHONG WEN WEN, 5, ZHONG CUT},
        {"lone lead byte at the end, fits", "abc\xD6", 4, "abc\xD6"},
        {"lone lead byte at the end, cut", "abcd\xD6", 4, "ab" CUT},
        {"lone lead byte just past the room", "ab\xD6", 2, CUT},
        {"\\r\\n pair not split", "ab\r\ncd", 5, "ab" CUT},
        {"\\r\\n pair kept whole", "ab\r\ncdef", 6, "ab\r\n" CUT},
        {"lone \\r at the cut stays", "ab\rcdef", 5, "ab\r" CUT},
        {"\\n alone at the cut", "ab\ncdef", 5, "ab\n" CUT},
    };
    for (const CutCase &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string cut = cutText(c.text, c.limit);
        EXPECT_EQ(cut, c.expected);
        // Every result, cut or not, must stay within the limit.
        EXPECT_LE(cut.size(), c.limit);
    }
}

// As the cases bear out, size gives the whole size in bytes, the most lines, and the most bytes a
// line may hold.
struct ShownCase
{
    const char *what;
    std::string text;
    ShownSize size;
    std::string expected;
};

// A line's width counts its content without its line end, and a cut line puts CUT before its own
// line end. With a size of 11, "aaaa\r\n" takes 6 bytes, three b's take 3 and the mark takes 2.
TEST(ShownPart, boundsLinesTheirWidthAndTheWhole)
{
    // Large enough in all three values that no case using it is cut.
    const ShownSize roomy{1000, 10, 100};
    const ShownCase cases[] = {
        {"a text that fits comes back unchanged", "one\r\n\r\ntwo\nthree\r\n", roomy,
         "one\r\n\r\ntwo\nthree\r\n"},
        {"lines after the last one shown: a mark", "1\r\n2\r\n3\r\n4", {1000, 2, 100},
         "1\r\n2\r\n" CUT},
        {"line ends kept as they came", "a\nb\nc", {1000, 2, 100}, "a\nb\n" CUT},
        {"empty lines count", "\n\n\n\n", {1000, 2, 100}, "\n\n" CUT},
        {"exactly the lines, a last line end", "a\r\nb\r\n", {1000, 2, 100}, "a\r\nb\r\n"},
        {"a long line is cut, the lines after it still show",
         "xxxxxxxxxx\r\nb\r\n" ZHONG ZHONG ZHONG "\r\n", {1000, 10, 5},
         "xxx" CUT "\r\nb\r\n" ZHONG CUT "\r\n"},
        {"a line's \\r is its line end, not its content", "abcd\r\nef", {1000, 10, 4},
         "abcd\r\nef"},
        {"then the whole is cut", "aaaa\r\nbbbb\r\ncccc", {11, 10, 100}, "aaaa\r\nbbb" CUT},
        {"one line without end", std::string(5000, 'x'), {100, 10, 60},
         std::string(58, 'x') + CUT},
        {"nothing shown at all", "abc", {0, 10, 100}, ""},
    };
    for (const ShownCase &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(shownPart(c.text, c.size), c.expected);
    }
}

// A reply of megabytes is read only as far as what is kept, and what is kept stays within the
// size whatever the reply holds.
TEST(ShownPart, staysWithinItsSizeForAnyLongText)
{
    const ShownSize size{2048, 24, 256};
    // Three texts of 4 << 20 = 4194304 bytes, plus one hundred thousand lines of up to 299
    // letters, some wider than 256. Every one must be cut.
    const std::string texts[] = {
        std::string(4 << 20, 'x'),
        std::string(4 << 20, '\n'),
        std::string(4 << 20, '\xB0'),
        [] {
            std::string lines;
            for (int i = 0; i < 100000; ++i)
                lines += std::string(i % 300, static_cast<char>('a' + i % 26)) + "\r\n";
            return lines;
        }(),
    };
    for (const std::string &text : texts) {
        const std::string shown = shownPart(text, size);
        EXPECT_LE(shown.size(), size.bytes);
        EXPECT_TRUE(shown.ends_with(CUT));
        // Everything before the first mark must be the text's own opening bytes, unchanged.
        EXPECT_TRUE(text.starts_with(shown.substr(0, shown.find(CUT))));
    }
}

} // namespace
} // namespace ftq
