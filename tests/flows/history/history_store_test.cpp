/*
 * Checks HistoryStore, which keeps past lookups in an SQLite file in WAL mode. Entries are added
 * at once with add or later with addLater, which returns a HistoryWrite that is finished on the
 * writer's thread and reported through the added signal. Entries are read back through entries,
 * listedEntries and entry, and dropped through remove and clear. The tests also cover migration of
 * older schemas to user_version 3, owner-only modes, refused symbolic links, read-only and damaged
 * files with setAside as the way out, and the trimming of long replies. Free functions for problem
 * codes, set-aside names, masked keys, filters and the report text are tested last. onFile reaches
 * the file through a separate connection to prepare or inspect it.
 */
#include "flows/history/activation_report.h"
#include "flows/history/history_store.h"
#include "tests/flows/history/history_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cerrno>

namespace ftq {
namespace {

using testing::fileBytes;
using testing::onFile;

// Serves events until `done` holds or ten seconds have passed.
template <typename Predicate> bool processEventsUntil(Predicate done)
{
    // Each turn waits at most 50 ms for events. The final done() call means a timeout returns
    // false rather than the result of an earlier check.
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return done();
}

// Owner, group and others; Qt's "user" bits only mirror one of them.
constexpr QFile::Permissions visibleTo = QFile::Permissions::fromInt(0x7077);
// Masking with visibleTo drops Qt's user bits, so an equality with ownerOnly means the mode is
// exactly 0600.
constexpr QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;

// The file as the first version wrote it, and as the second one did.
const std::initializer_list<const char *> firstSchema = {
    "CREATE TABLE lookups (id INTEGER PRIMARY KEY, looked_up_at INTEGER NOT NULL,"
    " key TEXT NOT NULL, model TEXT NOT NULL, serial TEXT NOT NULL,"
    " first_activation TEXT NOT NULL, last_restore TEXT NOT NULL,"
    " facetime_number TEXT NOT NULL, lookups_left TEXT NOT NULL, reply BLOB NOT NULL,"
    " report_read INTEGER NOT NULL)",
    "INSERT INTO lookups VALUES (7, 1767225600000, 'K-1', 'iPhone 8 红色', 'C39X',"
    " '2018-01-02', '', '+86 139', '3', x'7B80', 1)",
    "PRAGMA user_version = 1"};
// Both schemas hold entry id 7 with time 1767225600000 ms and the reply bytes 7B 80. The first
// keeps the reply in lookups; the second moves it to a replies table with the same id and adds the
// newest-first index.
const std::initializer_list<const char *> secondSchema = {
    "CREATE TABLE lookups (id INTEGER PRIMARY KEY, looked_up_at INTEGER NOT NULL,"
    " key TEXT NOT NULL, model TEXT NOT NULL, serial TEXT NOT NULL,"
    " first_activation TEXT NOT NULL, last_restore TEXT NOT NULL,"
    " facetime_number TEXT NOT NULL, lookups_left TEXT NOT NULL, report_read INTEGER NOT NULL)",
    "CREATE TABLE replies (id INTEGER PRIMARY KEY, reply BLOB NOT NULL)",
    "CREATE INDEX lookups_newest_first ON lookups (looked_up_at DESC, id DESC)",
    "INSERT INTO lookups VALUES (7, 1767225600000, 'K-1', 'iPhone 8 红色', 'C39X',"
    " '2018-01-02', '', '+86 139', '3', 1)",
    "INSERT INTO replies VALUES (7, x'7B80')",
    "PRAGMA user_version = 2"};

class HistoryStoreTest : public ::testing::Test
{
protected:
    // Runs once per suite. obeyFilePermissions affects the calling thread and the threads it
    // starts afterwards, so it must come before any store starts a writer thread; otherwise root
    // would pass the permission tests.
    static void SetUpTestSuite()
    {
        testing::ensureApplication();
        testing::obeyFilePermissions();
    }

    // A failed ASSERT here returns only from this helper. The QFile closes, and so flushes, when
    // it goes out of scope.
    void write(const QString &file, const QByteArray &bytes)
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }

