/*
 * Gives the running application its names and window icon, once at start.
 */
#include "app/app_identity.h"

#include "app/build_constants.h"
#include "desktop/app_icon.h"

#include <QGuiApplication>

namespace ftq {

void applyAppIdentity()
{
    // These two names also name the per-user folders QStandardPaths returns, such as
    // AppConfigLocation.
    QCoreApplication::setOrganizationName(QStringLiteral("Kiv"));
    QCoreApplication::setApplicationName(QStringLiteral("ftquery"));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(appId));
    QGuiApplication::setWindowIcon(appIcon());
}

} // namespace ftq
