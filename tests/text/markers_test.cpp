/*
 * Checks findText, textBetween and textBefore, which search code page 936 text by 1-based
 * positions and give -1 or an empty string when nothing is found. Each table test runs its cases
 * in turn and labels a failure with the case's description. A randomised test compares findText
 * with the one-candidate-at-a-time rule in reference_search.h over thousands of texts. The
 * remaining tests cut fields out of a page by marker pairs and show which flag each function
 * assumes when it is left out.
 */
#include "text/markers.h"

#include "tests/text/reference_search.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>

using namespace std::string_literals;

namespace ftq {
namespace {

// Two-byte characters in code page 936 used below.
#define ZHONG "\xD6\xD0"       // 中
// Both characters share the lead byte 0xA3, and their second bytes differ by 0x20 as an upper- and
// lower-case ASCII letter do, which the folding case below relies on.
#define FULLWIDTH_A "\xA3\xC1" // Ａ
#define FULLWIDTH_a "\xA3\xE1" // ａ
// Placed after '#' in a marker, these four bytes stand for a double quote in textBetween, as the
// placeholder cases below show.
#define YINHAO "\xD2\xFD\xBA\xC5" // 引号

// One findText case: start is the 1-based position the search begins at, and expected is the
// 1-based position of the match or -1.
struct FindCase
{
    const char *what;
    std::string haystack;
    std::string needle;
    int start;
    bool ignoreCase;
    int expected;
};

// Starts below 1 all count as 1, down to INT_MIN. A byte of 0x80 or above begins a two-byte
// character, and the byte after it, low or not, is its second byte. A match is tried only at
// character boundaries, counted from the start position rather than from the text's first byte.
// Case folding touches only A to Z, and never a second byte.
TEST(FindText, followsTheSearchRule)
{
    // Forty bytes of 'a' put the match well into the text: with them in front, "User-AGENT:"
    // begins at position 41.
    const std::string longRun(40, 'a');
    // In "\x81AA", the \x81 at 1 takes the first A as its second byte, so the next boundary is 3.
    // In the long high run, 41 bytes of 0xB0 make 20 characters plus one whose second byte is 'a',
    // so ZHONG begins at 43. Without the 'a', the last 0xB0 swallows ZHONG's first byte and
    // nothing is found.
    const FindCase cases[] = {
        {"plain match", "abcabc", "ca", 1, false, 3},
        {"from a later start", "abcabc", "bc", 3, false, 5},
        {"start 0 counts as 1", "abc", "a", 0, false, 1},
        {"negative start counts as 1", "abc", "a", -7, false, 1},
        {"lowest start counts as 1", "abc", "a", INT_MIN, false, 1},
        {"start beyond the end", "abc", "c", 4, false, -1},
        {"needle longer than what is left", "abc", "bcd", 2, false, -1},
        {"needle at the very end", "abcd", "cd", 1, false, 3},
        {"empty needle is at 1, whatever the start", "abc", "", 3, false, 1},
        {"empty needle past the end", "abc", "", 4, false, -1},
        {"empty haystack", "", "", 1, false, -1},
        {"second byte of a character is skipped", "\x81" "A" "A", "A", 1, false, 3},
        {"boundaries in a run of high bytes count from the start", "\xB0\xB0\xB0\xB0", "\xB0\xB0", 2, false, 2},
        {"only a misaligned match", "\xB0\xA1\xA1\xB0", "\xA1\xA1", 1, false, -1},
        {"aligned match after high bytes", "\xB0\xA1\xA1\xB0", "\xA1\xB0", 1, false, 3},
        {"boundaries count from the start", "x\xB0\xA1", "\xA1", 3, false, 3},
        {"a low byte after a lead byte is still its second byte", "\xB0" "ab", "a", 1, false, -1},
        {"a lone lead byte at the end", "ab\xB0", "\xB0", 1, false, 3},
        {"case differs", "aXb", "x", 1, false, -1},
        {"case ignored", "aXb", "x", 1, true, 2},
        {"case ignored in the needle too", "axb", "X", 1, true, 2},
        {"full-width letters are not folded", FULLWIDTH_A, FULLWIDTH_a, 1, true, -1},
        {"@ is not `", "@", "`", 1, true, -1},
        {"[ is not {", "{", "[", 1, true, -1},
        {"high bytes are not folded", "\xC1\xC1", "\xE1\xE1", 1, true, -1},
        {"letter-like second byte is not folded", "\x81\x41", "\x81\x61", 1, true, -1},
        {"letter-like second byte in the haystack is not folded", "\x81\x61", "\x81\x41", 1, true, -1},
        {"letter-like second byte ends the needle", "x\x81\x41", "X\x81\x61", 1, true, -1},
        {"letter after a character still folds", "\x81\x41" "B", "\x81\x41" "b", 1, true, 1},
        {"Chinese needle in Chinese text", "a" ZHONG ZHONG "b", ZHONG "b", 1, false, 4},
        {"match far into the text, ignoring case", longRun + "User-AGENT:" + longRun, "user-agent:", 1, true, 41},
        {"only a misaligned match far into the text", longRun + "\xB0\xD6\xD0" + longRun, ZHONG, 1, false, -1},
        {"aligned match after a long high run", std::string(41, '\xB0') + "a" ZHONG, ZHONG, 1, false, 43},
        {"misaligned match after a long high run", std::string(41, '\xB0') + ZHONG, ZHONG, 1, false, -1},
        {"zero bytes are ordinary bytes", "a\0b\0c"s, "\0c"s, 1, false, 4},
    };
    // EXPECT_EQ lets every case run, and each failure names its case.
    for (const FindCase &c : cases)
        EXPECT_EQ(findText(c.haystack, c.needle, c.start, c.ignoreCase), c.expected) << c.what;
}

// Random texts over a small alphabet of letters, look-alikes of letters and bytes of two-byte
// characters, so that matches, misaligned matches and case questions come up often.
TEST(FindText, agreesWithTheRuleOnRandomTexts)
{
    // Sixteen bytes: letters with their case partners; '@', '`', '[' and '{', which sit 0x20 from
    // another byte but must never fold; a zero byte; and bytes at or above 0x80 that begin
    // two-byte characters.
    static constexpr char alphabet[] = {'a', 'A', 'b', 'B', '@', '`', '[', '{', ';', '\0',
                                        '\x81', '\xA1', '\xB0', '\xC1', '\xE1', '\xFE'};
    // A fixed seed draws the same texts on every run, so a failing round can be replayed by its
    // number.
    std::mt19937 random(20261211);
    // pick(n) returns a value from 0 to n inclusive, so pick(1) is a coin toss and pick(sizeof
    // alphabet - 1) is an index into the 16 bytes.
    const auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n)(random); };
    const auto randomText = [&](size_t length) {
        std::string s;
        for (size_t i = 0; i < length; ++i)
            s += alphabet[pick(sizeof alphabet - 1)];
        return s;
    };
    // Every tenth round draws a haystack of up to 300 bytes instead of up to 60, to reach matches
    // farther into the text.
    for (int round = 0; round < 30000; ++round) {
        const std::string haystack = randomText(pick(round % 10 == 0 ? 300 : 60));
        std::string needle;
        // Half the time the needle is a piece of the haystack, 0 to 6 bytes long and clipped by
        // substr at the end, so a match exists at least misaligned.
        if (pick(1) && !haystack.empty()) {
            needle = haystack.substr(pick(haystack.size() - 1), pick(6));
            // Each a, b, A or B flips case one time in four through XOR 0x20. If that byte is a
            // second byte, the match must then fail even with ignoreCase.
            for (char &c : needle)
                if (pick(3) == 0 && ((c >= 'a' && c <= 'b') || (c >= 'A' && c <= 'B')))
                    c ^= 0x20;
        } else {
            // Otherwise the needle is a random 0 to 4 bytes, which mostly has no match.
            needle = randomText(pick(4));
        }
        // Start runs from -2 to size + 2, covering starts below 1 and starts past the end.
        const int start = static_cast<int>(pick(haystack.size() + 4)) - 2;
        const bool ignoreCase = pick(1);
        // ASSERT_EQ ends the test at the first disagreement, and the message carries its round,
        // start and flag.
        ASSERT_EQ(findText(haystack, needle, start, ignoreCase),
                  reference::findText(haystack, needle, start, ignoreCase))
            << "round " << round << ", start " << start << ", ignoreCase " << ignoreCase;
    }
}

