#include "flows/query.h"

#include "tests/flows/gbk_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace ftq {
namespace {

const std::string fullWidthBlank = gbk("　");

struct TrimCase
{
    const char *what;
    std::string key;
    std::string trimmed;
};

// Named by their case, not a dump of their bytes, in test listings.
void PrintTo(const TrimCase &c, std::ostream *out)
{
    *out << c.what;
}

class TrimTest : public testing::TestWithParam<TrimCase>
{
};

TEST_P(TrimTest, onlyTrailingBlanksGo)
{
    EXPECT_EQ(trimTrailingBlanks(GetParam().key), GetParam().trimmed);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TrimTest,
    testing::Values(
        TrimCase{"plain", "ABC123", "ABC123"},
        TrimCase{"mixOfBlanksAtEnd", "ABC " + fullWidthBlank + "  " + fullWidthBlank, "ABC"},
        TrimCase{"leadingAndInnerStay", " A" + fullWidthBlank + "B ", " A" + fullWidthBlank + "B"},
        TrimCase{"tabAndLineBreakStay", "A\t \r\n ", "A\t \r\n"},
        TrimCase{"blanksOnly", "  " + fullWidthBlank, ""}, TrimCase{"empty", "", ""},
        TrimCase{"chineseKey", gbk("键值") + fullWidthBlank, gbk("键值")},
        // 0xB0 0xA1 is 啊: its second byte and the lone A1 after it are no full-width blank.
        TrimCase{"secondByteIsNoBlank", "A\xB0\xA1\xA1", "A\xB0\xA1\xA1"},
        TrimCase{"blankAfterCharacterEndingInA1", "\xB0\xA1\xA1\xA1", "\xB0\xA1"},
        // A lead byte takes the blank after it along as its second byte.
        TrimCase{"blankAsSecondByte", "A\xA1 ", "A\xA1 "},
        TrimCase{"textEndsAtZero", std::string("AB \0CD", 6), "AB"}),
    [](const testing::TestParamInfo<TrimCase> &info) { return info.param.what; });

TEST(QueryBody, keyFollowsUnchanged)
{
    EXPECT_EQ(queryBody("ABC"), "Key=ABC");
    EXPECT_EQ(queryBody(" a&b=" + gbk("键")), "Key= a&b=" + gbk("键"));
    EXPECT_EQ(queryBody(""), "Key=");
}

struct MarkerCase
{
    const char *what;
    std::string reply;
    QueryOutcome outcome;
};

void PrintTo(const MarkerCase &c, std::ostream *out)
{
    *out << c.what;
}

class MarkerTest : public testing::TestWithParam<MarkerCase>
{
};

TEST_P(MarkerTest, firstMarkerInOrderDecides)
{
    EXPECT_EQ(markerOutcome(GetParam().reply), GetParam().outcome);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, MarkerTest,
    testing::Values(
        MarkerCase{"unbound", gbk("{\"msg\":\"key未绑定\"}"), QueryOutcome::unboundKey},
        MarkerCase{"wait", gbk("请稍候再进行查询"), QueryOutcome::pleaseWait},
        MarkerCase{"record", "{\"FirstActivateTime\":\"\"}", QueryOutcome::activationRecord},
        MarkerCase{"invalid", gbk("请输入有效的key"), QueryOutcome::invalidKey},
        MarkerCase{"none", "{\"code\":9}", QueryOutcome::noMarker},
        MarkerCase{"empty", "", QueryOutcome::noMarker},
        // The order of the markers decides, not their place in the reply.
        MarkerCase{"unboundBeatsRecord", gbk("FirstActivateTime key未绑定"),
                   QueryOutcome::unboundKey},
        MarkerCase{"waitBeatsRecord", gbk("FirstActivateTime 请稍候再进行查询"),
                   QueryOutcome::pleaseWait},
        MarkerCase{"recordBeatsInvalid", gbk("请输入有效的key FirstActivateTime"),
                   QueryOutcome::activationRecord},
        MarkerCase{"waitWrittenWithOtherHou", gbk("请稍后再进行查询"), QueryOutcome::noMarker},
        MarkerCase{"recordInOtherCase", "firstactivatetime", QueryOutcome::noMarker},
        MarkerCase{"keyInCapitals", gbk("KEY未绑定"), QueryOutcome::noMarker}),
    [](const testing::TestParamInfo<MarkerCase> &info) { return info.param.what; });

// A decoded reply of the service and a pattern whose six groups read it.
const std::string reply = gbk("{\"SerialNumber\":\"F2LXK0ABHG7F\",\"FirstActivateTime\":"
                              "\"2023-05-01\",\"LastRestoreTime\":\"2024-01-15\","
                              "\"Model\":\"iPhone 14 深空黑\",\"FaceTime\":\"+86 138 0013 8000\","
                              "\"Remain\":\"97\"}");
const std::string pattern = "\"serialnumber\":\"([^\"]*)\".*\"firstactivatetime\":\"([^\"]*)\".*"
                            "\"lastrestoretime\":\"([^\"]*)\".*\"model\":\"([^\"]*)\".*"
                            "\"facetime\":\"([^\"]*)\".*\"remain\":\"([^\"]*)\"";

std::string report(const std::string &model, const std::string &serial, const std::string &first,
                   const std::string &restore, const std::string &number, const std::string &left)
{
    return gbk("           设备型号：  ") + model + gbk("\r\n\r\n       序列号或IMEI：  ") +
           serial + gbk("\r\n\r\n       首次激活日期：  ") + first +
           gbk("\r\n\r\n   最后刷机激活日期：  ") + restore +
           gbk("\r\n\r\n   FaceTime激活号码：  ") + number +
           gbk("\r\n\r\n   剩余可用查询次数：  ") + left + gbk("次 \r\n\r\n");
}

TEST(Report, sixGroupsInTheirPlaces)
{
    EXPECT_EQ(reportText(pattern, reply),
              report(gbk("iPhone 14 深空黑"), "F2LXK0ABHG7F", "2023-05-01", "2024-01-15",
                     "+86 138 0013 8000", "97"));
}

struct ReportCase
{
    const char *what;
    std::string pattern;
    std::optional<std::string> report;
};

void PrintTo(const ReportCase &c, std::ostream *out)
{
    *out << c.what;
}

class ReportTest : public testing::TestWithParam<ReportCase>
{
};

TEST_P(ReportTest, fromPatternAndReply)
{
    EXPECT_EQ(reportText(GetParam().pattern, reply), GetParam().report);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, ReportTest,
    testing::Values(
        // Missing groups leave their values empty; the report is still shown.
        ReportCase{"twoGroups", "\"serialnumber\":\"([^\"]*)\".*\"model\":\"([^\"]*)\"",
                   report("", "F2LXK0ABHG7F", gbk("iPhone 14 深空黑"), "", "", "")},
        // A group that took no part in the match is empty too.
        ReportCase{"unusedGroup", "(nowhere)?\"remain\":\"(\\d+)\"",
                   report("", "", "97", "", "", "")},
        // Nothing can be read: no report at all rather than six empty values.
        ReportCase{"noMatch", "\"imei\":\"([^\"]*)\"", std::nullopt},
        ReportCase{"noGroup", "FirstActivateTime", std::nullopt},
        ReportCase{"emptyPattern", "", std::nullopt},
        ReportCase{"rejectedPattern", "([", std::nullopt}),
    [](const testing::TestParamInfo<ReportCase> &info) { return info.param.what; });

// A record the pattern cannot read is no success: its own outcome, and the reply itself is kept
// for the report area.
TEST(ReadQueryReply, reportAreaHoldsReportOrUnreadableReply)
{
    const QueryReading read = readQueryReply(reply, pattern);
    EXPECT_EQ(read.outcome, QueryOutcome::activationRecord);
    EXPECT_EQ(read.reportArea, reportText(pattern, reply));

    const QueryReading unreadable = readQueryReply(reply, "\"imei\":\"([^\"]*)\"");
    EXPECT_EQ(unreadable.outcome, QueryOutcome::unreadableRecord);
    EXPECT_EQ(unreadable.reportArea, reply);

    // A long one is kept whole too: the window shows what it can, the user copies all of it.
    const std::string huge = reply + std::string(1 << 20, '\xB0');
    EXPECT_EQ(readQueryReply(huge, "\"imei\":\"([^\"]*)\"").reportArea, huge);

    const QueryReading unbound = readQueryReply(gbk("key未绑定 ") + reply, pattern);
    EXPECT_EQ(unbound.outcome, QueryOutcome::unboundKey);
    EXPECT_EQ(unbound.reportArea, "");
}

} // namespace
} // namespace ftq
