/*
 * Keeps the chosen skin's number as text in one file under a given folder and reads it back,
 * falling back to the default skin whenever the file is absent, unreadable or holds no valid
 * number. chooseSkin applies the skin before writing, so a failed write still changes the look for
 * this run but not for the next start.
 */
#include "skin/skin_choice.h"

#include "files/owner_file.h"
#include "skin/skin.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace ftq {
namespace {

QString choicePath(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("皮肤.ini"));
}

} // namespace

QString skinChoiceFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

int readSkinChoice(const QString &folder)
{
    QFile file(choicePath(folder));
    if (!file.open(QIODevice::ReadOnly))
        return defaultSkin;
    // A skin's number is two digits; a file much longer than that holds none.
    const QByteArray text = file.read(16).trimmed();
    bool isNumber = false;
    // After trimming, anything beside the digits makes toInt fail: "7x" gives the default, as do 0
    // and 34.
    const int number = text.toInt(&isNumber);
    return isNumber && number >= 1 && number <= skinCount ? number : defaultSkin;
}

bool writeSkinChoice(int number, const QString &folder)
{
    return makeOwnFolders(folder) &&
           replaceOwnerOnlyFile(choicePath(folder), QByteArray::number(number));
}

void chooseSkin(int number, const QString &folder)
{
    applySkin(number);
    writeSkinChoice(number, folder);
}

} // namespace ftq