    QTemporaryDir dir;
    // The folder does not exist yet, so the store must create it; its mode is checked in
    // newFile_readableByItsOwnerOnly.
    QString folder = dir.filePath(QStringLiteral("data/ftquery"));
    QString path = folder + QStringLiteral("/history.sqlite3");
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
    ASSERT_TRUE(store.isWritable()) << store.errorText().toStdString();
    // A reply with bytes that are not valid text must come back byte for byte.
    const std::string reply = "{\"FirstActivateTime\":\"\xCA\xA3\xD3\xE0\",\"raw\":\"\x80\xFF\"}";
    // The 123 ms part must survive, since the time read back is compared exactly.
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(1767225600123, QTimeZone::utc());
    // The key is passed as code page 936 bytes and read back as Unicode.
    const qint64 id =
        recordLookup(store, "K\xC3\xDC\xD4\xBF-0001", chineseValues, reply, true, time);
    // An id of 0 means the entry was not kept.
    ASSERT_NE(id, 0);

    const std::optional<LookupEntry> entry = store.entry(id);
    ASSERT_TRUE(entry);
    EXPECT_EQ(reportValues(*entry), chineseValues);
    EXPECT_EQ(entry->model, QStringLiteral("iPhone 14 Pro 深空黑色"));
    EXPECT_EQ(entry->key, QStringLiteral("K密钥-0001"));
    EXPECT_EQ(entry->reply.toStdString(), reply);
    EXPECT_FALSE(entry->replyCut());
    EXPECT_TRUE(entry->reportRead);
    EXPECT_EQ(entry->time, time);
    // Kept as UTF-8 text in the file, so any SQLite tool reads it.
    EXPECT_EQ(QString::fromStdString(onFile(path, {"SELECT model FROM lookups"})), entry->model);
    // Both probes go through a separate connection; "wal" explains the -wal and -shm companion
    // files checked later.
    EXPECT_EQ(onFile(path, {"SELECT typeof(model) FROM lookups"}), "text");
    EXPECT_EQ(onFile(path, {"PRAGMA journal_mode"}), "wal");
}

TEST_F(HistoryStoreTest, entries_newestFirstThenLastAddedWithoutReplies)
{
    HistoryStore store(path);
    std::vector<qint64> ids;
    // The times are offset by n seconds. Newest first gives the two 9s, the later-added one
    // (ids[3]) ahead of ids[2], then 5 (ids[0]), 3 (ids[4]) and 1 (ids[1]).
    for (const int n : {5, 1, 9, 9, 3})
        ids.push_back(store.add(testing::seriesEntry(n)));
    const std::vector<LookupEntry> list = store.entries();
    ASSERT_EQ(list.size(), 5u);
    const std::vector<qint64> expected{ids[3], ids[2], ids[0], ids[4], ids[1]};
    const std::vector<ListedEntry> listed = store.listedEntries();
    ASSERT_EQ(listed.size(), 5u);
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].id, expected[i]) << i;
        // The list leaves replies out; only entry(id) loads one.
        EXPECT_TRUE(list[i].reply.isEmpty());
        EXPECT_EQ(listed[i], listedEntry(list[i])) << i;
    }
    LookupEntry first = testing::seriesEntry(9);
    first.id = ids[3];
    first.reply.clear();
    // Apart from the id and the dropped reply, the listed entry equals what was added.
    EXPECT_TRUE(list[0] == first);
}

TEST_F(HistoryStoreTest, newFile_readableByItsOwnerOnly)
{
    HistoryStore store(path);
    ASSERT_TRUE(store.isWritable());
    store.add(testing::seriesEntry(1));
    // The main file and both WAL companions are each 0600, and the folder is 0700.
    for (const char *companion : {"", "-wal", "-shm"})
        EXPECT_EQ(QFileInfo(path + QLatin1String(companion)).permissions() & visibleTo, ownerOnly)
            << companion;
    EXPECT_EQ(QFileInfo(folder).permissions() & visibleTo, ownerOnly | QFile::ExeOwner);
}

