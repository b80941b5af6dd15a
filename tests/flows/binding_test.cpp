#include "flows/binding.h"

#include "tests/flows/gbk_text.h"

#include <gtest/gtest.h>

#include <ostream>

namespace ftq {
namespace {

TEST(BindingBody, serialFirstThenKeyBothAsTyped)
{
    EXPECT_EQ(bindingBody("F2LXK0ABHG7F", "k-1"), "Number=F2LXK0ABHG7F&Key=k-1");
    // No trimming and no percent-encoding: blanks, '&' and 936 bytes go out as they are.
    EXPECT_EQ(bindingBody(" 35 6&x ", gbk("  键")), "Number= 35 6&x &Key=" + gbk("  键"));
    EXPECT_EQ(bindingBody("", ""), "Number=&Key=");
}

struct OutcomeCase
{
    const char *what;
    std::string reply;
    BindingOutcome outcome;
};

// Named by their case, not a dump of their bytes, in test listings.
void PrintTo(const OutcomeCase &c, std::ostream *out)
{
    *out << c.what;
}

class BindingOutcomeTest : public testing::TestWithParam<OutcomeCase>
{
};

TEST_P(BindingOutcomeTest, decidedByFirstTestThatHolds)
{
    EXPECT_EQ(bindingOutcome(GetParam().reply), GetParam().outcome);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, BindingOutcomeTest,
    testing::Values(
        OutcomeCase{"true", "True", BindingOutcome::bound},
        OutcomeCase{"insideAWord", "xTruetotal", BindingOutcome::bound},
        OutcomeCase{"smallLetters", "true", BindingOutcome::other},
        OutcomeCase{"alreadyBound", gbk("该key已经被绑定"), BindingOutcome::alreadyBound},
        OutcomeCase{"bothMarkers", gbk("已经被绑定 True"), BindingOutcome::bound},
        OutcomeCase{"otherText", gbk("序列号错误"), BindingOutcome::other},
        OutcomeCase{"empty", "", BindingOutcome::other},
        // "True" straddling two characters is no marker: 0xD4 starts a two-byte character.
        OutcomeCase{"notOnCharacterStart", "\xD4True", BindingOutcome::other}),
    [](const testing::TestParamInfo<OutcomeCase> &info) { return info.param.what; });

} // namespace
} // namespace ftq
