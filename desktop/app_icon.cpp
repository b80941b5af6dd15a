/*
 * Gathers each PNG file in the :/icons resource folder into one icon, so the icon holds every file
 * found there.
 */
#include "desktop/app_icon.h"

#include <QDir>

namespace ftq {

QIcon appIcon()
{
    QIcon icon;
    const QDir sizes(QStringLiteral(":/icons"));
    for (const QString &file : sizes.entryList({QStringLiteral("*.png")}, QDir::Files))
        icon.addFile(sizes.filePath(file));
    return icon;
}

} // namespace ftq
