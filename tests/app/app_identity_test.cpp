#include "app/app_identity.h"
#include "app/build_constants.h"

#include <QApplication>
#include <QIcon>
#include <QTest>
#include <QWidget>

// Desktops match the program's windows to its menu entry by these; a window without the icon
// shows a generic one in the task bar.
class AppIdentityTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void identity_matchesTheMenuEntryAndCarriesTheIcon()
    {
        ftq::applyAppIdentity();
        QCOMPARE(QGuiApplication::desktopFileName(), QString::fromLatin1(ftq::appId));
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("ftquery"));
        QVERIFY(!QCoreApplication::organizationName().isEmpty());

        QWidget window;
        const QList<QSize> sizes = window.windowIcon().availableSizes();
        for (const int size : {16, 32, 48, 256})
            QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
    }
};

QTEST_MAIN(AppIdentityTest)
#include "app_identity_test.moc"