// Here caseSensitive false means the markers ignore case, the reverse sense of FindCase's
// ignoreCase.
struct BetweenCase
{
    const char *what;
    std::string text;
    std::string left;
    std::string right;
    int start;
    bool caseSensitive;
    std::string expected;
};

// textBetween finds the left marker from start, then the first right marker after it, and returns
// the bytes between them. A missing marker, an empty right marker or a start past the end gives an
// empty string. An empty left marker counts as found at 1, whatever the start.
TEST(TextBetween, cutsBetweenTheMarkers)
{
    // In "[\xB0\xA1\xA1x]", the right marker is sought only in what follows "[\xB0", so \xA1\xA1
    // pairs up and x stands at its own boundary. Counted from the text's first byte, x would be a
    // second byte and nothing would come back.
    const BetweenCase cases[] = {
        {"plain", "ab[cd]ef", "[", "]", 1, false, "cd"},
        {"nothing between", "ab[]ef", "[", "]", 1, false, ""},
        {"left marker missing", "abcd]ef", "[", "]", 1, false, ""},
        {"right marker missing", "ab[cdef", "[", "]", 1, false, ""},
        {"left marker ends the text", "abc[", "[", "]", 1, false, ""},
        {"right marker only before the left", "a]b[cd", "[", "]", 1, false, ""},
        {"first right marker after the left", "[a]b]", "[", "]", 1, false, "a"},
        {"first left marker", "[a][b]", "[", "]", 1, false, "a"},
        {"first left marker at the start position", "[a][b]", "[", "]", 2, false, "b"},
        {"start 0", "[a][b]", "[", "]", 0, false, "a"},
        {"negative start", "[a][b]", "[", "]", -3, false, "a"},
        {"start beyond the end", "[a][b]", "[", "]", 7, false, ""},
        {"markers ignore case by default", "A<BR  />xyz</P>", "<br  />", "</p>", 1, false, "xyz"},
        {"case-sensitive markers", "A<BR  />xyz</P>", "<br  />", "</p>", 1, true, ""},
        {"case-sensitive right marker", "<br  />x</P>y</p>", "<br  />", "</p>", 1, true, "x</P>y"},
        {"empty left marker is at 1", "abc;d", "", ";", 1, false, "abc"},
        {"empty left marker ignores the start", "ab;c;d", "", ";", 4, false, "ab"},
        {"empty right marker", "ab[cd]", "[", "", 1, false, ""},
        {"empty text", "", "[", "]", 1, false, ""},
        {"quote placeholder in the left marker", "a=\"v\";", "a=#" YINHAO, "\"", 1, false, "v"},
        {"quote placeholder in both markers", "x\"1\"y", "x#" YINHAO, "#" YINHAO "y", 1, false, "1"},
        {"placeholder text in the text is not a quote", "a=#" YINHAO "v;", "a=\"", ";", 1, false, ""},
        {"placeholder inside a character is left alone", "\xB0#" YINHAO "v;", "\xB0#" YINHAO, ";", 1, false, "v"},
        {"right marker inside a character is not found", "[" ZHONG "]", "[", "\xD0]", 1, false, ""},
        {"right marker's boundaries count from the remainder", "[\xB0\xA1\xA1x]", "[\xB0", "x", 1, false, "\xA1\xA1"},
        {"header value", "Accept: */*\r\nuser-agent: Probe/1.0\r\nX: y\r\n", "User-Agent:", "\r\n", 1, false, " Probe/1.0"},
    };
    for (const BetweenCase &c : cases)
        EXPECT_EQ(textBetween(c.text, c.left, c.right, c.start, c.caseSensitive), c.expected) << c.what;
}

