/*
 * Tests NoticeBox, makeNoticeBox and messageBox. Most tests install an Answerer, which replaces
 * the dialog with a hook that records each NoticeRequest (message, style, title, owner) and
 * returns a chosen button code. The realBox tests install no hook. They press the real modal
 * QMessageBox from a zero-delay timer, which fires once the box's modal loop is running. Together
 * the tests check how button codes become results, the default style and title, how the owner is
 * chosen, requests from worker threads, the buttons and icon each style gives, the box's width,
 * the default button, accessibility and the Chinese button texts.
 */
#include "app/app_state.h"
#include "app/notice_box.h"
#include "app/qt_chinese.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <thread>

using ftq::NoticeBox;
using ftq::NoticeRequest;

// Lets std::optional<int> be used as a Qt Test data column for the style argument.
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

const std::string defaultTitle = "\xD3\xD1\xC7\xE9\xCC\xE1\xD0\xD1"; // 友情提醒

// Answers every box with `code` and keeps what was asked.
struct Answerer
{
    // The hook is set in the constructor and cleared in the destructor, so it lasts exactly as
    // long as the Answerer.
    explicit Answerer(int code = 1)
    {
        ftq::setNoticeAnswerer([this, code](const NoticeRequest &request) {
            asked.push_back(request);
            // Records whether the hook ran on the GUI thread, which the worker-thread test relies
            // on.
            onGuiThread = QThread::currentThread() == qApp->thread();
            return code;
        });
    }
    // Clearing the hook lets later tests show real boxes.
    ~Answerer() { ftq::setNoticeAnswerer({}); }

    std::vector<NoticeRequest> asked;
    bool onGuiThread = false;
};

// Presses `button` on the next modal box once it shows.
void pressOnNextBox(QMessageBox::StandardButton button)
{
    // The timer posted to qApp fires inside the modal loop that NoticeBox starts. A failing
    // QVERIFY here returns only from the lambda.
    QTimer::singleShot(0, qApp, [button] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        box->button(button)->click();
    });
}

} // namespace

class NoticeBoxTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void result_data()
    {
        QTest::addColumn<std::optional<int>>("style");
        QTest::addColumn<int>("pressedCode");
        QTest::addColumn<int>("shownStyle");
        QTest::addColumn<int>("result");

        // The table shows the mapping: the result is the pressed code minus one (1 gives 0, 6
        // gives 5, 7 gives 6). With no style given, 0x40 is used.
        QTest::newRow("default OK") << std::optional<int>() << 1 << 0x40 << 0;
        QTest::newRow("Yes") << std::optional<int>(4) << 6 << 4 << 5;
        QTest::newRow("No") << std::optional<int>(4) << 7 << 4 << 6;
        QTest::newRow("Cancel") << std::optional<int>(1) << 2 << 1 << 1;
        QTest::newRow("Abort") << std::optional<int>(2) << 3 << 2 << 2;
        QTest::newRow("Retry") << std::optional<int>(5) << 4 << 5 << 3;
        QTest::newRow("Ignore") << std::optional<int>(2) << 5 << 2 << 4;
        // An explicit 0 is kept as 0 and is not replaced by the default.
        QTest::newRow("style 0 given") << std::optional<int>(0) << 1 << 0 << 0;
        // Code 0 means no box was shown, and that becomes -1.
        QTest::newRow("box not shown") << std::optional<int>() << 0 << 0x40 << -1;
    }

    void result()
    {
        QFETCH(std::optional<int>, style);
        QFETCH(int, pressedCode);
        QFETCH(int, shownStyle);
        QFETCH(int, result);
        Answerer answerer(pressedCode);

        // Only one request is made per call, and the message keeps its "\r\n" unchanged.
        QCOMPARE(NoticeBox("line one\r\nline two", style), result);
        QCOMPARE(answerer.asked.size(), std::size_t(1));
        QCOMPARE(answerer.asked[0].style, shownStyle);
        QCOMPARE(answerer.asked[0].title, defaultTitle);
        QCOMPARE(answerer.asked[0].message, std::string("line one\r\nline two"));
    }

    void title_given_isShownUnchanged()
    {
        Answerer answerer;
        // The title is passed as bytes and must reach the request unchanged.
        NoticeBox("m", std::nullopt, std::string_view("\xB2\xE9\xD1\xAF"));
        QCOMPARE(answerer.asked.at(0).title, std::string("\xB2\xE9\xD1\xAF"));
    }

    // The owner is the front-most visible window of the program; a hidden window never owns a
    // box, and the census is empty again after each call.
    void owner_isFrontMostVisibleWindow()
    {
        Answerer answerer;
        QWidget hiddenMain;
        // hiddenMain exists but was never shown, so there is no owner, and OK's result 0 still
        // comes back.
        QCOMPARE(NoticeBox("none visible"), 0);
        QCOMPARE(answerer.asked.back().owner, nullptr);

        QWidget update;
        update.show();
        // The only visible window becomes the owner.
        NoticeBox("from the check");
        QCOMPARE(answerer.asked.back().owner, &update);

        QWidget bind;
        hiddenMain.show();
        bind.show();
        // bind was shown last and is in front, so it owns the box over hiddenMain.
        NoticeBox("bind in front");
        QCOMPARE(answerer.asked.back().owner, &bind);

        hiddenMain.activateWindow();
        // Waits until the activation has taken effect, since window activation happens
        // asynchronously.
        QTRY_COMPARE(QApplication::activeWindow(), &hiddenMain);
        NoticeBox("main activated");
        QCOMPARE(answerer.asked.back().owner, &hiddenMain);

        hiddenMain.hide();
        NoticeBox("main hidden again");
        // A window that has been hidden again must not own the box.
        QVERIFY(answerer.asked.back().owner != &hiddenMain);
        // The list of windows gathered to find the owner must be empty after the call.
        QCOMPARE(ftq::censusSize(), std::size_t(0));
    }

    void owner_givenAsNull_meansNoOwner()
    {
        Answerer answerer;
        QWidget window;
        window.show();
        // An explicit null owner means no owner, even though a window is visible. Leaving the
        // argument out means the front-most window is looked up.
        NoticeBox("m", std::nullopt, std::nullopt, static_cast<QWidget *>(nullptr));
        QCOMPARE(answerer.asked.at(0).owner, nullptr);
    }

    // A worker's box is shown on the GUI thread; the worker waits for the answer.
    void fromWorkerThread_shownOnGuiThread()
    {
        Answerer answerer(6);
        QWidget window;
        window.show();
        std::optional<int> result;
        // NoticeBox called on a worker thread blocks that thread until the GUI thread has an
        // answer.
        std::thread worker([&] { result = NoticeBox("from worker", 4); });
        // QTRY_VERIFY keeps the event loop turning, which lets the GUI thread serve the worker's
        // request.
        QTRY_VERIFY(result.has_value());
        worker.join();
        // The answer 6 becomes 5, the same mapping as on the GUI thread.
        QCOMPARE(*result, 5);
        QVERIFY(answerer.onGuiThread);
        QCOMPARE(answerer.asked.at(0).owner, &window);
    }

    void realBox_defaultIsInformationWithOk()
    {
        QWidget owner;
        const auto box = ftq::makeNoticeBox({"a\r\nb", 0x40, defaultTitle, &owner});
        QCOMPARE(box->icon(), QMessageBox::Information);
        QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(box->windowTitle(), QStringLiteral("友情提醒"));
        // The message's "\r\n" becomes "\n" in the box text.
        QCOMPARE(box->text(), QStringLiteral("a\nb"));
        QCOMPARE(box->parentWidget(), &owner);
    }

    void realBox_yesNoHasNoIcon()
    {
        const auto box = ftq::makeNoticeBox({"q", 4, defaultTitle, nullptr});
        QCOMPARE(box->icon(), QMessageBox::NoIcon);
        QCOMPARE(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
    }

    // Window managers cut a title that does not fit ("友…"): the box is wide enough for the
    // title in a title bar's font (bold, 11 points or more) beside a window icon and three
    // buttons of 24 pixels each, however short its text.
    void realBox_wideEnoughForItsWholeTitle_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("查询成功！") << QByteArray("\xB2\xE9\xD1\xAF\xB3\xC9\xB9\xA6\xA3\xA1");
        QTest::newRow("导出成功！") << QByteArray("\xB5\xBC\xB3\xF6\xB3\xC9\xB9\xA6\xA3\xA1");
        QTest::newRow("no text") << QByteArray();
    }

    void realBox_wideEnoughForItsWholeTitle()
    {
        QFETCH(QByteArray, message);
        const auto box = ftq::makeNoticeBox({message.toStdString(), 0x40, defaultTitle, nullptr});
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        QFont titleFont = QApplication::font();
        titleFont.setBold(true);
        titleFont.setPointSizeF(std::max(11.0, titleFont.pointSizeF()));
        // The width of the title in a title bar's font, plus 4 x 24 pixels for the window icon and
        // three buttons.
        const int needed =
            QFontMetrics(titleFont).horizontalAdvance(QStringLiteral("友情提醒")) + 4 * 24;
        QVERIFY2(box->width() >= needed,
                 qPrintable(QStringLiteral("%1 < %2").arg(box->width()).arg(needed)));
        // The box must also be at least as wide as noticeTitleWidth reports for its title.
        QVERIFY(box->width() >= ftq::noticeTitleWidth(box->windowTitle()));
    }

    // The style's default-button bits choose what Enter presses: 否 for a question whose 是
    // cannot be undone.
    void realBox_defaultButtonFollowsTheStyle_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("result");
        QTest::newRow("Yes/No, first") << 4 << 5;
        // 0x100 picks the second button, so Enter presses No and the result is 6.
        QTest::newRow("Yes/No, second") << (4 | 0x100) << 6;
        QTest::newRow("Abort/Retry/Ignore, third") << (2 | 0x200) << 4;
        QTest::newRow("OK/Cancel, second") << (1 | 0x100) << 1;
        // 0x140 is 0x40 with the second-button bit, but the box has only OK, so Enter falls back
        // to the first button and gives 0.
        QTest::newRow("OK, second: none, so the first") << 0x140 << 0;
    }

    void realBox_defaultButtonFollowsTheStyle()
    {
        QFETCH(int, style);
        QFETCH(int, result);
        QTimer::singleShot(
            0, qApp, [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Return); });
        QCOMPARE(NoticeBox("Enter", style), result);
    }

    // A screen reader meets a modal alert and hears what its icon means; a box without an icon
    // shows no picture to name.
    void realBox_isAModalAlertWithItsIconNamed_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("iconName");
        QTest::newRow("information") << 0x40 << u"提示"_qs;
        QTest::newRow("warning") << 0x30 << u"警告"_qs;
        QTest::newRow("question") << 0x20 << u"询问"_qs;
        QTest::newRow("critical") << 0x10 << u"错误"_qs;
        QTest::newRow("yes/no, no icon") << 4 << QString();
    }

    void realBox_isAModalAlertWithItsIconNamed()
    {
        QFETCH(int, style);
        QFETCH(QString, iconName);
        QString name;
        bool iconShown = false;
        QAccessible::State state;
        QAccessible::Role role = QAccessible::NoRole;
        // Reads role, state and icon while the box is up, then clicks its first button to close
        // it.
        QTimer::singleShot(0, qApp, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(box);
            role = accessible->role();
            state = accessible->state();
            // Finds the icon through the object name Qt gives the message box's icon label.
            auto *icon = box->findChild<QLabel *>(QStringLiteral("qt_msgboxex_icon_label"));
            QVERIFY(icon);
            iconShown = icon->isVisible();
            name = QAccessible::queryAccessibleInterface(icon)->text(QAccessible::Name);
            box->buttons().front()->click();
        });
        NoticeBox("m", style);
        QCOMPARE(role, QAccessible::AlertMessage);
        QVERIFY(state.modal);
        QCOMPARE(iconShown, !iconName.isEmpty());
        if (iconShown)
            QCOMPARE(name, iconName);
    }

    void realBox_pressedButtonGivesResult()
    {
        // The real Yes/No box answers No, which gives 6, the same mapping as the hook path.
        pressOnNextBox(QMessageBox::No);
        QCOMPARE(NoticeBox("shown for real", 4), 6);
        pressOnNextBox(QMessageBox::Ok);
        QCOMPARE(NoticeBox("shown for real"), 0);
    }

    // The owner may go while its box is up; the box goes with it and nothing was answered.
    void realBox_ownerDestroyedWhileShown_givesNoAnswer()
    {
        auto *owner = new QWidget;
        owner->show();
        // The owner is deleted from inside the box's modal loop. The box goes with it and no
        // button is pressed.
        QTimer::singleShot(0, qApp, [owner] { delete owner; });
        // With no answer, the result is -1.
        QCOMPARE(NoticeBox("owner goes", std::nullopt, std::nullopt, owner), -1);
    }

    // The platform's own box: what is asked, no owner looked for, the raw button code.
    void messageBox_showsRequestAsGiven()
    {
        Answerer answerer(7);
        QWidget window;
        window.show();
        // messageBox returns the raw code 7 without subtracting one, and does not look for an
        // owner even though a window is visible.
        QCOMPARE(ftq::messageBox({"ask", 4, "title", nullptr}), 7);
        QCOMPARE(answerer.asked.at(0).owner, nullptr);
        QCOMPARE(answerer.asked.at(0).title, std::string("title"));
        QCOMPARE(answerer.asked.at(0).style, 4);
    }

    void messageBox_realBoxGivesButtonCode()
    {
        pressOnNextBox(QMessageBox::Yes);
        // On the real box, Yes gives the raw code 6.
        QCOMPARE(ftq::messageBox({"shown for real", 4, defaultTitle, nullptr}), 6);
    }

    void realBox_escapeOnOkBoxGivesOk()
    {
        QTimer::singleShot(
            0, qApp, [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape); });
        // Escape on a box with only OK gives the same result as OK.
        QCOMPARE(NoticeBox("closed"), 0);
    }

    // The boxes speak Chinese whether or not Qt's own translation is installed, and every button
    // still gives its code. Runs last: the translation, once loaded, stays.
    void realBox_buttonsSpeakChineseAndKeepCodes_data()
    {
        QTest::addColumn<bool>("qtTranslation");
        QTest::addColumn<int>("style");
        QTest::addColumn<QMessageBox::StandardButton>("button");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("result");

        for (const bool translated : {false, true}) {
            const char *how = translated ? "Qt's translation" : "own texts";
            QTest::addRow("%s: OK", how)
                << translated << 0x40 << QMessageBox::Ok << u"确定"_qs << 0;
            QTest::addRow("%s: Yes", how) << translated << 4 << QMessageBox::Yes << u"是"_qs << 5;
            QTest::addRow("%s: No", how) << translated << 4 << QMessageBox::No << u"否"_qs << 6;
            QTest::addRow("%s: Cancel", how)
                << translated << 1 << QMessageBox::Cancel << u"取消"_qs << 1;
            QTest::addRow("%s: Retry", how)
                << translated << 5 << QMessageBox::Retry << u"重试"_qs << 3;
        }
    }

    void realBox_buttonsSpeakChineseAndKeepCodes()
    {
        QFETCH(bool, qtTranslation);
        QFETCH(int, style);
        QFETCH(QMessageBox::StandardButton, button);
        QFETCH(QString, text);
        QFETCH(int, result);
        // The translation is loaded once, on the first translated row. It stays for the rest of
        // the run, which is why m_translated records it.
        if (qtTranslation && !m_translated) {
            if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                               QStringLiteral("/qtbase_zh_CN.qm")))
                QSKIP("Qt's Chinese translation is not installed");
            QVERIFY(m_translated = ftq::loadQtChinese());
            // Confirms the translation is active before any box text is checked.
            QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), u"取消"_qs);
        }

        QString shown;
        QTimer::singleShot(0, qApp, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            for (QAbstractButton *each : box->buttons())
                QVERIFY2(each->text().front().unicode() >= 0x80, qPrintable(each->text()));
            shown = box->button(button)->text();
            box->button(button)->click();
        });
        QCOMPARE(NoticeBox("m", style), result);
        // Mnemonics aside, as in "是(&Y)".
        static const QRegularExpression mnemonic(QStringLiteral(R"(\(&.\)|&)"));
        // Removes "(&X)" groups and any lone "&", so "是(&Y)" compares as "是".
        QCOMPARE(shown.remove(mnemonic), text);
    }

private:
    // Whether Qt's translation has already been loaded in this run.
    bool m_translated = false;
};

QTEST_MAIN(NoticeBoxTest)
#include "notice_box_test.moc"
