#include "app/key_choice.h"

#include "app/build_constants.h"
#include "app/widget_text.h"
#include "files/owner_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace ftq {
namespace {

constexpr char stateFileName[] = "\xD7\xB4\xCC\xAC.ini";               // 状态.ini
constexpr char keyFileName[] = "\xC5\xE4\xD6\xC3\xCE\xC4\xBC\xFE.ini"; // 配置文件.ini

QString pathOf(const QString &directory, const char *gbkName)
{
    return QDir(directory).filePath(toUiText(gbkName));
}

// A key is a few dozen bytes; the key box holds 32,767 characters at most. A file of gigabytes
// (or a device) in its place is read no further than this.
constexpr qint64 readLimit = 64 * 1024;

// The file taken as text: up to its first zero byte; a missing file reads as nothing.
std::string readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.read(readLimit);
    return std::string(bytes.constData(), qstrnlen(bytes.constData(), bytes.size()));
}

} // namespace

QString installedProgramDirectory()
{
    return QString::fromUtf8(installedBinDirectory);
}

QString keyChoiceDirectory(const QString &programDirectory, const QString &installedDirectory)
{
    const QFileInfo program(programDirectory);
    const QString canonical = program.canonicalFilePath();
    const bool installed =
        !canonical.isEmpty() && canonical == QFileInfo(installedDirectory).canonicalFilePath();
    if (!installed && program.isDir() && program.isWritable())
        return programDirectory;
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

KeyChoice readKeyChoice(const QString &directory)
{
    KeyChoice choice;
    choice.remember = readText(pathOf(directory, stateFileName)) == "1";
    if (choice.remember)
        choice.key = readText(pathOf(directory, keyFileName));
    return choice;
}

void writeKeyChoice(const QString &directory, const KeyChoice &choice)
{
    if (!makeOwnFolders(directory))
        return;
    replaceOwnerOnlyFile(pathOf(directory, stateFileName), choice.remember ? "1" : "2");
    if (choice.remember)
        replaceOwnerOnlyFile(pathOf(directory, keyFileName), choice.key);
}

} // namespace ftq