// With start and flag left out, the search begins at 1 and ignores case, so <tD> matches <Td>.
TEST(TextBetween, flagsLeftOut_ignoresCase)
{
    EXPECT_EQ(textBetween("x<Td>1</tD>", "<tD>", "</Td>"), "1");
}

// An update page as a blog would serve it, with the six marker pairs the update check uses.
TEST(TextBetween, updatePage_yieldsEachField)
{
    // The page writes <BR  /> in capitals while two markers spell it in lower case, so those
    // fields depend on textBetween ignoring case by default.
    const std::string page =
        "<html><body><p>\xB5\xB1\xC7\xB0\xA3\xFB" "v1.0" "\xA3\xFD\xB0\xE6\xB1\xBE</p>"
        "<p>\xD7\xEE\xD0\xC2\xA3\xFB" "v1.2" "\xA3\xFD\xB0\xE6\xB1\xBE</p>"
        "<p>\xB8\xFC\xD0\xC2\xA3\xFB" "http://dl.example/v12.zip"
        "\xA3\xFD\xB5\xD8\xD6\xB7<BR  />\xC0\xFA\xCA\xB7\xA3\xFB" ZHONG
        "\xA3\xFD\xC4\xDA\xC8\xDD<br  />\xC7\xBF\xD6\xC6\xA3\xFB" "1" "\xA3\xFD\xB8\xFC\xD0\xC2</p>"
        "<p>\xC6\xA5\xC5\xE4\xA1\xBE" "(.*?)<br>" "\xA1\xBF\xCE\xC4\xB1\xBE</p></body></html>";
    // Each field is cut with the default start and flag, so each left marker is looked for from
    // the page's first byte.
    const struct
    {
        const char *field;
        const char *left;
        const char *right;
        const char *expected;
    } fields[] = {
        {"pageVersion", "\xB5\xB1\xC7\xB0\xA3\xFB", "\xA3\xFD\xB0\xE6\xB1\xBE", "v1.0"},
        {"latestVersion", ">\xD7\xEE\xD0\xC2\xA3\xFB", "\xA3\xFD\xB0\xE6\xB1\xBE", "v1.2"},
        {"updateText", "\xB5\xD8\xD6\xB7<br  />\xC0\xFA\xCA\xB7\xA3\xFB",
         "\xA3\xFD\xC4\xDA\xC8\xDD<br  />\xC7\xBF\xD6\xC6", ZHONG},
        {"forceFlag", "\xC4\xDA\xC8\xDD<br  />\xC7\xBF\xD6\xC6\xA3\xFB", "\xA3\xFD\xB8\xFC\xD0\xC2", "1"},
        {"downloadAddress", "\xB8\xFC\xD0\xC2\xA3\xFB", "\xA3\xFD\xB5\xD8\xD6\xB7<br  />\xC0\xFA\xCA\xB7",
         "http://dl.example/v12.zip"},
        {"resultPattern", "\xC6\xA5\xC5\xE4\xA1\xBE", "\xA1\xBF\xCE\xC4\xB1\xBE", "(.*?)<br>"},
    };
    for (const auto &f : fields)
        EXPECT_EQ(textBetween(page, f.left, f.right), f.expected) << f.field;
}

