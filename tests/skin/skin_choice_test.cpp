/*
 * Checks that readSkinChoice turns a folder's choice file into a skin number and that
 * writeSkinChoice stores one. Any row whose content is not a bare number from 1 to 33, an optional
 * trailing line break aside, reads back as skin 14, and so does a missing file. writeSkinChoice
 * must create missing folders and the file with owner-only modes, and must fail when a path
 * component is an ordinary file. Each row works in its own temporary folder, so nothing carries
 * over between rows.
 */
#include "skin/skin.h"
#include "skin/skin_choice.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

const QString choiceFile = QStringLiteral("皮肤.ini");

// Returns the permission bits of a path, setuid, setgid and sticky included, or -1 when stat
// fails, so the result compares directly with octal modes such as 0700.
int modeOf(const QString &path)
{
    struct stat status
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &status) == 0
               ? static_cast<int>(status.st_mode & 07777)
               : -1;
}

} // namespace

class SkinChoiceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Nothing chosen, or a file that holds no skin's number: skin 14.
    void read_data()
    {
        QTest::addColumn<QByteArray>("content"); // "<none>": no file
        QTest::addColumn<int>("skin");
        QTest::newRow("no file") << QByteArray("<none>") << 14;
        QTest::newRow("4") << QByteArray("4") << 4;
        QTest::newRow("33") << QByteArray("33") << 33;
        QTest::newRow("1 with a line break") << QByteArray("1\n") << 1;
        QTest::newRow("empty") << QByteArray() << 14;
        QTest::newRow("0") << QByteArray("0") << 14;
        QTest::newRow("34") << QByteArray("34") << 14;
        QTest::newRow("negative") << QByteArray("-4") << 14;
        QTest::newRow("not a number") << QByteArray("Midnight") << 14;
        QTest::newRow("number and more") << QByteArray("4 Midnight") << 14;
        QTest::newRow("huge") << QByteArray("99999999999999999999") << 14;
        QTest::newRow("4 after many blanks") << QByteArray(4096, ' ') + "4" << 14;
        QTest::newRow("binary") << QByteArray("\x00\xFF\x04", 3) << 14;
    }

    void read()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, skin);
        const QTemporaryDir dir;
        if (content != "<none>") {
            QFile file(QDir(dir.path()).filePath(choiceFile));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        QCOMPARE(ftq::readSkinChoice(dir.path()), skin);
    }

    // The folder is made for its owner alone, the file is its owner's; a choice reads back.
    void write_keepsTheChoiceOwnerOnly()
    {
        const QTemporaryDir dir;
        const QString folder = QDir(dir.path()).filePath(QStringLiteral("Kiv/ftquery"));
        // Neither "Kiv" nor "ftquery" exists yet, so the write must create both levels, and the
        // checks below require each to end up 0700.
        QVERIFY(ftq::writeSkinChoice(7, folder));
        QCOMPARE(ftq::readSkinChoice(folder), 7);
        QCOMPARE(modeOf(folder), 0700);
        QCOMPARE(modeOf(QDir(dir.path()).filePath(QStringLiteral("Kiv"))), 0700);
        QCOMPARE(modeOf(QDir(folder).filePath(choiceFile)), 0600);
        // A second write over an existing file must succeed and replace the earlier choice.
        QVERIFY(ftq::writeSkinChoice(33, folder));
        QCOMPARE(ftq::readSkinChoice(folder), 33);

        QFile blocker(QDir(dir.path()).filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        // "file" is an ordinary file, so "file/below" cannot be made into a folder and the write
        // must report failure.
        QVERIFY(!ftq::writeSkinChoice(4, blocker.fileName() + QStringLiteral("/below")));
    }
};

QTEST_GUILESS_MAIN(SkinChoiceTest)
#include "skin_choice_test.moc"
