// The update check's decisions without a window: the page's fields and the plan for each outcome.
#include "tests/flows/gbk_text.h"

#include "flows/update_check.h"
#include "web/web_request.h"

#include <gtest/gtest.h>

#include <ostream>

namespace ftq {
namespace {

using Lines = std::vector<std::string>;

// The fields as a blog post carries them, in code page 936.
std::string page(std::string_view latestLead = ">")
{
    // latestLead is the text just before the latest-version field inside its "<p" tag. ">" closes
    // the tag, as a real page has it, and anything else keeps that field from being found.
    return gbk(std::string("<html><body><p>当前｛v1.0｝版本</p><p") + std::string(latestLead) +
               "最新｛v1.1 正式版｝版本</p><p>更新｛http://dl.example.com/v1.1.zip｝地址<br  />"
               "历史｛修复问题｝内容<br  />强制｛2｝更新</p><p>匹配【编号：(.*?)】文本</p></body>"
               "</html>");
}

// Each field is cut from between its full-width brackets. The result pattern comes from the 【】
// pair and keeps its regular expression text as written.
TEST(UpdatePage, cutsTheSixFieldsOfAPage)
{
    const UpdatePage fields = readUpdatePage(page());
    EXPECT_EQ(fields.pageVersion, "v1.0");
    EXPECT_EQ(fields.latestVersion, gbk("v1.1 正式版"));
    EXPECT_EQ(fields.updateText, gbk("修复问题"));
    EXPECT_EQ(fields.forceFlag, "2");
    EXPECT_EQ(fields.downloadAddress, "http://dl.example.com/v1.1.zip");
    EXPECT_EQ(fields.resultPattern, gbk("编号：(.*?)"));
}

// With a blank before it, only the latest version is lost. The page version is still read, so each
// field is cut on its own.
TEST(UpdatePage, latestVersionNeedsTheClosingBracketOfATagRightBeforeIt)
{
    EXPECT_EQ(readUpdatePage(page(" ")).latestVersion, "");
    EXPECT_EQ(readUpdatePage(page(" ")).pageVersion, "v1.0");
    EXPECT_EQ(readUpdatePage(page(">")).latestVersion, gbk("v1.1 正式版"));
}

// "<BR  />" and "<Br  />" count like "<br  />", but only with two blanks before "/>". With one
// blank, both the address and the update text come out empty.
TEST(UpdatePage, markersMatchTagLettersInAnyCaseAndNeedTheirTwoBlanks)
{
    const std::string upper = gbk("<p>更新｛addr｝地址<BR  />历史｛text｝内容<Br  />强制｛1｝更新");
    EXPECT_EQ(readUpdatePage(upper).updateText, "text");
    EXPECT_EQ(readUpdatePage(upper).forceFlag, "1");
    const std::string oneBlank =
        gbk("<p>更新｛addr｝地址<br />历史｛text｝内容<br />强制｛1｝更新");
    EXPECT_EQ(readUpdatePage(oneBlank).updateText, "");
    EXPECT_EQ(readUpdatePage(oneBlank).downloadAddress, "");
}

// Empty text, the message a timed-out fetch yields, and a page without the markers all leave every
// field empty.
TEST(UpdatePage, aPageWithoutMarkersOrATimedOutFetchHasNoFields)
{
    for (const std::string &text :
         {std::string(), std::string(timeoutMessage), gbk("<html>文章不存在</html>")}) {
        const UpdatePage fields = readUpdatePage(text);
        EXPECT_EQ(fields.latestVersion, "");
        EXPECT_EQ(fields.resultPattern, "");
        EXPECT_EQ(fields.pageVersion, "");
    }
}

// end is how the check finishes. logLines and notices are the texts in the order they are shown.
// question is empty when no question is asked.
struct PlanCase
{
    const char *name;
    UpdatePage page;
    UpdateEnd end;
    Lines logLines;
    Lines notices;
    std::string question;
};

// Named by their case, not a dump of their bytes, in test listings.
void PrintTo(const PlanCase &c, std::ostream *out)
{
    *out << c.name;
}

// These are the three log lines for a new version "v2" whose update text is 更快.
const std::string newVersionLines[] = {gbk("\r\n\r\n发现新版本......v2"),
                                       gbk("\r\n\r\n更新内容：  "), gbk("\r\n\r\n           更快")};

// Fills the page fields in declaration order. The default pattern "p" is non-empty, so only the
// cases that pass "" test a missing pattern.
UpdatePage fields(std::string pageVersion, std::string latest, std::string force,
                  std::string pattern = "p")
{
    return {std::move(pageVersion), std::move(latest), gbk("更快"),
            std::move(force),       "http://x/dl",     std::move(pattern)};
}

class UpdatePlanTest : public testing::TestWithParam<PlanCase>
{
};

TEST_P(UpdatePlanTest, logsNotifiesAndEndsAsTheOutcomeAsks)
{
    const PlanCase &c = GetParam();
    // The running version is "v1.0". The last argument is the contact text that appears in the
    // no-pattern notice.
    const UpdatePlan plan = planUpdate(c.page, "v1.0", "10000001");
    EXPECT_EQ(plan.end, c.end);
    EXPECT_EQ(plan.logLines, c.logLines);
    EXPECT_EQ(plan.notices, c.notices);
    EXPECT_EQ(plan.question, c.question);
    // Only an offered or forced update carries a download address, so only those two are checked
    // for it.
    if (c.end == UpdateEnd::Offer || c.end == UpdateEnd::Force) {
        EXPECT_EQ(plan.downloadAddress, "http://x/dl");
    }
}

const std::string offered = gbk("发现新版本程序v2是否前往更新?\r\n\r\n更新内容：\r\n      更快");
const std::string offerNotice = gbk("即将打开 最新版本下载地址！");
const Lines newLines(std::begin(newVersionLines), std::end(newVersionLines));

// A latest version equal to the running one is up to date. Without a pattern that still fails,
// with a notice. An empty latest version fails. Any other latest version is offered, unless the
// flag is exactly "2", in which case it is forced.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, UpdatePlanTest,
    testing::Values(
        PlanCase{"unreadable",
                 fields("v1.0", "", "1"),
                 UpdateEnd::Fail,
                 {gbk("\r\n\r\n链接服务器失败  请稍后重试")},
                 {gbk("链接服务器失败  请稍后重试！")},
                 ""},
        PlanCase{"upToDateWithoutPattern",
                 fields("v1.0", "v1.0", "1", ""),
                 UpdateEnd::Fail,
                 {gbk("\r\n\r\n您的程序版本为最新版本！")},
                 {gbk("链接服务器失败 请稍后重试 或联系QQ10000001")},
                 ""},
        PlanCase{"upToDate",
                 fields("v1.0", "v1.0", "2"),
                 UpdateEnd::Reveal,
                 {gbk("\r\n\r\n您的程序版本为最新版本！")},
                 {},
                 ""},
        PlanCase{"offered",
                 fields("v1.1", "v2", "1"),
                 UpdateEnd::Offer,
                 newLines,
                 {offerNotice},
                 offered},
        // Without a pattern the offer still stands: No shows the main window all the same.
        PlanCase{"offeredWithoutPattern",
                 fields("v1.1", "v2", "1", ""),
                 UpdateEnd::Offer,
                 newLines,
                 {offerNotice},
                 offered},
        PlanCase{"forced",
                 fields("v1.1", "v2", "2"),
                 UpdateEnd::Force,
                 newLines,
                 {gbk("发现新版本程序v2请前往更新！\r\n\r\n更新内容：\r\n      更快"),
                  gbk("即将打开最新版本下载地址")},
                 ""},
        // No current version on the page differs from the running one.
        PlanCase{"noPageVersion",
                 fields("", "v2", "2"),
                 UpdateEnd::Force,
                 newLines,
                 {gbk("发现新版本程序v2请前往更新！\r\n\r\n更新内容：\r\n      更快"),
                  gbk("即将打开最新版本下载地址")},
                 ""},
        // Versions compare byte for byte: letter case and blanks count.
        PlanCase{"versionInOtherCase",
                 fields("V1.0", "v2", "1"),
                 UpdateEnd::Offer,
                 newLines,
                 {offerNotice},
                 offered},
        // Any flag but "2" offers the update, so the program never waits with no window shown.
        PlanCase{"flagThree",
                 fields("v1.1", "v2", "3"),
                 UpdateEnd::Offer,
                 newLines,
                 {offerNotice},
                 offered},
        PlanCase{"flagWithBlank",
                 fields("v1.1", "v2", "2 "),
                 UpdateEnd::Offer,
                 newLines,
                 {offerNotice},
                 offered},
        PlanCase{"flagEmpty",
                 fields("v1.1", "v2", ""),
                 UpdateEnd::Offer,
                 newLines,
                 {offerNotice},
                 offered}),
    [](const testing::TestParamInfo<PlanCase> &info) { return std::string(info.param.name); });

// Fields of the page's length, written to stall the windows that show them: the log and the
// question carry a short version label and a few paragraphs of the text, each with a "…" where
// it was cut, and the question itself stays whole around them.
TEST(UpdatePlan, longFieldsAreShownAsFarAsAWindowShowsThem)
{
    // A 30 KiB latest version, and update text of about 10 MiB in paragraphs of roughly 500 bytes
    // each.
    UpdatePage page = fields("v1.1", std::string(30 * 1024, 'v'), "1");
    std::string text;
    for (int line = 0; text.size() < (10u << 20); ++line)
        text +=
            gbk("第") + std::to_string(line) + gbk("段更新说明") + std::string(500, 'x') + "\r\n";
    page.updateText = text;
    const UpdatePlan plan = planUpdate(page, "v1.0", "10000001");

    // The version is cut to 62 characters followed by the mark.
    const std::string version = std::string(62, 'v') + gbk("…");
    ASSERT_EQ(plan.logLines.size(), 3u);
    EXPECT_EQ(plan.logLines[0], gbk("\r\n\r\n发现新版本......") + version);
    const std::string &shownText = plan.logLines[2];
    // The 15 bytes are the lead of two "\r\n" pairs and 11 blanks. What follows them is at most
    // 1000 bytes and ends in the mark.
    EXPECT_LE(shownText.size(), 15u + 1000u);
    EXPECT_TRUE(shownText.starts_with(gbk("\r\n\r\n           第0段更新说明xxx")));
    EXPECT_TRUE(shownText.ends_with(gbk("…")));
    const std::string lead =
        gbk("发现新版本程序") + version + gbk("是否前往更新?\r\n\r\n更新内容：\r\n      ");
    // The question carries the same cut text as the log, after its own lead, and its closing text
    // is kept whole.
    EXPECT_EQ(plan.question, lead + shownText.substr(15));
    EXPECT_EQ(plan.downloadAddress, "http://x/dl");
}

TEST(UpdatePlan, withoutConnectionLogsTheFailureAndTellsTheUser)
{
    // The no-connection plan fails with one log line and one notice. The first log line and the
    // three lines logged on a working connection are fixed texts.
    const UpdatePlan plan = planWithoutConnection();
    EXPECT_EQ(plan.end, UpdateEnd::Fail);
    EXPECT_EQ(plan.logLines, Lines{gbk("\r\n\r\n检查互联网连接------失败")});
    EXPECT_EQ(plan.notices, Lines{gbk("您的电脑未连接互联网 请检查！")});
    EXPECT_EQ(firstLogLine(), gbk("正在检查是否链接互联网....."));
    EXPECT_EQ(connectedLogLines(),
              (Lines{gbk("\r\n\r\n检查互联网连接------成功"), gbk("\r\n\r\n当前版本v1.0------成功"),
                     gbk("\r\n\r\n正在检查更新.....")}));
}

// A download address that is not a web address could start a local program.
TEST(UpdatePlan, onlyWebAddressesAreOpenedAsDownloads)
{
    // Only http and https addresses with a host are accepted, with the scheme in any letter case.
    for (const char *openable : {"http://a.example/v2.zip", "https://a.example/", "HTTPS://A/x",
                                 "Http://127.0.0.1:8790/dl"})
        EXPECT_TRUE(isOpenableDownload(openable)) << openable;
    // Rejected: empty text, a scheme with no host, file paths, other schemes, a leading blank, and
    // a scheme that only begins with "http".
    for (const char *other :
         {"", "http://", "file:///bin/sh", "/usr/bin/xterm", "C:\\x.exe", "ftp://a.example/x",
          " http://a.example/", "javascript:alert(1)", "httpx://a", "mailto:a@b"})
        EXPECT_FALSE(isOpenableDownload(other)) << other;
    // The notice for a refused address names the contact text passed in.
    EXPECT_EQ(unopenableDownloadNotice("10000001"), gbk("下载地址无效 未能打开 请联系QQ10000001"));
}

} // namespace
} // namespace ftq
