/*
 * Checks RegexObject::replace against ECMAScript replacement syntax. It covers $&, $`, $', $$,
 * one- and two-digit group references, forms with no meaning kept as literal text, and replacing
 * every match or only the first depending on the global flag given to create. It also checks that
 * a result too large to build comes back as "" instead.
 */
#include "regex/regex_object.h"

#include "tests/regex/gbk_samples.h"

#include <gtest/gtest.h>

#include <string>

namespace ftq {
namespace {

struct ReplaceCase
{
    const char *what;
    std::string pattern;
    std::string subject;
    std::string replacement;
    bool global;
    std::string expected;
};

// Expectations checked against String.prototype.replace of another ECMAScript engine.
TEST(RegexReplace, followsEcmaScriptReplacementSyntax)
{
    // Examples: "$10" with one group reads as $1 followed by a literal 0, so "b" becomes "b0" and
    // the result is "ab0c". "$01" is group 1, so the "b" is put back unchanged.
    const ReplaceCase cases[] = {
        {"every match when global", "(\\d)", "a1b2", "<$1>", true, "a<1>b<2>"},
        {"the first match only when not global", "(\\d)", "a1b2", "<$1>", false, "a<1>b2"},
        {"match, before and after", "b", "abc", "[$&|$`|$']", true, "a[b|a|c]c"},
        {"dollar escape", "b", "abc", "$$", true, "a$c"},
        {"$10 with one group is $1 then 0", "(b)", "abc", "$10", true, "ab0c"},
        {"$01 is group 1", "(b)", "abc", "$01", true, "abc"},
        {"$0 stays", "(b)", "abc", "$0", true, "a$0c"},
        {"group beyond the pattern's stays", "(b)", "abc", "$2", true, "a$2c"},
        {"lone dollar", "(b)", "abc", "x$", true, "ax$c"},
        {"no named groups", "(b)", "abc", "$<n>", true, "a$<n>c"},
        {"group that took no part is empty", "(a)|(b)", "ab", "[$2]", true, "[][b]"},
        {"two-digit groups", "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)", "abcdefghijk", "$11$10$1", false,
         "kja"},
        {"empty matches", "x*", "ab", "-", true, "-a-b-"},
        {"no match leaves the subject", "z", "abc", "-", true, "abc"},
        {"Chinese around the match", WEN, ZHONG WEN ZHONG, "$`$'", true, ZHONG ZHONG ZHONG ZHONG},
        {"case ignored", "KEY", "key Key", "k", true, "k k"},
    };
    for (const ReplaceCase &c : cases) {
        RegexObject regex;
        ASSERT_TRUE(regex.create(c.pattern, c.subject, false, true, c.global)) << c.what;
        EXPECT_EQ(regex.replace(c.replacement), c.expected) << c.what;
    }
}

// $` repeats what comes before each match: over an empty match at every place of 64 KB that is
// two thousand million units, which must not be built.
TEST(RegexReplace, resultBeyondTheMemoryBudget_isEmpty)
{
    RegexObject regex;
    // x* matches empty at each of the 65537 places in 65536 a's.
    ASSERT_TRUE(regex.create("x*", std::string(1 << 16, 'a')));
    // At place k, $` inserts the k units before it. Summed over all places that is 65536·65537/2,
    // about 2.1e9 units, so replace answers "".
    EXPECT_EQ(regex.replace("$`"), "");
    // A small result is still built: 65537 dashes around 65536 a's make 131073 bytes.
    EXPECT_EQ(regex.replace("-").size(), size_t{(1 << 16) * 2 + 1});
}

} // namespace
} // namespace ftq