TEST_F(HistoryStoreTest, existingFileOpenToOthers_isClosedToThem)
{
    // A short-lived store makes the file and its entry; widening the mode to 0604 and reopening
    // must narrow it back without losing the entry.
    HistoryStore(path).add(testing::seriesEntry(1));
    QFile::setPermissions(path, ownerOnly | QFile::ReadOther);
    HistoryStore store(path);
    EXPECT_EQ(QFileInfo(path).permissions() & visibleTo, ownerOnly);
    EXPECT_EQ(store.entries().size(), 1u);
}

// Files of every earlier version open with their entries and are brought up to date.
TEST_F(HistoryStoreTest, filesOfEarlierSchemas_migrateWithTheirEntries)
{
    // Each version gets a fresh folder and a file built by onFile; "" means the statements ran
    // without error.
    for (const auto &[version, schema] : {std::pair(1, firstSchema), std::pair(2, secondSchema)}) {
        SCOPED_TRACE(version);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        ASSERT_EQ(onFile(path, schema), "");

        HistoryStore store(path);
        ASSERT_TRUE(store.isWritable()) << store.errorText().toStdString();
        // Entry 7 comes through the migration with its model, reply bytes and time to the
        // millisecond, whichever table held the reply.
        const std::optional<LookupEntry> old = store.entry(7);
        ASSERT_TRUE(old);
        EXPECT_EQ(old->model, QStringLiteral("iPhone 8 红色"));
        EXPECT_EQ(old->reply, QByteArray("\x7B\x80"));
        EXPECT_EQ(old->time.toMSecsSinceEpoch(), 1767225600000);
        EXPECT_FALSE(old->replyCut());
        EXPECT_NE(store.add(testing::seriesEntry(1)), 0);
        EXPECT_EQ(store.entries().size(), 2u);
        // After opening, the file is at user_version 3 and has the newest-first index.
        EXPECT_EQ(onFile(path, {"PRAGMA user_version"}), "3");
        EXPECT_EQ(onFile(path, {"SELECT count(*) FROM sqlite_master"
                                " WHERE name = 'lookups_newest_first'"}),
                  "1");
    }
}

TEST_F(HistoryStoreTest, fileItCannotUse_isLeftUntouchedAndCanBeSetAside)
{
    struct Case
    {
        const char *what;
        std::initializer_list<const char *> statements; // empty: the bytes below
        QByteArray bytes;
        HistoryProblem problem;
    };
    // A user_version above the store's counts as newer; a database without its table, arbitrary
    // bytes, and a valid header magic followed by filler count as damaged.
    const Case cases[] = {
        {"newer version",
         {"CREATE TABLE lookups (id INTEGER PRIMARY KEY, colour TEXT)", "PRAGMA user_version = 9"},
         {},
         HistoryProblem::newerVersion},
        {"another program's database",
         {"CREATE TABLE accounts (name TEXT)", "INSERT INTO accounts VALUES ('bank')"},
         {},
         HistoryProblem::damaged},
        {"not a database", {}, QByteArray("key=1234\r\n").repeated(200), HistoryProblem::damaged},
        {"a broken header",
         {},
         QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\xEE'),
         HistoryProblem::damaged},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        if (c.statements.size() != 0)
            ASSERT_EQ(onFile(path, c.statements), "");
        else
            write(path, c.bytes);
        // These bytes are compared after every refused operation to show that the file was not
        // written.
        const QByteArray bytes = fileBytes(path);

        HistoryStore store(path);
        EXPECT_FALSE(store.isOpen());
        EXPECT_FALSE(store.isWritable());
        EXPECT_EQ(store.problem(), c.problem);
        EXPECT_FALSE(store.errorText().isEmpty());
        // A store that is not open finishes the write at once with its own problem, so no event
        // loop turn is needed.
        const std::shared_ptr<HistoryWrite> write = store.addLater(testing::seriesEntry(1));
        EXPECT_TRUE(write->isFinished());
        EXPECT_EQ(write->problem(), c.problem);
        EXPECT_TRUE(store.entries().empty());
        EXPECT_FALSE(store.clear());
        EXPECT_EQ(fileBytes(path), bytes);

        // The way out: the file moves aside as it is, and a fresh history takes its place.
        ASSERT_TRUE(store.canSetAside());
        // reopened is counted right after setAside with no events served, so it is emitted
        // synchronously there.
        int reopened = 0;
        QObject::connect(&store, &HistoryStore::reopened, [&reopened] { ++reopened; });
        const QString aside = store.setAside();
        ASSERT_FALSE(aside.isEmpty());
        // The file is moved within its own folder, its bytes intact, under a name made by
        // setAsideName.
        EXPECT_EQ(QFileInfo(aside).absolutePath(), QFileInfo(path).absolutePath());
        EXPECT_EQ(fileBytes(aside), bytes);
        EXPECT_EQ(reopened, 1);
        EXPECT_TRUE(store.isWritable()) << store.errorText().toStdString();
        EXPECT_TRUE(store.entries().empty());
        EXPECT_NE(store.add(testing::seriesEntry(2)), 0);
        // New writes go to the fresh file and never to the one set aside.
        EXPECT_EQ(fileBytes(aside), bytes);
    }
}

