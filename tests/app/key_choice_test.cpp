/*
 * Checks how the remember-key choice is kept on disk: readKeyChoice and writeKeyChoice work on a
 * state file and a key file in one folder, and keyChoiceDirectory picks that folder. Each test
 * works in a temporary folder of its own, setting files up with put or writeKeyChoice and reading
 * them back with contentOf or readKeyChoice. FileSizeLimit lets the process write only a few
 * bytes, so a write fails half-way. QStandardPaths test mode, switched on first, keeps the
 * configuration-folder cases away from the user's real settings.
 */
#include "app/key_choice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using ftq::KeyChoice;

namespace {

// The names the program reads and writes; tests write these files directly to set up a state.
const QString stateFile = QStringLiteral("状态.ini");
const QString keyFile = QStringLiteral("配置文件.ini");

// A QVERIFY failure here returns only from put and is recorded for the running test; the file
// closes when file leaves scope.
void put(const QString &dir, const QString &name, const QByteArray &bytes)
{
    QFile file(QDir(dir).filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray contentOf(const QString &dir, const QString &name)
{
    QFile file(QDir(dir).filePath(name));
    // The "<missing>" marker makes an absent file compare unequal to an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Limits the size of files this process may write, like a disk that fills up.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // The current limits are saved so the destructor can put them back.
        getrlimit(RLIMIT_FSIZE, &m_saved);
        // Ignored, because by default SIGXFSZ ends the process when the limit is passed; ignored,
        // the write just fails.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = m_saved;
        // Only the soft limit is lowered, so raising it back to the saved value needs no
        // privilege.
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_saved); }

private:
    rlimit m_saved{};
};

} // namespace

class KeyChoiceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // writableLocation then points at a test folder instead of the user's real configuration.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void read_data()
    {
        QTest::addColumn<QByteArray>("state");
        QTest::addColumn<QByteArray>("key"); // "<none>": no key file
        QTest::addColumn<bool>("remembered");
        QTest::addColumn<QByteArray>("restoredKey");

        QTest::newRow("remembered")
            << QByteArray("1") << QByteArray("ABC-123") << true << QByteArray("ABC-123");
        QTest::newRow("blanks kept")
            << QByteArray("1") << QByteArray("  k e y \t ") << true << QByteArray("  k e y \t ");
        QTest::newRow("936 key") << QByteArray("1") << QByteArray("\xBC\xFC\xC3\xDC") << true
                                 << QByteArray("\xBC\xFC\xC3\xDC");
        // Reading stops at the first zero byte: "AB\0CD" gives "AB".
        QTest::newRow("key cut at zero byte")
            << QByteArray("1") << QByteArray("AB\0CD", 5) << true << QByteArray("AB");
        // The state must be exactly "1": "1\n" is not remembered, yet "1\0x" is, because the zero
        // byte ends the state too.
        QTest::newRow("state 1 with line break")
            << QByteArray("1\n") << QByteArray("ABC") << false << QByteArray();
        QTest::newRow("state 2") << QByteArray("2") << QByteArray("ABC") << false << QByteArray();
        QTest::newRow("state empty") << QByteArray() << QByteArray("ABC") << false << QByteArray();
        QTest::newRow("state 1 then zero byte")
            << QByteArray("1\0x", 3) << QByteArray("ABC") << true << QByteArray("ABC");
        // 1 << 20 is 1048576 bytes of K; only the first 65536 are read.
        QTest::newRow("key file of a megabyte read no further than 64 KB")
            << QByteArray("1") << QByteArray(1 << 20, 'K') << true << QByteArray(64 * 1024, 'K');
        // State "1" with no key file still counts as remembered, with an empty key.
        QTest::newRow("key file missing")
            << QByteArray("1") << QByteArray("<none>") << true << QByteArray();
        QTest::newRow("no files") << QByteArray("<none>") << QByteArray("<none>") << false
                                  << QByteArray();
    }

    void read()
    {
        QFETCH(QByteArray, state);
        QFETCH(QByteArray, key);
        QFETCH(bool, remembered);
        QFETCH(QByteArray, restoredKey);
        const QTemporaryDir dir;
        if (state != "<none>")
            put(dir.path(), stateFile, state);
        if (key != "<none>")
            put(dir.path(), keyFile, key);

        const KeyChoice choice = ftq::readKeyChoice(dir.path());
        QCOMPARE(choice.remember, remembered);
        QCOMPARE(QByteArray::fromStdString(choice.key), restoredKey);
    }

    void write_remembered_writesBothFilesExactly()
    {
        const QTemporaryDir dir;
        // The key is written byte for byte, with its blanks and non-ASCII bytes and no line break.
        ftq::writeKeyChoice(dir.path(), {true, " key\xB0\xA1 "});
        QCOMPARE(contentOf(dir.path(), stateFile), QByteArray("1"));
        QCOMPARE(contentOf(dir.path(), keyFile), QByteArray(" key\xB0\xA1 "));

        // An empty key leaves an empty key file and still counts as remembered.
        ftq::writeKeyChoice(dir.path(), {true, ""});
        QCOMPARE(contentOf(dir.path(), keyFile), QByteArray());
        QCOMPARE(ftq::readKeyChoice(dir.path()).remember, true);
    }

    void write_forgotten_keepsOldKeyOnDisk()
    {
        const QTemporaryDir dir;
        ftq::writeKeyChoice(dir.path(), {true, "OLD"});
        // Forgetting writes state "2" and leaves the key file alone; reading then gives an empty
        // key because the state is not "1".
        ftq::writeKeyChoice(dir.path(), {false, "NEW"});
        QCOMPARE(contentOf(dir.path(), stateFile), QByteArray("2"));
        QCOMPARE(contentOf(dir.path(), keyFile), QByteArray("OLD"));
        const KeyChoice choice = ftq::readKeyChoice(dir.path());
        QVERIFY(!choice.remember);
        QVERIFY(choice.key.empty());
    }

    // A write that fails half-way (here: the disk "fills up" after 4 bytes) leaves the good
    // key that stood there, never a truncated one.
    void write_failing_keepsPreviousKeyWhole()
    {
        const QTemporaryDir dir;
        ftq::writeKeyChoice(dir.path(), {true, "GOOD"});
        {
            // The block ends the limit before the files are read back for the checks.
            const FileSizeLimit limit(4);
            ftq::writeKeyChoice(dir.path(), {true, "A-MUCH-LONGER-KEY"});
        }
        QCOMPARE(contentOf(dir.path(), keyFile), QByteArray("GOOD"));
        // Exactly the state and key files remain, so the failed write leaves no other file behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

    // The key is a paid credential: new and rewritten files are the owner's alone, folders the
    // program makes for them too, and a file left readable by an older version still reads.
    void write_filesOwnerOnly_createdFoldersOwnerOnly()
    {
        const QTemporaryDir dir;
        const QFile::Permissions ownerRw = QFile::ReadOwner | QFile::WriteOwner;
        const QFile::Permissions ownerRwx = ownerRw | QFile::ExeOwner;
        // The User bits show the current user's own access and repeat the owner bits for the
        // owner, so they are masked off to leave owner, group and other.
        const auto mode = [](const QString &path) {
            return QFileInfo(path).permissions() &
                   ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
        };
        // The folder is opened to group and others so the test can see that an existing folder
        // keeps its mode.
        QFile::setPermissions(dir.path(), ownerRwx | QFile::ReadGroup | QFile::ExeGroup |
                                              QFile::ReadOther | QFile::ExeOther);

        // An older copy left the files readable by everyone.
        put(dir.path(), stateFile, "1");
        put(dir.path(), keyFile, "OLD");
        for (const QString &name : {stateFile, keyFile})
            QVERIFY(QFile::setPermissions(QDir(dir.path()).filePath(name),
                                          ownerRw | QFile::ReadGroup | QFile::ReadOther));
        // A file left readable by everyone still reads.
        QCOMPARE(ftq::readKeyChoice(dir.path()).key, std::string("OLD"));

        ftq::writeKeyChoice(dir.path(), {true, "NEW"});
        for (const QString &name : {stateFile, keyFile})
            QCOMPARE(mode(QDir(dir.path()).filePath(name)), ownerRw);
        // A folder that was there already keeps its mode.
        QCOMPARE(mode(dir.path()) & QFile::ReadOther, QFile::ReadOther);

        // Three folder levels are new here, and each one must be owner-only.
        const QString nested = QDir(dir.path()).filePath(QStringLiteral("made/for/keys"));
        ftq::writeKeyChoice(nested, {true, "KEY"});
        for (const QString &folder :
             {QDir(dir.path()).filePath(QStringLiteral("made")),
              QDir(dir.path()).filePath(QStringLiteral("made/for")), nested})
            QCOMPARE(mode(folder), ownerRwx);
        QCOMPARE(mode(QDir(nested).filePath(keyFile)), ownerRw);
        QCOMPARE(contentOf(nested, keyFile), QByteArray("KEY"));
    }

    void directory_writableProgramDirectory_isUsed()
    {
        const QTemporaryDir dir;
        QCOMPARE(ftq::keyChoiceDirectory(dir.path()), dir.path());
    }

    // An installed program's directory cannot be written; the choice then lives in the
    // user's configuration directory, and reading finds it there again.
    void directory_unwritableProgramDirectory_usesConfigDirectory()
    {
        const QTemporaryDir dir;
        put(dir.path(), QStringLiteral("plain-file"), "x");
        // Nothing can be made below a plain file, so this path cannot be written by any user, root
        // included.
        const QString unwritable = QDir(dir.path()).filePath(QStringLiteral("plain-file/bin"));

        const QString chosen = ftq::keyChoiceDirectory(unwritable);
        QCOMPARE(chosen, QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
        ftq::writeKeyChoice(chosen, {true, "KEY"});
        const KeyChoice choice = ftq::readKeyChoice(ftq::keyChoiceDirectory(unwritable));
        QVERIFY(choice.remember);
        QCOMPARE(choice.key, std::string("KEY"));
        // Removes the folder made in the test configuration location so later runs start without
        // it.
        QDir(chosen).removeRecursively();
    }

    // In its installed place the program never writes beside itself, even where it could (run
    // by root): the package manager owns that folder and would leave the files behind.
    void directory_installedProgram_usesConfigDirectoryEvenWhenWritable()
    {
        const QTemporaryDir dir;
        const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
        // The second argument is the installed program's folder; a program folder equal to it
        // gives the configuration folder.
        QCOMPARE(ftq::keyChoiceDirectory(dir.path(), dir.path()), config);
        // The same folder written as "<dir>/../<name>" still counts as the installed one, so the
        // paths are compared after cleaning.
        QCOMPARE(ftq::keyChoiceDirectory(
                     dir.path() + QStringLiteral("/../") + QDir(dir.path()).dirName(), dir.path()),
                 config);
        // With a different installed folder, a writable program folder is used as it is.
        QCOMPARE(ftq::keyChoiceDirectory(dir.path(), QStringLiteral("/nonexistent/bin")),
                 dir.path());
        // The installed folder comes back already cleaned and absolute, ready to compare.
        QCOMPARE(ftq::installedProgramDirectory(),
                 QDir::cleanPath(ftq::installedProgramDirectory()));
        QVERIFY(QDir::isAbsolutePath(ftq::installedProgramDirectory()));
    }
};

QTEST_GUILESS_MAIN(KeyChoiceTest)
#include "key_choice_test.moc"
