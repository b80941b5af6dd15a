/*
 * Tests `replaceOwnerOnlyFile` and `makeOwnFolders` against disk conditions from
 * file_conditions.h, such as a umask that hides nothing or a cap on file size. After each call the
 * tests read back contents, mode bits and the folder's listing. Every test uses a fresh
 * QTemporaryDir, so the listing shows exactly what the calls left behind. `replaceOwnerOnlyFile`
 * takes either a writer callback, which returns whether it succeeded, or a byte view, and returns
 * whether the name now holds the new bytes.
 */
#include "files/owner_file.h"
#include "tests/files/file_conditions.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ftq {
namespace {

using testing::FileSizeLimit;
using testing::modeOf;
using testing::PermissiveUmask;

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    // The "<missing>" marker makes an absent file differ from any expected content and shows in
    // the failure message.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void put(const QString &path, const QByteArray &bytes, QFile::Permissions permissions)
{
    QFile file(path);
    // ASSERT_* in a void helper returns from the helper only, not from the test.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    ASSERT_TRUE(file.setPermissions(permissions));
}

QStringList namesIn(const QString &folder)
{
    // Hidden and system entries are listed too, so a leftover temporary with a dot name would
    // show.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

// The file is the owner's from its first moment: while `write` runs, before a byte is in it,
// nobody else could have opened it; so is the file that takes the name.
TEST(OwnerOnlyFile, createdOwnerOnlyFromTheFirstMoment)
{
    // With umask 0, any mode narrower than 0666 comes from the code under test, not from the
    // umask.
    const PermissiveUmask umask;
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("导出.xlsx"));
    int modeWhileEmpty = -1;
    const bool replaced = replaceOwnerOnlyFile(path, [&](QFile &file) {
        // `file` is the temporary the writer fills, read before any byte is written.
        modeWhileEmpty = modeOf(file.fileName());
        EXPECT_EQ(QFileInfo(file.fileName()).absolutePath(), dir.path()) << "beside the target";
        EXPECT_EQ(file.size(), 0);
        // Success only if all 9 bytes were written.
        return file.write("new bytes") == 9;
    });
    ASSERT_TRUE(replaced);
    EXPECT_EQ(modeWhileEmpty, 0600);
    EXPECT_EQ(modeOf(path), 0600);
    EXPECT_EQ(contentOf(path), "new bytes");
    // Only the target's name is left: the temporary was put in its place, not left beside it.
    EXPECT_EQ(namesIn(dir.path()), QStringList{QStringLiteral("导出.xlsx")});
}

// What stood at the name is replaced, never written through: a file others could read becomes
// the owner's, and a link's target is left alone.
TEST(OwnerOnlyFile, replacesWhatStoodThere)
{
    const PermissiveUmask umask;
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.csv"));
    // Mode 0644: readable by group and others.
    put(path, "old", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    ASSERT_TRUE(replaceOwnerOnlyFile(path, QByteArrayView("replaced")));
    EXPECT_EQ(modeOf(path), 0600);
    EXPECT_EQ(contentOf(path), "replaced");

    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    put(elsewhere, "not mine to change", QFile::ReadOwner | QFile::WriteOwner);
    const QString link = dir.filePath(QStringLiteral("link.csv"));
    ASSERT_TRUE(QFile::link(elsewhere, link));
    ASSERT_TRUE(replaceOwnerOnlyFile(link, QByteArrayView("through no link")));
    // The link itself is replaced by a regular file.
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_EQ(contentOf(link), "through no link");
    EXPECT_EQ(contentOf(elsewhere), "not mine to change");
}

// Whatever fails, the old file is whole and no temporary is left behind.
TEST(OwnerOnlyFile, failureKeepsTheOldFileAndLeavesNothing)
{
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    put(path, "GOOD", QFile::ReadOwner | QFile::WriteOwner);

    // A writer that gives up fails the call even after writing "half".
    EXPECT_FALSE(replaceOwnerOnlyFile(path, [](QFile &file) {
        file.write("half");
        return false;
    })) << "the writer gave up";
    {
        // Writes past 4 bytes fail; the 18-byte text cannot fit. SIGXFSZ is ignored, so the write
        // fails instead of the signal ending the process. The old limit returns at the end of the
        // block.
        const FileSizeLimit limit(4);
        EXPECT_FALSE(replaceOwnerOnlyFile(path, QByteArrayView("A-MUCH-LONGER-TEXT")))
            << "the disk filled up";
    }
    EXPECT_EQ(contentOf(path), "GOOD");
    EXPECT_EQ(namesIn(dir.path()), QStringList{QStringLiteral("out.csv")});

    const QString folder = dir.filePath(QStringLiteral("a-folder"));
    ASSERT_TRUE(QDir().mkdir(folder));
    EXPECT_FALSE(replaceOwnerOnlyFile(folder, QByteArrayView("x"))) << "a folder stands there";
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_FALSE(
        replaceOwnerOnlyFile(dir.filePath(QStringLiteral("missing/out.csv")), QByteArrayView("x")))
        << "no such folder";
    EXPECT_EQ(namesIn(dir.path()),
              (QStringList{QStringLiteral("a-folder"), QStringLiteral("out.csv")}));
}

TEST(OwnerOnlyFolders, missingOnesMadeOwnerOnlyExistingOnesKept)
{
    const PermissiveUmask umask;
    const QTemporaryDir dir;
    // The parent gets mode 0705, so the test can tell whether an existing folder's mode is
    // changed.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                      QFile::ExeOwner | QFile::ReadOther |
                                                      QFile::ExeOther));
    EXPECT_TRUE(makeOwnFolders(dir.filePath(QStringLiteral("Kiv/ftquery"))));
    EXPECT_EQ(modeOf(dir.filePath(QStringLiteral("Kiv"))), 0700);
    EXPECT_EQ(modeOf(dir.filePath(QStringLiteral("Kiv/ftquery"))), 0700);
    // An existing folder keeps its own mode; only the folders made get 0700.
    EXPECT_EQ(modeOf(dir.path()), 0705);
    // A folder that already exists counts as success.
    EXPECT_TRUE(makeOwnFolders(dir.path()));

    put(dir.filePath(QStringLiteral("a-file")), "x", QFile::ReadOwner | QFile::WriteOwner);
    // A path that runs through a file cannot be made.
    EXPECT_FALSE(makeOwnFolders(dir.filePath(QStringLiteral("a-file/below"))));
}

} // namespace
} // namespace ftq