// A file whose header is sound but whose pages are not is found out when it is read, and given
// up then; nothing in it is written over.
TEST_F(HistoryStoreTest, damageFoundWhileReading_givesTheFileUp)
{
    {
        // 300 entries with 512-byte replies make the file larger than 16 pages of 4096 bytes,
        // which the assert below requires.
        HistoryStore store(path);
        for (int n = 0; n < 300; ++n)
            store.add(testing::seriesEntry(n, 512));
    }
    QByteArray bytes = fileBytes(path);
    ASSERT_GT(bytes.size(), 16 * 4096);
    // Every page but the first two, the schema's and the first table's.
    for (qsizetype i = 2 * 4096; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(0xA5 ^ (i * 7));
    write(path, bytes);

    HistoryStore store(path);
    int reopened = 0;
    QObject::connect(&store, &HistoryStore::reopened, [&reopened] { ++reopened; });
    // Reading meets the damaged pages. The store then gives the file up on its event loop, hence
    // the wait for reopened.
    store.listedEntries();
    EXPECT_TRUE(processEventsUntil([&] { return reopened == 1; }));
    EXPECT_FALSE(store.isOpen());
    EXPECT_EQ(store.problem(), HistoryProblem::damaged);
    EXPECT_EQ(fileBytes(path), bytes);
    EXPECT_TRUE(store.canSetAside());
}

// The history never follows a link, never writes through one, and never creates what a link
// points at; setting it aside moves the link, never its target.
TEST_F(HistoryStoreTest, symbolicLinks_areRefusedAndTheirTargetsLeftAlone)
{
    struct Case
    {
        const char *what;
        QString link;   // made a link to `target`
        QString target; // another program's database, or nothing
        bool targetExists;
    };
    const QString other = dir.filePath(QStringLiteral("other"));
    // The four links are: the history file pointing at another database, the history file pointing
    // at nothing, the folder, and the -wal companion.
    const Case cases[] = {
        {"file to another database", path, other + QStringLiteral("/accounts.db"), true},
        {"dangling file", path, other + QStringLiteral("/nothing.db"), false},
        {"folder", folder, other, true},
        {"journal", path + QStringLiteral("-wal"), other + QStringLiteral("/accounts.db"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(dir.filePath(QStringLiteral("data"))).removeRecursively();
        QDir(other).removeRecursively();
        QDir().mkpath(other);
        QDir().mkpath(QFileInfo(c.link).absolutePath());
        const QString victim = other + QStringLiteral("/accounts.db");
        // The other database is made 0644, so any change of mode or bytes made through the link
        // would show.
        ASSERT_EQ(onFile(victim, {"CREATE TABLE accounts (name TEXT)",
                                  "INSERT INTO accounts VALUES ('bank')"}),
                  "");
        QFile::setPermissions(victim, ownerOnly | QFile::ReadGroup | QFile::ReadOther);
        const QByteArray victimBytes = fileBytes(victim);
        // For the journal case a real history must exist first, so that the link is the only odd
        // part.
        if (c.link.endsWith(QStringLiteral("-wal")))
            HistoryStore(path).add(testing::seriesEntry(1));
        ASSERT_TRUE(QFile::link(c.target, c.link));

        HistoryStore store(path);
        const std::shared_ptr<HistoryWrite> write = store.addLater(testing::seriesEntry(2));
        EXPECT_TRUE(processEventsUntil([&] { return write->isFinished(); }));
        EXPECT_FALSE(write->succeeded());
        EXPECT_EQ(write->problem(), HistoryProblem::symbolicLink) << write->error();
        EXPECT_EQ(fileBytes(victim), victimBytes);
        EXPECT_EQ(QFileInfo(victim).permissions() & visibleTo,
                  ownerOnly | QFile::ReadGroup | QFile::ReadOther);
        // Only accounts.db is in the other folder, so the dangling target nothing.db was not
        // created.
        EXPECT_EQ(QDir(other).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("accounts.db")});
        // When the file or its folder is the link, the store does not open it and offers setAside.
        if (c.link == path || c.link == folder) {
            EXPECT_FALSE(store.isOpen());
            EXPECT_EQ(store.problem(), HistoryProblem::symbolicLink);
            ASSERT_TRUE(store.canSetAside());
            const QString aside = store.setAside();
            ASSERT_FALSE(aside.isEmpty());
            // setAside moves the link itself: the name set aside is still a link to the same
            // target.
            EXPECT_EQ(QFileInfo(aside).symLinkTarget(), c.target);
            EXPECT_TRUE(store.isWritable()) << store.errorText().toStdString();
            EXPECT_NE(store.add(testing::seriesEntry(3)), 0);
            EXPECT_EQ(fileBytes(victim), victimBytes);
        }
    }
}

// A history that cannot be written is read: its entries are listed, from any schema version,
// and an entry to keep fails with the reason, the file unchanged.
TEST_F(HistoryStoreTest, historyThatCannotBeWritten_isReadOnly)
{
    struct Case
    {
        const char *what;
        std::initializer_list<const char *> schema; // empty: written by this build
        bool folderLocked;
        qsizetype entries;
    };
    // Files written by this build hold three entries; those built from the older schemas hold one.
    const Case cases[] = {
        {"read-only file", {}, false, 3},
        {"unwritable folder", {}, true, 3},
        {"read-only file of the first version", firstSchema, false, 1},
        {"second version in an unwritable folder", secondSchema, true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A previous case may have left the folder at 0500, and removeRecursively needs write
        // access to it.
        QFile::setPermissions(folder, ownerOnly | QFile::ExeOwner);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        if (c.schema.size() != 0) {
            ASSERT_EQ(onFile(path, c.schema), "");
        } else {
            HistoryStore writable(path);
            for (int n = 1; n <= 3; ++n)
                writable.add(testing::seriesEntry(n));
        }
        // Either the folder becomes 0500 or the file becomes 0400.
        const QFile::Permissions lock =
            c.folderLocked ? QFile::ReadOwner | QFile::ExeOwner : QFile::Permissions();
        if (c.folderLocked)
            QFile::setPermissions(folder, lock);
        else
            QFile::setPermissions(path, QFile::ReadOwner);
        const QByteArray bytes = fileBytes(path);

        {
            HistoryStore store(path);
            // The store still opens for reading but reports noPermission and offers no setAside.
            ASSERT_TRUE(store.isOpen()) << store.errorText().toStdString();
            EXPECT_FALSE(store.isWritable());
            EXPECT_EQ(store.problem(), HistoryProblem::noPermission);
            EXPECT_FALSE(store.canSetAside());
            const std::vector<ListedEntry> listed = store.listedEntries();
            ASSERT_EQ(static_cast<qsizetype>(listed.size()), c.entries);
            // An old-schema file is read as it is: its reply loads even though no migration could
            // be written.
            const std::optional<LookupEntry> entry = store.entry(listed.front().id);
            ASSERT_TRUE(entry);
            EXPECT_FALSE(entry->reply.isEmpty());
            EXPECT_EQ(store.addLater(testing::seriesEntry(9))->problem(),
                      HistoryProblem::noPermission);
        }
        // Nothing was written, including any migration, checkpoint or WAL file.
        EXPECT_EQ(fileBytes(path), bytes);
        // Restoring the modes lets the next case, and QTemporaryDir, remove the files.
        QFile::setPermissions(folder, ownerOnly | QFile::ExeOwner);
        QFile::setPermissions(path, ownerOnly);
    }
}

TEST_F(HistoryStoreTest, folderThatCannotBeMade_saysSo)
{
    QDir().mkpath(QFileInfo(folder).absolutePath());
    QFile::setPermissions(QFileInfo(folder).absolutePath(), QFile::ReadOwner | QFile::ExeOwner);
    HistoryStore store(path);
    EXPECT_FALSE(store.isOpen());
    EXPECT_EQ(store.problem(), HistoryProblem::noPermission);
    EXPECT_FALSE(store.canSetAside());
    EXPECT_EQ(store.addLater(testing::seriesEntry(1))->problem(), HistoryProblem::noPermission);
    QFile::setPermissions(QFileInfo(folder).absolutePath(), ownerOnly | QFile::ExeOwner);
}

// Writes happen on the writer's thread in the order they were asked for; they are told on the
// store's thread in that order, and the store waits for the last of them as it goes.
TEST_F(HistoryStoreTest, writesLater_areToldInOrderAndNoneIsLostAtTheEnd)
{
    // The HistoryWrite objects outlive the store, so their results can be checked after it ends.
    std::vector<std::shared_ptr<HistoryWrite>> writes;
    {
        HistoryStore store(path);
        std::vector<ListedEntry> told;
        QObject::connect(&store, &HistoryStore::added,
                         [&told](const ListedEntry &entry) { told.push_back(entry); });
        for (int n = 0; n < 20; ++n)
            writes.push_back(store.addLater(testing::seriesEntry(n)));
        // Told as the event loop turns.
        ASSERT_TRUE(processEventsUntil([&] { return told.size() == 20; }));
        for (int n = 0; n < 20; ++n) {
            // The added signals arrive in request order, each carrying its write's id.
            EXPECT_EQ(told[n].id, writes[n]->id());
            EXPECT_EQ(told[n].serial, testing::seriesEntry(n).serial);
        }
        // Given and dropped at once: the store's end waits for them.
        for (int n = 20; n < 40; ++n)
            writes.push_back(store.addLater(testing::seriesEntry(n, 64 << 10)));
    }
    for (const auto &write : writes)
        EXPECT_TRUE(write->succeeded());
    // All 40 entries are in the file once the store has ended.
    EXPECT_EQ(HistoryStore(path).entries().size(), 40u);
}

TEST_F(HistoryStoreTest, removeAndClear_dropOnlyWhatTheyNameAndLeaveNoTrace)
{
    HistoryStore store(path);
    std::vector<std::vector<qint64>> removed;
    int cleared = 0;
    QObject::connect(&store, &HistoryStore::removed,
                     [&removed](const std::vector<qint64> &ids) { removed.push_back(ids); });
    QObject::connect(&store, &HistoryStore::cleared, [&cleared] { ++cleared; });
    LookupEntry secret = testing::seriesEntry(1);
    secret.serial = QStringLiteral("SECRETSERIAL42");
    const qint64 a = store.add(secret);
    const qint64 b = store.add(testing::seriesEntry(2));
    const qint64 c = store.add(testing::seriesEntry(3));

    EXPECT_TRUE(store.remove(b));
    // Removing an id that is already gone returns false.
    EXPECT_FALSE(store.remove(b));
    const qint64 both[] = {a, b};
    EXPECT_FALSE(store.remove(both)); // b is gone: a stays too
    EXPECT_FALSE(store.entry(b));
    ASSERT_EQ(store.entries().size(), 2u);
    EXPECT_EQ(store.entries()[0].id, c);
    EXPECT_EQ(store.entries()[1].id, a);
    // Only the one successful remove was signalled; the failed calls emitted nothing.
    EXPECT_EQ(removed, std::vector<std::vector<qint64>>{{b}});

    EXPECT_TRUE(store.clear());
    EXPECT_TRUE(store.entries().empty());
    EXPECT_EQ(cleared, 1);
    // The serial must not remain in the main file or the WAL after clear.
    for (const char *file : {"", "-wal"})
        EXPECT_FALSE(fileBytes(path + QLatin1String(file)).contains("SECRETSERIAL42"))
            << "a cleared entry stays in history.sqlite3" << file;
}

// A reply of megabytes keeps the part around its record, cut between characters and marked as
// cut; a short one is kept whole.
TEST_F(HistoryStoreTest, longReply_keepsThePartAroundTheRecord)
{
    struct Case
    {
        const char *what;
        std::size_t before; // bytes of two-byte characters before the record
        std::size_t after;
    };
    // 4 << 20 is 4 MiB, 3 << 20 is 3 MiB and 1 << 20 is 1 MiB, so every case but the short one
    // exceeds replyKeptLimit.
    const Case cases[] = {
        {"short", 100, 100},
        {"record near the start", 1000, 4 << 20},
        {"record deep inside", 3 << 20, 1 << 20},
        {"record at the end", 4 << 20, 0},
    };
    const std::string record = "{\"FirstActivateTime\":\"2023-05-01\"}";
    HistoryStore store(path);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string reply;
        for (std::size_t i = 0; i < c.before / 2; ++i)
            reply += "\xC9\xEE"; // 深
        reply += record;
        for (std::size_t i = 0; i < c.after / 2; ++i)
            reply += "\xBA\xDA"; // 黑
        // Empty values are enough here; only the reply is under test.
        const LookupEntry made =
            lookupEntry("K", {}, reply, false, QDateTime::currentDateTimeUtc());
        const qint64 id = store.add(made);
        ASSERT_NE(id, 0);
        const std::optional<LookupEntry> kept = store.entry(id);
        ASSERT_TRUE(kept);
        const std::string bytes = kept->reply.toStdString();
        EXPECT_LE(bytes.size(), static_cast<std::size_t>(replyKeptLimit));
        EXPECT_NE(bytes.find(record), std::string::npos);
        // The kept bytes are an exact slice of the reply starting at replyKeptFrom; for a whole
        // reply that is 0.
        EXPECT_EQ(reply.substr(static_cast<std::size_t>(kept->replyKeptFrom), bytes.size()), bytes);
        if (reply.size() <= static_cast<std::size_t>(replyKeptLimit)) {
            EXPECT_FALSE(kept->replyCut());
            EXPECT_EQ(bytes, reply);
            continue;
        }
        EXPECT_TRUE(kept->replyCut());
        EXPECT_EQ(kept->replyWholeSize, static_cast<qint64>(reply.size()));
        // At most one byte below the limit is given up so that no character is split.
        EXPECT_GE(bytes.size(), static_cast<std::size_t>(replyKeptLimit) - 1);
        // Whole characters: the kept part starts and ends on a character's first byte.
        const std::size_t from = static_cast<std::size_t>(kept->replyKeptFrom);
        // Before the record, characters start at even offsets; after it, they start at even
        // distances from the record's end. For "record near the start", the record spans bytes
        // 1000 up to 1000 plus its length.
        EXPECT_TRUE(from < c.before ? from % 2 == 0 : (from - c.before - record.size()) % 2 == 0);
        const std::size_t end = from + bytes.size();
        EXPECT_TRUE(end <= c.before ? end % 2 == 0 : (end - c.before - record.size()) % 2 == 0);
    }
}

// The mapping depends on the errno as well: EFBIG and EDQUOT under a write error mean full, and
// CANTOPEN means noPermission with EACCES but symbolicLink with ELOOP.
TEST(HistoryProblemOf, tellsTheUserWhatTheFailureMeans)
{
    const struct
    {
        int code;
        int error;
        HistoryProblem problem;
    } cases[] = {
        {SQLITE_FULL, 0, HistoryProblem::diskFull},
        {SQLITE_IOERR_WRITE, EFBIG, HistoryProblem::diskFull}, // a file size limit
        {SQLITE_IOERR_WRITE, EDQUOT, HistoryProblem::diskFull},
        {SQLITE_IOERR_FSYNC, 0, HistoryProblem::diskError},
        {SQLITE_READONLY, 0, HistoryProblem::noPermission},
        {SQLITE_READONLY_DIRECTORY, 0, HistoryProblem::noPermission},
        {SQLITE_CANTOPEN, EACCES, HistoryProblem::noPermission},
        {SQLITE_CANTOPEN, ELOOP, HistoryProblem::symbolicLink},
        {SQLITE_CANTOPEN_SYMLINK, 0, HistoryProblem::symbolicLink},
        {SQLITE_NOTADB, 0, HistoryProblem::damaged},
        {SQLITE_CORRUPT_INDEX, 0, HistoryProblem::damaged},
        {SQLITE_BUSY, 0, HistoryProblem::busy},
        {SQLITE_OK, 0, HistoryProblem::none},
    };
    for (const auto &c : cases)
        EXPECT_EQ(historyProblem(c.code, c.error), c.problem) << c.code << " " << c.error;
}

TEST(SetAsideName, keepsTheSuffixAndTakesTheTime)
{
    // ".old-" and the time as yyyyMMdd-HHmmss go before the last suffix; an attempt number above 1
    // adds "-n"; a name without a suffix gets them at the end.
    const QDateTime time(QDate(2026, 3, 1), QTime(9, 5, 7));
    EXPECT_EQ(setAsideName(QStringLiteral("history.sqlite3"), time, 1),
              QStringLiteral("history.old-20260301-090507.sqlite3"));
    EXPECT_EQ(setAsideName(QStringLiteral("history.sqlite3"), time, 3),
              QStringLiteral("history.old-20260301-090507-3.sqlite3"));
    EXPECT_EQ(setAsideName(QStringLiteral("ftquery"), time, 1),
              QStringLiteral("ftquery.old-20260301-090507"));
}

TEST(MaskedKey, keepsAQuarterAtEachEndAtMostFour)
{
    // A quarter of the length is kept at each end, capped at 4: 3 keeps 0, 8 keeps 2, 16 keeps 4,
    // and 32 would keep 8 but keeps 4.
    const std::pair<const char *, const char *> cases[] = {
        {"", ""},
        {"abc", "***"},
        {"abcdefgh", "ab****gh"},
        {"0123456789ABCDEF", "0123********CDEF"},
        {"0123456789ABCDEFGHIJKLMNOPQRSTUV", "0123************************STUV"},
    };
    for (const auto &[key, masked] : cases)
        EXPECT_EQ(maskedKey(QString::fromUtf8(key)).toStdString(), masked) << key;
    // Lengths count UTF-16 units, so eight Chinese characters keep two at each end.
    EXPECT_EQ(maskedKey(u"密钥密钥密钥密钥"), QStringLiteral("密钥****密钥"));
}

TEST(MatchesFilter, looksAtModelSerialFaceTimeNumberAndKey)
{
    const LookupEntry entry = testing::seriesEntry(42);
    // The filter is trimmed and matched without regard to letter case; a blank filter matches
    // everything.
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
    for (const auto &[filter, matches] : cases) {
        EXPECT_EQ(matchesFilter(entry, QString::fromUtf8(filter)), matches) << filter;
        // A full entry and its listed form must give the same answer.
        EXPECT_EQ(matchesFilter(listedEntry(entry), QString::fromUtf8(filter)), matches) << filter;
    }
}

TEST(ActivationReport, joinsTheSixValuesUnderTheirLabels)
{
    // Each label is padded with leading spaces and followed by two spaces and its value, and every
    // line ends with two CRLFs; the last value has extra fixed bytes before its break.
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
