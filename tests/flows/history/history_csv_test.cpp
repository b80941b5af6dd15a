#include "flows/history/history_csv.h"
#include "tests/flows/history/history_fixture.h"

#include <gtest/gtest.h>

namespace ftq {
namespace {

QStringList csvRow(const LookupEntry &entry)
{
    return {csvTime(entry.time),
            maskedKey(entry.key),
            entry.model,
            entry.serial,
            entry.firstActivation,
            entry.lastRestore,
            entry.faceTimeNumber,
            entry.lookupsLeft,
            entry.reportRead ? QStringLiteral("是") : QStringLiteral("否")};
}

TEST(HistoryCsv, readsBackAsTheEntries)
{
    std::vector<LookupEntry> entries{testing::seriesEntry(3), testing::seriesEntry(1)};
    LookupEntry awkward = testing::seriesEntry(2);
    awkward.model = QStringLiteral("iPhone \"X\", 银色");
    awkward.firstActivation = QStringLiteral("line one\r\nline two\nthree");
    awkward.lastRestore = QString();
    awkward.faceTimeNumber = QStringLiteral(" +86 138 ");
    entries.push_back(awkward);

    const QByteArray csv = historyCsv(entries);
    EXPECT_TRUE(csv.startsWith("\xEF\xBB\xBF\xE6\x9F\xA5")) << "UTF-8 with its mark, then 查";
    const std::vector<QStringList> rows = testing::readCsv(csv);
    ASSERT_EQ(rows.size(), entries.size() + 1);
    EXPECT_EQ(
        rows[0],
        (QStringList{QStringLiteral("查询时间"), QStringLiteral("Key"), QStringLiteral("设备型号"),
                     QStringLiteral("序列号或IMEI"), QStringLiteral("首次激活日期"),
                     QStringLiteral("最后刷机激活日期"), QStringLiteral("FaceTime激活号码"),
                     QStringLiteral("剩余可用查询次数"), QStringLiteral("报告可读")}));
    for (std::size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(rows[i + 1], csvRow(entries[i])) << i;
    EXPECT_FALSE(csv.contains("KEY-3-ABCDEFGH")) << "the key goes out masked";
}

TEST(HistoryCsv, quotesOnlyWhatNeedsIt)
{
    LookupEntry entry = testing::seriesEntry(1);
    entry.model = QStringLiteral("a,b");
    entry.serial = QStringLiteral("say \"hi\"");
    entry.lookupsLeft = QStringLiteral("7");
    const QByteArray line = historyCsv({&entry, 1}).split('\n').at(1);
    EXPECT_TRUE(line.contains(",\"a,b\",\"say \"\"hi\"\"\",")) << line.toStdString();
    EXPECT_TRUE(line.contains(",7,")) << line.toStdString();
    EXPECT_TRUE(line.endsWith("\r"));
}

TEST(HistoryCsv, noEntries_isTheHeaderAlone)
{
    EXPECT_EQ(testing::readCsv(historyCsv({})).size(), 1u);
}

} // namespace
} // namespace ftq
