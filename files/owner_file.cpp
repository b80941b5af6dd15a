#include "files/owner_file.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

namespace ftq {

bool makeOwnFolders(const QString &path)
{
    const QString absolute = QDir::cleanPath(QDir(path).absolutePath());
    QStringList missing;
    for (QString at = absolute; !QFileInfo::exists(at); at = QFileInfo(at).path()) {
        missing.prepend(at);
        if (QFileInfo(at).path() == at)
            break;
    }
    for (const QString &folder : std::as_const(missing))
        if (!QDir().mkdir(folder, ownerOnlyFolder))
            return false;
    return true;
}

bool replaceOwnerOnlyFile(const QString &path, const std::function<bool(QFile &file)> &write)
{
    const QFileInfo target(path);
    // A hidden name in the same folder, so the rename stays on one file system. QTemporaryFile
    // creates it exclusively, with mode 0600.
    QTemporaryFile temporary(target.absoluteDir().filePath(QLatin1Char('.') + target.fileName() +
                                                           QStringLiteral(".XXXXXX")));
    constexpr QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    if (!temporary.open() || (temporary.permissions() & others) || !write(temporary) ||
        !temporary.flush() || ::fsync(temporary.handle()) != 0)
        return false;
    if (std::rename(QFile::encodeName(temporary.fileName()).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        return false;
    // The name is gone; a file someone makes under it now is not ours to remove.
    temporary.setAutoRemove(false);
    return true;
}

bool replaceOwnerOnlyFile(const QString &path, QByteArrayView bytes)
{
    return replaceOwnerOnlyFile(path, [bytes](QFile &file) {
        return file.write(bytes.data(), bytes.size()) == bytes.size();
    });
}

} // namespace ftq
