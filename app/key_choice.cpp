#include "app/key_choice.h"

#include "app/build_constants.h"
#include "app/widget_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace ftq {
namespace {

constexpr char stateFileName[] = "\xD7\xB4\xCC\xAC.ini";               // 状态.ini
constexpr char keyFileName[] = "\xC5\xE4\xD6\xC3\xCE\xC4\xBC\xFE.ini"; // 配置文件.ini

QString pathOf(const QString &directory, const char *gbkName)
{
    return QDir(directory).filePath(toUiText(gbkName));
}

// The whole file taken as text: up to its first zero byte; a missing file reads as nothing.
std::string readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), qstrnlen(bytes.constData(), bytes.size()));
}

constexpr QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions ownerFolder = ownerOnly | QFile::ExeOwner;

void writeWhole(const QString &path, std::string_view bytes)
{
    QSaveFile file(path);
    // The replacement gets its mode before it holds a byte, so the key is never readable by
    // others, also when an older copy of the file was.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(ownerOnly))
        return;
    // QSaveFile::commit() overlooks an error of its final flush, so flush here and look.
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size()) ||
        !file.flush()) {
        file.cancelWriting();
        return;
    }
    file.commit();
}

// Creates the missing folders of `path`, each created with the owner's rights alone (no moment
// with wider ones); folders that exist already are left as they are.
void makeOwnFolders(const QString &path)
{
    const QString absolute = QDir::cleanPath(QDir(path).absolutePath());
    QStringList missing;
    for (QString at = absolute; !QFileInfo::exists(at); at = QFileInfo(at).path()) {
        missing.prepend(at);
        if (QFileInfo(at).path() == at)
            break;
    }
    for (const QString &folder : std::as_const(missing))
        if (!QDir().mkdir(folder, ownerFolder))
            return;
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
    makeOwnFolders(directory);
    writeWhole(pathOf(directory, stateFileName), choice.remember ? "1" : "2");
    if (choice.remember)
        writeWhole(pathOf(directory, keyFileName), choice.key);
}

} // namespace ftq
