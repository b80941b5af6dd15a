#include "flows/history/activation_report.h"
#include "flows/history/history_store.h"
#include "tests/flows/history/history_fixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

namespace ftq {
namespace {

// Owner, group and others; Qt's "user" bits only mirror one of them.
constexpr QFile::Permissions visibleTo = QFile::Permissions::fromInt(0x7077);

class HistoryStoreTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { testing::ensureApplication(); }

    // Runs statements on the file through a connection of its own, as another build would.
    void onFile(std::initializer_list<const char *> statements, QVariant *lastValue = nullptr)
    {
        {
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
            db.setDatabaseName(path);
            ASSERT_TRUE(db.open());
            QSqlQuery query(db);
            for (const char *statement : statements)
                ASSERT_TRUE(query.exec(QString::fromUtf8(statement))) << statement;
            if (lastValue && query.next())
                *lastValue = query.value(0);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    }

    QVariant valueOf(const char *statement)
    {
        QVariant value;
        onFile({statement}, &value);
        return value;
    }

    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("data/ftquery/history.sqlite3"));
};

// 深空黑色; one value empty.
const ReportValues chineseValues{"iPhone 14 Pro \xC9\xEE\xBF\xD5\xBA\xDA\xC9\xAB",
                                 "F2LXK0ABHG7F",
                                 "2023-05-01 10:22:31",
                                 "",
                                 "+86 138 0013 8000",
                                 "97"};

TEST_F(HistoryStoreTest, recordedLookup_readsBackWithItsExactValuesAndReply)
{
    HistoryStore store(path);
    ASSERT_TRUE(store.isOpen()) << store.errorText().toStdString();
    const std::string reply = "{\"FirstActivateTime\":\"\xCA\xA3\xD3\xE0\",\"raw\":\"\x80\xFF\"}";
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(1767225600123, QTimeZone::utc());
    const qint64 id =
        recordLookup(store, "K\xC3\xDC\xD4\xBF-0001", chineseValues, reply, true, time);
    ASSERT_NE(id, 0);

    const std::optional<LookupEntry> entry = store.entry(id);
    ASSERT_TRUE(entry);
    EXPECT_EQ(reportValues(*entry), chineseValues);
    EXPECT_EQ(entry->model, QStringLiteral("iPhone 14 Pro 深空黑色"));
    EXPECT_EQ(entry->key, QStringLiteral("K密钥-0001"));
    EXPECT_EQ(entry->reply.toStdString(), reply);
    EXPECT_TRUE(entry->reportRead);
    EXPECT_EQ(entry->time, time);
    // Kept as UTF-8 text in the file, so any SQLite tool reads it.
    EXPECT_EQ(valueOf("SELECT model FROM lookups").toString(), entry->model);
    EXPECT_EQ(valueOf("SELECT typeof(model) FROM lookups").toString(), QStringLiteral("text"));
}

TEST_F(HistoryStoreTest, entries_newestFirstThenLastAddedWithoutReplies)
{
    HistoryStore store(path);
    std::vector<qint64> ids;
    for (const int n : {5, 1, 9, 9, 3})
        ids.push_back(store.add(testing::seriesEntry(n)));
    const std::vector<LookupEntry> list = store.entries();
    ASSERT_EQ(list.size(), 5u);
    const std::vector<qint64> expected{ids[3], ids[2], ids[0], ids[4], ids[1]};
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].id, expected[i]) << i;
        EXPECT_TRUE(list[i].reply.isEmpty());
    }
    LookupEntry first = testing::seriesEntry(9);
    first.id = ids[3];
    first.reply.clear();
    EXPECT_TRUE(list[0] == first);
}

TEST_F(HistoryStoreTest, newFile_readableByItsOwnerOnly)
{
    HistoryStore store(path);
    ASSERT_TRUE(store.isOpen());
    store.add(testing::seriesEntry(1));
    EXPECT_EQ(QFileInfo(path).permissions() & visibleTo, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(QFileInfo(QFileInfo(path).absolutePath()).permissions() & visibleTo,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(HistoryStoreTest, existingFileOpenToOthers_isClosedToThem)
{
    HistoryStore(path).add(testing::seriesEntry(1));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    HistoryStore store(path);
    EXPECT_EQ(QFileInfo(path).permissions() & visibleTo, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(store.entries().size(), 1u);
}

TEST_F(HistoryStoreTest, fileOfTheFirstSchema_migratesWithItsEntries)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The file as the first version wrote it.
    onFile({"CREATE TABLE lookups (id INTEGER PRIMARY KEY, looked_up_at INTEGER NOT NULL,"
            " key TEXT NOT NULL, model TEXT NOT NULL, serial TEXT NOT NULL,"
            " first_activation TEXT NOT NULL, last_restore TEXT NOT NULL,"
            " facetime_number TEXT NOT NULL, lookups_left TEXT NOT NULL, reply BLOB NOT NULL,"
            " report_read INTEGER NOT NULL)",
            "INSERT INTO lookups VALUES (7, 1767225600000, 'K-1', 'iPhone 8 红色', 'C39X',"
            " '2018-01-02', '', '+86 139', '3', x'7B80', 1)",
            "PRAGMA user_version = 1"});

    HistoryStore store(path);
    ASSERT_TRUE(store.isOpen()) << store.errorText().toStdString();
    const std::optional<LookupEntry> old = store.entry(7);
    ASSERT_TRUE(old);
    EXPECT_EQ(old->model, QStringLiteral("iPhone 8 红色"));
    EXPECT_EQ(old->reply, QByteArray("\x7B\x80"));
    EXPECT_EQ(old->time.toMSecsSinceEpoch(), 1767225600000);
    EXPECT_NE(store.add(testing::seriesEntry(1)), 0);
    EXPECT_EQ(store.entries().size(), 2u);
    EXPECT_EQ(valueOf("PRAGMA user_version").toInt(), HistoryStore::schemaVersion);
    EXPECT_EQ(
        valueOf("SELECT count(*) FROM sqlite_master WHERE name = 'lookups_newest_first'").toInt(),
        1);
}

TEST_F(HistoryStoreTest, fileItCannotUse_isLeftUntouchedAndNothingIsWritten)
{
    struct Case
    {
        const char *what;
        QByteArray contents; // empty: a history of a newer version
    };
    const Case cases[] = {
        {"newer version", {}},
        {"not a database", QByteArray("key=1234\r\n").repeated(200)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path);
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (c.contents.isEmpty()) {
            onFile({"CREATE TABLE lookups (id INTEGER PRIMARY KEY, colour TEXT)",
                    "PRAGMA user_version = 9"});
        } else {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.contents);
        }
        QFile before(path);
        ASSERT_TRUE(before.open(QIODevice::ReadOnly));
        const QByteArray bytes = before.readAll();

        HistoryStore store(path);
        EXPECT_FALSE(store.isOpen());
        EXPECT_FALSE(store.errorText().isEmpty());
        EXPECT_EQ(store.add(testing::seriesEntry(1)), 0);
        EXPECT_TRUE(store.entries().empty());
        EXPECT_FALSE(store.clear());
        QFile after(path);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), bytes);
    }
}

