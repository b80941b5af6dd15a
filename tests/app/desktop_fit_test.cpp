// The windows on a real desktop: whatever font the desktop sets (9, 11 or 14 points) and at
// whatever scale factor the test runs under (ctest runs it at 1 and at 2), every text fits its
// control in every skin; and keyboard and screen-reader users can reach every control.
#include "window_checks.h"

#include "app/main_window.h"
#include "app/main_window_texts.h"
#include "app/notice_box.h"
#include "app/open_address.h"
#include "skin/skin.h"
#include "ui_main_window.h"

#include <QAccessible>
#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

const std::string title = "\xD3\xD1\xC7\xE9\xCC\xE1\xD0\xD1"; // 友情提醒

// The program's windows as the user meets them. Add a window here and every check covers it.
struct WindowKind
{
    const char *name;
    std::function<std::unique_ptr<QWidget>(const QString &keyDirectory)> make;
};

const WindowKind windowKinds[] = {
    {"main window", [](const QString &keys) { return std::make_unique<ftq::MainWindow>(keys); }},
    {"main window, query running",
     [](const QString &keys) {
         auto window = std::make_unique<ftq::MainWindow>(keys);
         Ui::MainWindow &form = window->form();
         form.透明标签1->hide();
         form.透明标签2->hide();
         form.图片框1->show();
         form.透明标签3->show();
         return window;
     }},
    {"help notice",
     [](const QString &) {
         return std::unique_ptr<QWidget>(ftq::makeNoticeBox(
             {ftq::mainWindowText::help, ftq::noticeStyle::information, title, nullptr}));
     }},
    {"yes/no question",
     [](const QString &) {
         return std::unique_ptr<QWidget>(
             ftq::makeNoticeBox({"\xCA\xC7\xB7\xF1\xBC\xCC\xD0\xF8\xA3\xBF", // 是否继续？
                                 ftq::noticeStyle::yesNo, title, nullptr}));
     }},
};

} // namespace

class DesktopFitTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_keys;

    std::unique_ptr<ftq::MainWindow> shownMainWindow()
    {
        auto window = std::make_unique<ftq::MainWindow>(m_keys.path());
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return nullptr;
        return window;
    }

private Q_SLOTS:
    // Pressing the buttons opens no browser and shows no box.
    void initTestCase()
    {
        ftq::setAddressOpener([](const std::string &) {});
        ftq::setNoticeAnswerer([](const ftq::NoticeRequest &) { return 1; });
    }
    void cleanupTestCase() { ftq::setNoticeAnswerer({}); }
    void cleanup() { ftq::applySkin(0); }

    void everyWindow_textsFitAtAnyDesktopFont_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("skin");
        for (int kind = 0; kind < int(std::size(windowKinds)); ++kind)
            for (const int points : {9, 11, 14})
                for (const ftq::SkinEntry &skin : ftq::skinTable())
                    QTest::addRow("%s, %dpt, skin %02d", windowKinds[kind].name, points,
                                  skin.number)
                        << kind << points << skin.number;
    }

    void everyWindow_textsFitAtAnyDesktopFont()
    {
        QFETCH(int, kind);
        QFETCH(int, points);
        QFETCH(int, skin);
        QFont desktopFont = QApplication::font();
        desktopFont.setPointSize(points);
        QApplication::setFont(desktopFont);
        ftq::applySkin(skin);

        const auto window = windowKinds[kind].make(m_keys.path());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const QStringList clipped = windowChecks::clippedTexts(*window);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(u'\n')));
    }

    void mainWindow_everyControlHasAName()
    {
        ftq::applySkin(14);
        const auto window = shownMainWindow();
        QVERIFY(window);
        const QStringList unnamed = windowChecks::unnamedControls(*window);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u", ")));

        // The key field is announced by its caption, and Alt+its mnemonic would reach it.
        Ui::MainWindow &form = window->form();
        QCOMPARE(form.标签1->buddy(), form.编辑框1);
        QCOMPARE(QAccessible::queryAccessibleInterface(form.编辑框1)->text(QAccessible::Name),
                 form.标签1->text());
    }

    void mainWindow_tabFollowsReadingOrder()
    {
        ftq::applySkin(14);
        const auto window = shownMainWindow();
        QVERIFY(window);
        const QList<QWidget *> reading = windowChecks::readingOrder(*window);
        QCOMPARE(windowChecks::namesOf(reading),
                 QStringLiteral("编辑框1, 按钮1, 按钮4, 选择框1, 按钮3, 按钮2, 按钮5, 透明标签1"));
        QCOMPARE(windowChecks::namesOf(windowChecks::tabOrder(*window)),
                 windowChecks::namesOf(reading));
    }

    void mainWindow_enterOnFocusedButtonPressesIt_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        for (const char *button : {"按钮1", "按钮2", "按钮3", "按钮4", "按钮5"}) {
            QTest::addRow("%s Return", button) << QString::fromUtf8(button) << int(Qt::Key_Return);
            QTest::addRow("%s Enter", button) << QString::fromUtf8(button) << int(Qt::Key_Enter);
        }
    }

    void mainWindow_enterOnFocusedButtonPressesIt()
    {
        QFETCH(QString, button);
        QFETCH(int, key);
        const auto window = shownMainWindow();
        QVERIFY(window);
        auto *pushButton = window->findChild<QPushButton *>(button);
        QVERIFY(pushButton);
        QSignalSpy clicked(pushButton, &QPushButton::clicked);
        pushButton->setFocus();
        QTest::keyClick(pushButton, Qt::Key(key));
        QCOMPARE(clicked.count(), 1);
    }
};

QTEST_MAIN(DesktopFitTest)
#include "desktop_fit_test.moc"
