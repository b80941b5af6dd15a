// The windows on a real desktop: whatever font the desktop sets (9, 11 or 14 points) and at
// whatever scale factor the test runs under (ctest runs it at 1 and at 2), every text fits its
// control in every skin; and keyboard and screen-reader users can reach every control.
#include "window_checks.h"

#include "app/main_window.h"
#include "app/main_window_texts.h"
#include "app/notice_box.h"
#include "app/open_address.h"
#include "flows/bind_window.h"
#include "flows/history/history_store.h"
#include "flows/history/history_window.h"
#include "flows/update_check.h"
#include "flows/update_window.h"
#include "skin/skin.h"
#include "ui_history_window.h"
#include "ui_main_window.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace {

// Title shared by the two notice-box kinds below.
const std::string title = "\xD3\xD1\xC7\xE9\xCC\xE1\xD0\xD1"; // 友情提醒

// The history window over a store of its own with one look-up, selected, so that every button
// is enabled; the store goes with the window.
std::unique_ptr<QWidget> historyWindowWithOneEntry(const QString &folder)
{
    // Each call gets a new database file in the folder: history-1.sqlite3, then history-2.sqlite3,
    // so windows made in one run never share a store.
    static int made = 0;
    auto *store =
        new ftq::HistoryStore(QStringLiteral("%1/history-%2.sqlite3").arg(folder).arg(++made));
    // One look-up is recorded so that the list has a row to select.
    ftq::recordLookup(*store, "A7Q2-9KD3-XM41-PL08",
                      {"iPhone 13", "356789101234567", "2022-02-11 19:40:02", "2023-11-30 21:15:47",
                       "+86 139 2288 0417", "96"},
                      "FirstActivateTime", true);
    auto window = std::make_unique<ftq::HistoryWindow>(*store);
    // The store is made with new and given the window as parent, so deleting the window deletes
    // the store too.
    store->setParent(window.get());
    window->form().超级列表框1->selectRow(0);
    return window;
}

// The program's windows as the user meets them. Add a window here and every check covers it:
// `reading` is the tab order it must have (empty for Qt's own boxes), `buttons` those that
// Enter must press.
struct WindowKind
{
    // Used as the data row name and searched by kindNamed, so names must be unique and spelled
    // exactly alike.
    const char *name;
    // Gets the test's temporary folder: the main windows use it for keys, the history window for
    // its database, the others ignore it.
    std::function<std::unique_ptr<QWidget>(const QString &folder)> make;
    // Object names joined by ", " as namesOf joins them; an empty string leaves the kind out of
    // the tab-order test.
    const char *reading;
    // Object names of QPushButtons that must be enabled once the window is shown.
    std::vector<const char *> buttons;
};

const WindowKind windowKinds[] = {
    {"main window",
     [](const QString &keys) { return std::make_unique<ftq::MainWindow>(keys); },
     "编辑框1, 按钮1, 按钮4, 选择框1, 按钮3, 按钮2, 按钮5, 透明标签1",
     {"按钮1", "按钮2", "按钮3", "按钮4", "按钮5"}},
    {"main window, query running",
     [](const QString &keys) {
         // The running state is set up by hand, hiding 透明标签1 and 透明标签2 and showing 图片框1 and 透明标签3,
         // so their texts and names are checked without starting a look-up.
         auto window = std::make_unique<ftq::MainWindow>(keys);
         Ui::MainWindow &form = window->form();
         form.透明标签1->hide();
         form.透明标签2->hide();
         form.图片框1->show();
         form.透明标签3->show();
         return window;
     },
     "",
     {}},
    {"help notice",
     [](const QString &) {
         return std::unique_ptr<QWidget>(ftq::makeNoticeBox(
             {ftq::mainWindowText::help, ftq::noticeStyle::information, title, nullptr}));
     },
     "",
     {}},
    {"yes/no question",
     [](const QString &) {
         return std::unique_ptr<QWidget>(
             ftq::makeNoticeBox({"\xCA\xC7\xB7\xF1\xBC\xCC\xD0\xF8\xA3\xBF", // 是否继续？
                                 ftq::noticeStyle::yesNo, title, nullptr}));
     },
     "",
     {}},
    {"update window",
     [](const QString &) {
         // The log is filled with the lines the window shows so that their text is measured too.
         auto window = std::make_unique<ftq::UpdateWindow>(ftq::UpdateCheckSettings{});
         window->appendLine(std::string(ftq::firstLogLine()));
         for (const std::string &line : ftq::connectedLogLines())
             window->appendLine(line);
         return window;
     },
     "编辑框1",
     {}},
    {"binding window",
     [](const QString &) { return std::make_unique<ftq::BindWindow>(); },
     "编辑框1, 编辑框2, 按钮1, 按钮2, 按钮3",
     {"按钮1", "按钮2", "按钮3"}},
    {"history window",
     historyWindowWithOneEntry,
     "编辑框1, 超级列表框1, 编辑框2, 按钮1, 按钮2, 按钮3, 按钮4, 按钮5",
     {"按钮1", "按钮2", "按钮3", "按钮4", "按钮5"}},
};