// Unlike BetweenCase, ignoreCase keeps its plain sense: true folds case.
struct BeforeCase
{
    const char *what;
    std::string text;
    std::string marker;
    int start;
    bool ignoreCase;
    std::string expected;
};

// textBefore returns the text from position 1 up to the first marker found at or after start, so
// start only decides which marker ends the cut. No marker, an empty marker or a start past the end
// gives an empty string, and no placeholder becomes a quote. In ZHONG "\xD0" "x", ZHONG's own \xD0
// is a second byte, so the cut ends at the lone \xD0 at 3.
TEST(TextBefore, cutsBeforeTheMarker)
{
    const BeforeCase cases[] = {
        {"cookie value", "sid=42; path=/", ";", 1, false, "sid=42"},
        {"no marker", "sid=42", ";", 1, false, ""},
        {"marker at position 1", ";sid=42", ";", 1, false, ""},
        {"case differs", "aXb", "x", 1, false, ""},
        {"case ignored", "aXb", "x", 1, true, "a"},
        {"start skips an earlier marker, the cut still begins at 1", "a;b;c", ";", 3, false, "a;b"},
        {"start 0", "a;b", ";", 0, false, "a"},
        {"negative start", "a;b", ";", -1, false, "a"},
        {"start beyond the end", "a;b", ";", 4, false, ""},
        {"empty marker", "abc", "", 1, false, ""},
        {"empty text", "", ";", 1, false, ""},
        {"placeholder is searched literally", "a=\"b#" YINHAO "c", "#" YINHAO, 1, false, "a=\"b"},
        {"marker inside a character is not found", ZHONG "\xD0" "x", "\xD0", 1, false, ZHONG},
    };
    for (const BeforeCase &c : cases)
        EXPECT_EQ(textBefore(c.text, c.marker, c.start, c.ignoreCase), c.expected) << c.what;
}

TEST(TextBefore, flagLeftOut_matchesCaseExactly)
{
    // Without the flag case must match: the capital X is passed over, and the cut ends at the
    // lower-case x at 4.
    EXPECT_EQ(textBefore("aXbx", "x"), "aXb");
}

} // namespace
} // namespace ftq
