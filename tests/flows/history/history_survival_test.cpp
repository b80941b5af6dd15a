// A writer killed in the middle of a write, or stopped by a full disk, leaves every entry it had
// finished readable and the file whole.
#include "flows/history/history_store.h"
#include "tests/flows/history/history_fixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <set>
#include <thread>
#include <vector>

namespace ftq {
namespace {

struct WriterRun
{
    std::set<int> done;
    std::set<int> failed;
    std::set<int> fullDisk; // failed, and said the disk was full
    int begun = -1;         // the last add started
    bool cutShort = false;  // killed with a write under way
};

// Runs the writer until `stopAfter` adds have begun (then kills it `killDelay` later) or until it
// ends by itself. Lines written before the kill count, even those read after it. Started with
// posix_spawn: QProcess starts its children in a way that leaves ThreadSanitizer, in this
// process, blind to the locks of threads started afterwards.
WriterRun runWriter(const QStringList &arguments, int stopAfter,
                    std::chrono::milliseconds killDelay = {})
{
    WriterRun run;
    std::vector<QByteArray> words{QByteArrayLiteral(HISTORY_WRITER)};
    for (const QString &argument : arguments)
        words.push_back(QFile::encodeName(argument));
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    int out[2];
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    pid_t writer = 0;
    const int spawned = posix_spawn(&writer, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    EXPECT_EQ(spawned, 0);
    FILE *lines = fdopen(out[0], "r");
    int begun = 0;
    bool killed = false;
    char line[256];
    while (spawned == 0 && std::fgets(line, sizeof line, lines)) {
        const QList<QByteArray> parts = QByteArray(line).trimmed().split(' ');
        if (parts.size() < 2)
            continue;
        const int n = parts[1].toInt();
        if (parts[0] == "begin") {
            run.begun = n;
            if (++begun == stopAfter && !killed) {
                std::this_thread::sleep_for(killDelay);
                ::kill(writer, SIGKILL);
                killed = true;
            }
        } else if (parts[0] == "done") {
            run.done.insert(n);
        } else if (parts[0] == "failed") {
            run.failed.insert(n);
            if (parts.value(2) == "full")
                run.fullDisk.insert(n);
        }
    }
    std::fclose(lines);
    int status = 0;
    if (spawned == 0)
        ::waitpid(writer, &status, 0);
    run.cutShort = killed && run.begun >= 0 && !run.done.count(run.begun);
    if (!killed) {
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    return run;
}

std::string integrityCheck(const QString &path)
{
    return testing::onFile(path, {"PRAGMA integrity_check"});
}

int seriesNumber(const LookupEntry &entry)
{
    return static_cast<int>(entry.time.toSecsSinceEpoch() -
                            testing::seriesEntry(0).time.toSecsSinceEpoch());
}

std::set<int> seriesNumbers(const QString &path)
{
    std::set<int> numbers;
    for (const LookupEntry &entry : HistoryStore(path).entries())
        numbers.insert(seriesNumber(entry));
    return numbers;
}

// Every finished entry is there with its values and reply; an unfinished one is either whole
// or absent.
void expectEntriesKept(const QString &path, const std::set<int> &done, int unfinished,
                       qsizetype replySize)
{
    EXPECT_EQ(integrityCheck(path), "ok");
    HistoryStore store(path);
    ASSERT_TRUE(store.isOpen()) << store.errorText().toStdString();
    std::set<int> found;
    for (const LookupEntry &listed : store.entries()) {
        const int n = seriesNumber(listed);
        found.insert(n);
        LookupEntry expected = testing::seriesEntry(n, replySize);
        const std::optional<LookupEntry> stored = store.entry(listed.id);
        ASSERT_TRUE(stored);
        expected.id = listed.id;
        EXPECT_TRUE(*stored == expected) << "entry " << n;
    }
    for (const int n : done)
        EXPECT_TRUE(found.count(n)) << "entry " << n << " lost";
    for (const int n : found)
        EXPECT_TRUE(done.count(n) || n == unfinished) << "entry " << n << " never written";
}

class HistorySurvival : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { testing::ensureApplication(); }

    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("history.sqlite3"));
};

TEST_F(HistorySurvival, killedInTheMiddleOfWrites_keepsEveryFinishedEntry)
{
    // Large entries, so that a kill soon after an add begins finds it under way (the reply is
    // kept whole when written straight to the store).
    const QString size = QString::number(4 << 20);
    std::set<int> kept;
    int next = 0;
    int cutShort = 0;
    // Several kills, each at another point of an add (one takes some 70 ms here), each writer
    // carrying on the same file.
    const std::pair<int, int> kills[] = {{1, 2}, {3, 10}, {7, 25}, {12, 45}};
    for (const auto &[stopAfter, delay] : kills) {
        const WriterRun run = runWriter({QStringLiteral("loop"), path, QString::number(next), size},
                                        stopAfter, std::chrono::milliseconds(delay));
        cutShort += run.cutShort;
        std::set<int> done = kept;
        done.insert(run.done.begin(), run.done.end());
        expectEntriesKept(path, done, run.begun, 4 << 20);
        kept = seriesNumbers(path);
        next = run.begun + 1;
    }
    EXPECT_GE(kept.size(), 19u);
    EXPECT_GT(cutShort, 0) << "no kill landed inside a write";
}

TEST_F(HistorySurvival, fullDisk_failsTheWriteAndKeepsEveryEarlierEntry)
{
    // Entries that fit before the cap...
    const QString size = QString::number(64 << 10);
    const WriterRun before =
        runWriter({QStringLiteral("loop"), path, QStringLiteral("0"), size}, 4);
    // ...then a writer whose files may grow by about five more.
    const WriterRun run = runWriter(
        {QStringLiteral("fill"), path, QStringLiteral("100"), size, QString::number(5 << 16)}, 0);
    ASSERT_EQ(run.failed.size(), 1u) << "the full disk went unnoticed";
    EXPECT_EQ(run.fullDisk, run.failed) << "not told as a full disk";
    EXPECT_FALSE(run.done.empty());
    EXPECT_FALSE(run.done.count(*run.failed.begin()));

    std::set<int> done = before.done;
    done.insert(run.done.begin(), run.done.end());
    expectEntriesKept(path, done, before.begun, 64 << 10);

    // With room again the same file takes new entries.
    HistoryStore store(path);
    EXPECT_NE(store.add(testing::seriesEntry(200)), 0);
}

} // namespace
} // namespace ftq