// A name missing from the table gives std::size(windowKinds), an index past the end, so every row
// must name a listed kind.
int kindNamed(std::string_view name)
{
    const auto kind = std::find_if(std::begin(windowKinds), std::end(windowKinds),
                                   [&](const WindowKind &k) { return k.name == name; });
    return int(kind - std::begin(windowKinds));
}

} // namespace

class DesktopFitTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_keys;

    // A window of the kind, shown in the default skin at the test's desktop font.
    std::unique_ptr<QWidget> shown(int kind)
    {
        // The skin is applied before make so the window is built under it; cleanup() sets skin 0
        // again afterwards.
        ftq::applySkin(14);
        auto window = windowKinds[kind].make(m_keys.path());
        window->show();
        // Returns null rather than failing here, because QVERIFY only works in a function
        // returning void; each caller checks with QVERIFY(window).
        if (!QTest::qWaitForWindowExposed(window.get()))
            return nullptr;
        return window;
    }

    // One data row per table entry, named after the kind.
    static void addKinds()
    {
        QTest::addColumn<int>("kind");
        for (int kind = 0; kind < int(std::size(windowKinds)); ++kind)
            QTest::newRow(windowKinds[kind].name) << kind;
    }

private Q_SLOTS:
    // Pressing the buttons opens no browser and shows no box or file dialog.
    void initTestCase()
    {
        // Every notice is answered with 1 at once instead of waiting for the user, and an export
        // gets a default ExportTarget without a dialog.
        ftq::setAddressOpener([](const std::string &) {});
        ftq::setNoticeAnswerer([](const ftq::NoticeRequest &) { return 1; });
        ftq::setExportPathAsker([](QWidget *, const QString &) { return ftq::ExportTarget{}; });
    }
    void cleanupTestCase()
    {
        ftq::setNoticeAnswerer({});
        ftq::setExportPathAsker({});
    }
    // Run after each test function, so a skin chosen by one row does not carry into the next test.
    void cleanup() { ftq::applySkin(0); }

    void everyWindow_textsFitAtAnyDesktopFont_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("skin");
        // Every kind at three point sizes in every skin: the 7 kinds give 21 rows for each skin in
        // skinTable().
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
        // Only the point size is changed, so the desktop's family stays; the font remains set
        // after the row ends.
        QFont desktopFont = QApplication::font();
        desktopFont.setPointSize(points);
        QApplication::setFont(desktopFont);
        // Applied after the font and before make, so the window is built with both.
        ftq::applySkin(skin);

        const auto window = windowKinds[kind].make(m_keys.path());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Lists each text that does not fit its control; the list becomes the failure message.
        const QStringList clipped = windowChecks::clippedTexts(*window);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(u'\n')));
    }

    void everyWindow_everyControlHasAName_data() { addKinds(); }

    void everyWindow_everyControlHasAName()
    {
        QFETCH(int, kind);
        const auto window = shown(kind);
        QVERIFY(window);
        const QStringList unnamed = windowChecks::unnamedControls(*window);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u", ")));
    }

    // A field is announced by its caption, and Alt+the caption's mnemonic would reach it.
    void captionsNameTheirFields_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("field");
        // Rows name the window rather than an index, and are labelled by window and field.
        const auto row = [](std::string_view window, const char *caption, const char *field) {
            QTest::addRow("%s, %s", window.data(), field)
                << kindNamed(window) << QString::fromUtf8(caption) << QString::fromUtf8(field);
        };
        row("main window", "标签1", "编辑框1");
        row("binding window", "透明标签1", "编辑框1");
        row("binding window", "透明标签2", "编辑框2");
        row("history window", "标签1", "编辑框1");
    }

    void captionsNameTheirFields()
    {
        QFETCH(int, kind);
        QFETCH(QString, caption);
        QFETCH(QString, field);
        const auto window = shown(kind);
        QVERIFY(window);
        auto *label = window->findChild<QLabel *>(caption);
        auto *edit = window->findChild<QLineEdit *>(field);
        QVERIFY(label && edit);
        // The buddy link is what lets the caption's mnemonic move focus to the field; the field's
        // accessible name must then equal the caption text.
        QCOMPARE(label->buddy(), edit);
        QCOMPARE(QAccessible::queryAccessibleInterface(edit)->text(QAccessible::Name),
                 label->text());
    }

    // Each window is presented as the window it is: frames, dialogs, and notices as modal alerts;
    // the main window is busy while a look-up runs.
    void everyWindow_isAWindowToAssistiveTools_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QAccessible::Role>("role");
        QTest::addColumn<bool>("modal");
        QTest::addColumn<bool>("busy");
        const auto row = [](std::string_view window, QAccessible::Role role, bool modal,
                            bool busy) {
            QTest::newRow(window.data()) << kindNamed(window) << role << modal << busy;
        };
        row("main window", QAccessible::Window, false, false);
        row("main window, query running", QAccessible::Window, false, true);
        row("help notice", QAccessible::AlertMessage, true, false);
        row("yes/no question", QAccessible::AlertMessage, true, false);
        row("update window", QAccessible::Dialog, false, false);
        row("binding window", QAccessible::Dialog, false, false);
        row("history window", QAccessible::Window, false, false);
    }

    void everyWindow_isAWindowToAssistiveTools()
    {
        QFETCH(int, kind);
        QFETCH(QAccessible::Role, role);
        QFETCH(bool, modal);
        QFETCH(bool, busy);
        const auto window = shown(kind);
        QVERIFY(window);
        // Activation is awaited because showing alone may leave the window inactive, and
        // state().active is checked below.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(window.get());
        QCOMPARE(accessible->role(), role);
        // Assistive tools must announce the window by its title.
        QCOMPARE(accessible->text(QAccessible::Name), window->windowTitle());
        QCOMPARE(accessible->state().modal, modal);
        QCOMPARE(accessible->state().busy, busy);
        QVERIFY(accessible->state().active);
        QVERIFY(!accessible->state().invisible);
    }

    // Escape leaves the binding and history windows from wherever the focus is; the main and
    // update windows stay (leaving them would end the program).
    void escape_closesTheBindingAndHistoryWindowsOnly_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("closes");
        QTest::newRow("main window") << kindNamed("main window") << false;
        QTest::newRow("update window") << kindNamed("update window") << false;
        QTest::newRow("binding window") << kindNamed("binding window") << true;
        QTest::newRow("history window") << kindNamed("history window") << true;
    }

    void escape_closesTheBindingAndHistoryWindowsOnly()
    {
        QFETCH(int, kind);
        QFETCH(bool, closes);
        const auto window = shown(kind);
        QVERIFY(window);
        const QList<QWidget *> controls = windowChecks::readingOrder(*window);
        QVERIFY(!controls.isEmpty());
        // For each control in reading order the window is shown and activated again, since an
        // earlier Escape may have closed it, then Escape is sent with that control focused.
        for (QWidget *control : controls) {
            window->show();
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window.get()));
            control->setFocus();
            QTest::keyClick(control, Qt::Key_Escape);
            // A window that should close must be hidden, one that should stay must be visible; the
            // control's object name names the failing case.
            QVERIFY2(window->isVisible() != closes, qPrintable(control->objectName()));
        }
    }

    void everyWindow_tabFollowsReadingOrder_data()
    {
        QTest::addColumn<int>("kind");
        for (int kind = 0; kind < int(std::size(windowKinds)); ++kind)
            if (*windowKinds[kind].reading)
                QTest::newRow(windowKinds[kind].name) << kind;
    }

    void everyWindow_tabFollowsReadingOrder()
    {
        QFETCH(int, kind);
        const auto window = shown(kind);
        QVERIFY(window);
        const QList<QWidget *> reading = windowChecks::readingOrder(*window);
        // The reading order must match the table, and the tab order must match the reading order.
        QCOMPARE(windowChecks::namesOf(reading), QString::fromUtf8(windowKinds[kind].reading));
        QCOMPARE(windowChecks::namesOf(windowChecks::tabOrder(*window)),
                 windowChecks::namesOf(reading));
    }

    void everyWindow_enterOnFocusedButtonPressesIt_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        for (int kind = 0; kind < int(std::size(windowKinds)); ++kind)
            for (const char *button : windowKinds[kind].buttons) {
                // Two rows per button: Qt::Key_Return for the main keyboard key and Qt::Key_Enter
                // for the keypad key.
                const QString name = QString::fromUtf8(button);
                QTest::addRow("%s, %s Return", windowKinds[kind].name, button)
                    << kind << name << int(Qt::Key_Return);
                QTest::addRow("%s, %s Enter", windowKinds[kind].name, button)
                    << kind << name << int(Qt::Key_Enter);
            }
    }

    void everyWindow_enterOnFocusedButtonPressesIt()
    {
        QFETCH(int, kind);
        QFETCH(QString, button);
        QFETCH(int, key);
        const auto window = shown(kind);
        QVERIFY(window);
        auto *pushButton = window->findChild<QPushButton *>(button);
        QVERIFY(pushButton);
        // A disabled button emits no clicked, so this gives a clearer failure than a count of
        // zero.
        QVERIFY(pushButton->isEnabled());
        QSignalSpy clicked(pushButton, &QPushButton::clicked);
        pushButton->setFocus();
        QTest::keyClick(pushButton, Qt::Key(key));
        // Exactly one click: the key must press the button once, not twice.
        QCOMPARE(clicked.count(), 1);
    }
};

QTEST_MAIN(DesktopFitTest)
#include "desktop_fit_test.moc"
