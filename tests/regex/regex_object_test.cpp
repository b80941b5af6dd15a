/*
 * Exercises RegexObject's public behaviour. create takes a code page 936 pattern and subject plus
 * three flags. Matches and groups are then read with 1-based indexes, optionally with byte
 * positions, next to getPattern, replace, destroy and copy. The ECMAScript table feeds
 * expectMatches case by case. The other tests fix the object's state rules: everything is empty
 * before create and after destroy, a failed create forgets the earlier run, bad indexes give ""
 * and -1, texts end at a zero byte, a later create replaces an earlier one, and a copy outlives
 * its original.
 */
#include "regex/regex_object.h"

#include "tests/regex/gbk_samples.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace ftq {
namespace {

// These are test-local flags in create's argument order. A case written as {} runs
// case-insensitive, multiline and global.
struct Options
{
    bool caseSensitive = false;
    bool multiline = true;
    bool global = true;
};

struct ExpectedMatch
{
    std::string text;
    int position;
    // nullopt marks a group that took no part. subMatchText answers "" for it, so it is compared
    // as "".
    std::vector<std::optional<std::string>> groups;
};

struct MatchCase
{
    const char *what;
    std::string pattern;
    std::string subject;
    Options options;
    std::vector<ExpectedMatch> matches;
};

// The expected group count comes from the first expected match. A case with no matches therefore
// expects subMatchCount 0, whatever groups its pattern has.
void expectMatches(const MatchCase &c)
{
    SCOPED_TRACE(c.what);
    RegexObject regex;
    ASSERT_TRUE(regex.create(c.pattern, c.subject, c.options.caseSensitive, c.options.multiline,
                             c.options.global));
    ASSERT_EQ(regex.matchCount(), static_cast<int>(c.matches.size()));
    const int groupCount = c.matches.empty() ? 0 : static_cast<int>(c.matches[0].groups.size());
    EXPECT_EQ(regex.subMatchCount(), groupCount);
    for (int m = 1; m <= regex.matchCount(); ++m) {
        const ExpectedMatch &expected = c.matches[static_cast<size_t>(m - 1)];
        SCOPED_TRACE("match " + std::to_string(m));
        // Starts at -9 so that a position never written cannot pass.
        int position = -9;
        EXPECT_EQ(regex.matchText(m, &position), expected.text);
        EXPECT_EQ(position, expected.position);
        for (int g = 1; g <= groupCount; ++g)
            EXPECT_EQ(regex.subMatchText(m, g),
                      expected.groups[static_cast<size_t>(g - 1)].value_or(""))
                << "group " << g;
        // The group one past the last must also read as "".
        EXPECT_EQ(regex.subMatchText(m, groupCount + 1), "");
    }
}

// Expectations checked against another ECMAScript engine (exec in a loop, stepping past empty
// matches); positions are byte offsets into the 936 subject.
TEST(RegexObject, followsEcmaScriptSemantics)
{
    // This short alias keeps the long table of absent groups readable.
    const std::nullopt_t absent = std::nullopt;
    const Options notGlobal{false, true, false};
    const Options notMultiline{false, false, true};
    // 3000 copies of "a\n" followed by "42" make 6002 bytes. The lazy (.|\n)*? then iterates 6000
    // times before (\d+)$ can match, and its last iteration holds "\n".
    std::string manyLines;
    for (int i = 0; i < 3000; ++i)
        manyLines += "a\n";
    manyLines += "42";
    // Examples: a{2,3}? over five a's takes "aa" at 0 and 2, and the last single a cannot match.
    // a* over "baaa" gives an empty match at 0, then "aaa" at 1, then an empty match at 4 at the
    // end. IDEO_SPACE is two bytes, so \S+ finds "b" at byte 3. DIAN_HUA is six bytes, so the
    // phone number starts at 6.
    const MatchCase cases[] = {
        {"greedy", "<.+>", "<a><b>", {}, {{"<a><b>", 0, {}}}},
        {"lazy", "<.+?>", "<a><b>", {}, {{"<a>", 0, {}}, {"<b>", 3, {}}}},
        {"lazy plus, one at a time", "a+?", "aaa", {}, {{"a", 0, {}}, {"a", 1, {}}, {"a", 2, {}}}},
        {"lazy with bounds", "a{2,3}?", "aaaaa", {}, {{"aa", 0, {}}, {"aa", 2, {}}}},
        {"lookahead", "q(?=u)", "qi qu", {}, {{"q", 3, {}}}},
        {"negative lookahead", "q(?!u)\\w", "qu qi", {}, {{"qi", 3, {}}}},
        {"group inside a lookahead", "(?=(\\w+))a", "bab", {}, {{"a", 1, {"ab"}}}},
        {"back reference", "(\\w)\\1", "abccd", {}, {{"cc", 2, {"c"}}}},
        {"back reference to a group that took no part is empty",
         "(a)?b\\1",
         "b",
         {},
         {{"b", 0, {absent}}}},
        {"back reference before its group is empty",
         "\\2(a)(b)",
         "ab",
         {},
         {{"ab", 0, {"a", "b"}}}},
        {"captures reset on each iteration",
         "(z)((a+)?(b+)?(c))*",
         "zaacbbbcac",
         {},
         {{"zaacbbbcac", 0, {"z", "ac", "a", absent, "c"}}}},
        {"nested group of an earlier iteration is dropped",
         "((a)|b)+",
         "ab",
         {},
         {{"ab", 0, {"b", absent}}}},
        {"untaken alternative", "(a)|(b)", "b", {}, {{"b", 0, {absent, "b"}}}},
        {"[^] matches a line break", "a[^]b", "a\nb", {}, {{"a\nb", 0, {}}}},
        {"[] matches nothing", "a[]|b", "ab", {}, {{"b", 1, {}}}},
        {"dot stops at CR and LF only", "a.b", "a\nb a\rb a\tb", {}, {{"a\tb", 8, {}}}},
        {"\\u escape and dot on Chinese", "\\u4e2d(.)", ZHONG WEN, {}, {{ZHONG WEN, 0, {WEN}}}},
        {"\\s takes the ideographic space",
         "\\s+",
         "a" IDEO_SPACE " b",
         {},
         {{IDEO_SPACE " ", 1, {}}}},
        {"\\S stops at it", "\\S+", "a" IDEO_SPACE "b", {}, {{"a", 0, {}}, {"b", 3, {}}}},
        {"^ and $ at every line",
         "^\\w+$",
         "one\ntwo\r\nthree",
         {},
         {{"one", 0, {}}, {"two", 4, {}}, {"three", 9, {}}}},
        {"^ and $ at the ends only", "^\\w+$", "one\ntwo", notMultiline, {}},
        {"$ at the very end only", "\\w+$", "one\ntwo", notMultiline, {{"two", 4, {}}}},
        {"ASCII case ignored by default",
         "key",
         "KEY Key key",
         {},
         {{"KEY", 0, {}}, {"Key", 4, {}}, {"key", 8, {}}}},
        {"exact case", "key", "KEY Key key", {true, true, true}, {{"key", 8, {}}}},
        {"Latin-1 letters fold", "\\u00c9", E_ACUTE, {}, {{E_ACUTE, 0, {}}}},
        {"Greek letters fold",
         GREEK_alpha "+",
         GREEK_ALPHA GREEK_alpha,
         {},
         {{GREEK_ALPHA GREEK_alpha, 0, {}}}},
        {"Cyrillic range folds",
         "[" CYRILLIC_a "-" CYRILLIC_ya "]+",
         CYRILLIC_A CYRILLIC_be,
         {},
         {{CYRILLIC_A CYRILLIC_be, 0, {}}}},
        {"Chinese range", "[" YI "-" YU "]+", "ab" ZHONG WEN "cd", {}, {{ZHONG WEN, 2, {}}}},
        {"dot takes a whole Chinese character", "^.$", ZHONG, {}, {{ZHONG, 0, {}}}},
        {"global steps past empty matches",
         "a*",
         "baaa",
         {},
         {{"", 0, {}}, {"aaa", 1, {}}, {"", 4, {}}}},
        {"empty match at every place", "x*", "ab", {}, {{"", 0, {}}, {"", 1, {}}, {"", 2, {}}}},
        {"not global: the first match only", "\\d", "a1b2", notGlobal, {{"1", 1, {}}}},
        {"word boundary", "\\bab\\b", "ab cab ab", {}, {{"ab", 0, {}}, {"ab", 7, {}}}},
        {"hex and control escapes", "\\x41\\cJ", "A\n", {}, {{"A\n", 0, {}}}},
        {"no match at all", "z", "abc", {}, {}},
        // Pattern classes that update pages carry: loops whose body can match empty, long
        // iterations of a group, quantified lookaheads and the browsers' escape syntax.
        {"a loop's empty iteration fails, not the loop",
         "(a*)*b",
         "aab b",
         {},
         {{"aab", 0, {"aa"}}, {"b", 4, {absent}}}},
        {"a loop at least once may match empty once", "(\\s*)+x", "  x", {}, {{"  x", 0, {"  "}}}},
        {"line breaks between fields",
         XU_LIE_HAO "(.*?)<br />(?:\\r?\\n?)*" SHOU_CI,
         XU_LIE_HAO "F2LX<br />\r\n\r\n" SHOU_CI,
         {},
         {{XU_LIE_HAO "F2LX<br />\r\n\r\n" SHOU_CI, 0, {"F2LX"}}}},
        {"thousands of iterations of a group",
         "(.|\\n)*?(\\d+)$",
         manyLines,
         {},
         {{manyLines, 0, {"\n", "42"}}}},
        {"quantified lookaheads", "(?!x)?a(?=b)?", "ab", {}, {{"a", 0, {}}}},
        {"octal, partial and digit escapes",
         "\\101\\x4\\u12\\c1\\8",
         "Ax4u12\\c18",
         {},
         {{"Ax4u12\\c18", 0, {}}}},
        {"a range ending in a class escape is its parts",
         "([+-\\d ]+)",
         DIAN_HUA "+86 138-0013",
         {},
         {{"+86 138-0013", 6, {"+86 138-0013"}}}},
    };
    for (const MatchCase &c : cases)
        expectMatches(c);
}

// The pattern's keys are lower case while the reply's are capitalised, and `",$` must match before
// "\r\n". The match therefore depends on the two-argument create ignoring case and treating $ as a
// line end. Group 4 is read first to show that groups can be asked for in any order.
TEST(RegexObject, replyPattern_cutsTheSixFields_inTheOrderTheQueryAsks)
{
    RegexObject regex;
    ASSERT_TRUE(regex.create(REPLY_PATTERN, REPLY));
    ASSERT_EQ(regex.matchCount(), 1);
    EXPECT_EQ(regex.subMatchCount(), 6);
    EXPECT_EQ(regex.subMatchText(1, 4), REPLY_MODEL);
    EXPECT_EQ(regex.subMatchText(1, 1), "F2LXK0ABHG7F");
    EXPECT_EQ(regex.subMatchText(1, 2), "2023-05-01 10:22:31");
    EXPECT_EQ(regex.subMatchText(1, 3), "2024-01-15 08:00:00");
    EXPECT_EQ(regex.subMatchText(1, 5), "+86 138 0013 8000");
    EXPECT_EQ(regex.subMatchText(1, 6), "97");
}

// position starts at 5, so the expected -1 proves the call wrote it.
void expectEmpty(const RegexObject &regex)
{
    int position = 5;
    EXPECT_EQ(regex.getPattern(), "");
    EXPECT_EQ(regex.replace("x"), "");
    EXPECT_EQ(regex.matchCount(), 0);
    EXPECT_EQ(regex.subMatchCount(), 0);
    EXPECT_EQ(regex.matchText(1, &position), "");
    EXPECT_EQ(position, -1);
    EXPECT_EQ(regex.subMatchText(1, 1), "");
}

TEST(RegexObject, beforeCreate_everythingIsEmpty)
{
    RegexObject regex;
    expectEmpty(regex);
}

TEST(RegexObject, rejectedExpression_returnsFalse_andForgetsTheEarlierRun)
{
    // These cover an unclosed group, a stray ")", an unclosed class, reversed bounds, a quantifier
    // with nothing before it, and a lookbehind.
    const char *rejected[] = {"(abc", "a)", "[b", "a{2,1}", "*a", "(?<=a)b"};
    for (const char *pattern : rejected) {
        SCOPED_TRACE(pattern);
        RegexObject regex;
        // A successful run comes first, so a failed create must clear its results, not merely
        // leave them as they were.
        ASSERT_TRUE(regex.create("(a)", "abc"));
        EXPECT_FALSE(regex.create(pattern, "abc"));
        expectEmpty(regex);
    }
}

// A pattern that compiles but finds nothing still returns true. subMatchCount stays 0 despite the
// two groups, and replace gives back the subject unchanged.
TEST(RegexObject, noMatch_isTrue_withNothingToAsk)
{
    RegexObject regex;
    EXPECT_TRUE(regex.create("(x)(y)", "abc"));
    EXPECT_EQ(regex.getPattern(), "(x)(y)");
    EXPECT_EQ(regex.matchCount(), 0);
    EXPECT_EQ(regex.subMatchCount(), 0);
    for (int group = 1; group <= 6; ++group)
        EXPECT_EQ(regex.subMatchText(1, group), "");
    EXPECT_EQ(regex.replace("z"), "abc");
}

TEST(RegexObject, indexesOutOfRange_areEmpty)
{
    RegexObject regex;
    // "a ab" gives "a" at 0 with group 2 absent, then "ab" at 2. Match 3 and group 3 are therefore
    // just out of range.
    ASSERT_TRUE(regex.create("(a)(b)?", "a ab"));
    ASSERT_EQ(regex.matchCount(), 2);
    // The INT32 extremes are included so that no index conversion wraps round into a valid slot.
    const int badMatches[] = {0, -1, 3, INT32_MIN, INT32_MAX};
    for (const int m : badMatches) {
        int position = 5;
        EXPECT_EQ(regex.matchText(m, &position), "") << m;
        EXPECT_EQ(position, -1);
        EXPECT_EQ(regex.subMatchText(m, 1, &position), "") << m;
        EXPECT_EQ(position, -1);
    }
    const int badGroups[] = {0, -1, 3, INT32_MIN, INT32_MAX};
    for (const int g : badGroups)
        EXPECT_EQ(regex.subMatchText(2, g), "") << g;
    int position = 5;
    // Match 1 is the bare "a", so group 2 took no part. It answers like an out-of-range index.
    EXPECT_EQ(regex.subMatchText(1, 2, &position), "") << "group that took no part";
    EXPECT_EQ(position, -1);
}

TEST(RegexObject, textsEndAtTheirFirstZeroByte)
{
    RegexObject regex;
    // The s suffix keeps the zero bytes in the strings. create cuts at the first zero, so the
    // pattern becomes "b" and the subject "abc", and the replacement "x\0y" acts as "x", giving
    // "axc".
    ASSERT_TRUE(regex.create("b\0c"s, "abc\0b"s));
    EXPECT_EQ(regex.getPattern(), "b");
    EXPECT_EQ(regex.matchCount(), 1);
    EXPECT_EQ(regex.replace("x\0y"s), "axc");
}

TEST(RegexObject, secondCreate_replacesTheFirst)
{
    RegexObject regex;
    ASSERT_TRUE(regex.create("(a)", "aaa"));
    // Case-sensitive, multiline and not global: only the first "bc" counts, so replace leaves "
    // xbc" untouched.
    ASSERT_TRUE(regex.create("(b)c", "bc xbc", true, true, false));
    EXPECT_EQ(regex.getPattern(), "(b)c");
    EXPECT_EQ(regex.matchCount(), 1);
    EXPECT_EQ(regex.subMatchText(1, 1), "b");
    EXPECT_EQ(regex.replace("-"), "- xbc");
}

TEST(RegexObject, destroy_returnsToTheNewState_andTheObjectStaysUsable)
{
    RegexObject regex;
    ASSERT_TRUE(regex.create("a", "a"));
    regex.destroy();
    expectEmpty(regex);
    ASSERT_TRUE(regex.create("b", "bb"));
    EXPECT_EQ(regex.matchCount(), 2);
}

TEST(RegexObject, copy_isIndependentOfItsOriginal)
{
    // The original lives on the heap so that reset can destroy it while the copy still has to
    // answer.
    auto original = std::make_unique<RegexObject>();
    ASSERT_TRUE(original->create("(\\d)", "a1b2"));
    RegexObject copy = original->copy();
    original->destroy();
    EXPECT_EQ(original->matchCount(), 0);
    ASSERT_EQ(copy.matchCount(), 2);
    ASSERT_TRUE(original->create("x", "x"));
    original.reset();
    EXPECT_EQ(copy.getPattern(), "(\\d)");
    EXPECT_EQ(copy.subMatchText(2, 1), "2");
    // The copy keeps its own subject "a1b2" and its global flag, so both digits are replaced.
    EXPECT_EQ(copy.replace("<$1>"), "a<1>b<2>");
    ASSERT_TRUE(copy.create("b", "bbb"));
    EXPECT_EQ(copy.matchCount(), 3);
}

} // namespace
} // namespace ftq