TEST_F(HistoryStoreTest, removeAndClear_dropOnlyWhatTheyNameAndLeaveNoTrace)
{
    HistoryStore store(path);
    int changes = 0;
    QObject::connect(&store, &HistoryStore::changed, [&changes] { ++changes; });
    LookupEntry secret = testing::seriesEntry(1);
    secret.serial = QStringLiteral("SECRETSERIAL42");
    const qint64 a = store.add(secret);
    const qint64 b = store.add(testing::seriesEntry(2));
    const qint64 c = store.add(testing::seriesEntry(3));
    EXPECT_EQ(changes, 3);

    EXPECT_TRUE(store.remove(b));
    EXPECT_FALSE(store.remove(b));
    EXPECT_FALSE(store.entry(b));
    ASSERT_EQ(store.entries().size(), 2u);
    EXPECT_EQ(store.entries()[0].id, c);
    EXPECT_EQ(store.entries()[1].id, a);
    EXPECT_EQ(changes, 4);

    EXPECT_TRUE(store.clear());
    EXPECT_TRUE(store.entries().empty());
    EXPECT_EQ(changes, 5);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("SECRETSERIAL42")) << "a cleared entry stays on disk";
}

TEST(MaskedKey, keepsAQuarterAtEachEndAtMostFour)
{
    const std::pair<const char *, const char *> cases[] = {
        {"", ""},
        {"abc", "***"},
        {"abcdefgh", "ab****gh"},
        {"0123456789ABCDEF", "0123********CDEF"},
        {"0123456789ABCDEFGHIJKLMNOPQRSTUV", "0123************************STUV"},
    };
    for (const auto &[key, masked] : cases)
        EXPECT_EQ(maskedKey(QString::fromUtf8(key)).toStdString(), masked) << key;
    EXPECT_EQ(maskedKey(u"密钥密钥密钥密钥"), QStringLiteral("密钥****密钥"));
}

TEST(MatchesFilter, looksAtModelSerialFaceTimeNumberAndKey)
{
    const LookupEntry entry = testing::seriesEntry(42);
    const std::pair<const char *, bool> cases[] = {
        {"", true},
        {"   ", true},
        {"深空", true},      // model
        {"iphone 14", true}, // model, other letter case
        {"f2lxk0042", true}, // serial
        {"0013 0042", true}, // FaceTime number
        {"KEY-42-ABCD", true},
        {"  F2LXK  ", true},   // blanks around
        {"2023-05-01", false}, // dates are not searched
        {"iPhone 15", false},
    };
    for (const auto &[filter, matches] : cases)
        EXPECT_EQ(matchesFilter(entry, QString::fromUtf8(filter)), matches) << filter;
}

TEST(ActivationReport, joinsTheSixValuesUnderTheirLabels)
{
    const std::string report =
        activationReport({"MODEL", "SERIAL", "FIRST", "LAST", "FACETIME", "LEFT"});
    const std::string br = "\r\n\r\n";
    EXPECT_EQ(report,
              std::string(11, ' ') + "\xC9\xE8\xB1\xB8\xD0\xCD\xBA\xC5\xA3\xBA" + "  MODEL" + br +
                  std::string(7, ' ') + "\xD0\xF2\xC1\xD0\xBA\xC5\xBB\xF2IMEI\xA3\xBA" +
                  "  SERIAL" + br + std::string(7, ' ') +
                  "\xCA\xD7\xB4\xCE\xBC\xA4\xBB\xEE\xC8\xD5\xC6\xDA\xA3\xBA" + "  FIRST" + br +
                  "   \xD7\xEE\xBA\xF3\xCB\xA2\xBB\xFA\xBC\xA4\xBB\xEE\xC8\xD5\xC6\xDA\xA3\xBA" +
                  "  LAST" + br + "   FaceTime\xBC\xA4\xBB\xEE\xBA\xC5\xC2\xEB\xA3\xBA" +
                  "  FACETIME" + br +
                  "   \xCA\xA3\xD3\xE0\xBF\xC9\xD3\xC3\xB2\xE9\xD1\xAF\xB4\xCE\xCA\xFD\xA3\xBA" +
                  "  LEFT" + "\xB4\xCE " + br);
}

} // namespace
} // namespace ftq
