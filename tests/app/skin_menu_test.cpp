// The skin a user chooses from the main window's menu: every skin offered with its name and
// colours, the choice put on every open window at once and worn again at the next start.
#include "app/main_window.h"
#include "app/notice_box.h"
#include "app/open_address.h"
#include "app/widget_text.h"
#include "app/window_loader.h"
#include "flows/bind_window.h"
#include "flows/history/history_store.h"
#include "flows/history/history_window.h"
#include "flows/update_window.h"
#include "skin/skin.h"
#include "skin/skin_choice.h"
#include "ui_main_window.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <sys/stat.h>

namespace {

// The 皮肤 menu in the menu that a right-click at `at` in `widget` opens; null when none. The
// opened menu is closed again, whether it blocks (a label's) or not (the window's).
QMenu *skinMenuAt(QWidget &widget, QPoint at)
{
    QPointer<QMenu> skins;
    bool looked = false;
    QTimer::singleShot(0, qApp, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            for (QAction *action : menu->actions())
                if (action->menu() && action->text() == QStringLiteral("皮肤"))
                    skins = action->menu();
            menu->close();
        }
        looked = true;
    });
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, widget.mapToGlobal(at));
    QApplication::sendEvent(&widget, &click);
    if (!QTest::qWaitFor([&] { return looked; }))
        return nullptr;
    return skins;
}

QList<QAction *> skinActions(QMenu &skins)
{
    // Shown, as the user sees it: the check is brought up to date then.
    skins.popup(QPoint(0, 0));
    QList<QAction *> actions = skins.actions();
    skins.close();
    return actions;
}

// The colour of the window's own background, at its top left corner or, for the update window
// whose log covers the rest, at its bottom right.
QColor backgroundOf(QWidget &window)
{
    const QImage picture = window.grab().toImage();
    return qobject_cast<ftq::UpdateWindow *>(&window)
               ? picture.pixelColor(picture.width() - 1, picture.height() - 1)
               : picture.pixelColor(1, 1);
}

} // namespace

class SkinMenuTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;
    QTemporaryDir m_keys;
    QTemporaryDir m_history;

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        ftq::setAddressOpener([](const std::string &) {});
        ftq::setNoticeAnswerer([](const ftq::NoticeRequest &) { return 1; });
    }

    void cleanup()
    {
        QFile::remove(QDir(ftq::skinChoiceFolder()).filePath(QStringLiteral("皮肤.ini")));
        ftq::applySkin(14);
    }

    // Both the window's menu and the report area's offer every skin, by number and name with a
    // swatch of its colours, the skin on now checked.
    void menu_offersEverySkinTheCurrentOneChecked()
    {
        ftq::applySkin(14);
        ftq::MainWindow window(m_keys.path());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (QWidget *where :
             {static_cast<QWidget *>(&window), static_cast<QWidget *>(window.form().透明标签1)}) {
            QMenu *skins = skinMenuAt(*where, QPoint(5, 5));
            QVERIFY2(skins, qPrintable(where->objectName()));
            const QList<QAction *> actions = skinActions(*skins);
            QCOMPARE(actions.size(), ftq::skinCount);
            for (const ftq::SkinEntry &skin : ftq::skinTable()) {
                QAction *action = actions[skin.number - 1];
                QCOMPARE(action->text(),
                         QString::number(skin.number) + u' ' + ftq::toUiText(skin.displayName));
                QVERIFY(!action->icon().isNull());
                QCOMPARE(action->icon().pixmap(16).toImage().pixelColor(8, 4),
                         ftq::skinPalette(skin.number).color(QPalette::Window));
                QCOMPARE(action->isChecked(), skin.number == 14);
            }
        }
    }

    // A skin chosen in the menu paints every open window at once, the notices too, and is kept
    // in the user's configuration folder, readable by its owner only.
    void choosing_paintsEveryOpenWindowAtOnceAndIsKept()
    {
        ftq::applySkin(14);
        ftq::MainWindow main(m_keys.path());
        ftq::BindWindow bind;
        ftq::UpdateWindow update({});
        ftq::HistoryStore store(QDir(m_history.path()).filePath(QStringLiteral("h.sqlite3")));
        ftq::HistoryWindow history(store);
        const auto notice = ftq::makeNoticeBox({"m", 0x40, "t", nullptr});
        const QList<QWidget *> windows{&main, &bind, &update, &history, notice.get()};
        for (QWidget *window : windows) {
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
        }

        for (const int chosen : {4, 32, 14}) {
            QMenu *skins = skinMenuAt(main, QPoint(5, 5));
            QVERIFY(skins);
            skinActions(*skins)[chosen - 1]->trigger();
            const QColor expected = ftq::skinPalette(chosen).color(QPalette::Window);
            for (QWidget *window : windows)
                QVERIFY2(backgroundOf(*window) == expected, window->metaObject()->className());
            QCOMPARE(ftq::currentSkin(), chosen);
            QCOMPARE(ftq::readSkinChoice(), chosen);
            QCOMPARE(skinActions(*skinMenuAt(main, QPoint(5, 5)))[chosen - 1]->isChecked(), true);
        }
        struct stat status
        {
        };
        QCOMPARE(::stat(QFile::encodeName(
                            QDir(ftq::skinChoiceFolder()).filePath(QStringLiteral("皮肤.ini")))
                            .constData(),
                        &status),
                 0);
        QCOMPARE(status.st_mode & 0777, 0600u);
    }

    // The next start wears the kept skin; nothing kept, or a bad file, gives skin 14.
    void start_wearsTheKeptSkin_data()
    {
        QTest::addColumn<QByteArray>("kept"); // "<none>": no file
        QTest::addColumn<int>("worn");
        QTest::newRow("nothing kept") << QByteArray("<none>") << 14;
        QTest::newRow("22 kept") << QByteArray("22") << 22;
        QTest::newRow("a bad file") << QByteArray("skin 22") << 14;
    }

    void start_wearsTheKeptSkin()
    {
        QFETCH(QByteArray, kept);
        QFETCH(int, worn);
        ftq::applySkin(0);
        if (kept != "<none>") {
            QVERIFY(QDir().mkpath(ftq::skinChoiceFolder()));
            QFile file(QDir(ftq::skinChoiceFolder()).filePath(QStringLiteral("皮肤.ini")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(kept);
        }
        ftq::programWindows().define(
            ftq::updateWindowId, [] { return new QWidget; },
            [](QWidget *update) { QTimer::singleShot(0, update, [update] { update->close(); }); });
        ftq::MainWindow window(m_keys.path());
        window.onMainWindowCreated();
        QCOMPARE(ftq::currentSkin(), worn);
        QCOMPARE(qApp->styleSheet(), ftq::skinStyleSheet(worn));
    }
};

QTEST_MAIN(SkinMenuTest)
#include "skin_menu_test.moc"
