// The binding window: its form, the checks before a binding, what is posted and what the user
// is told, against a stand-in service on the loopback.
#include "tests/app/control_text.h"
#include "tests/flows/flow_fixture.h"

#include "app/build_constants.h"
#include "app/form_window.h"
#include "flows/query_runner.h"
#include "ui_bind_window.h"
#include "web/web_access.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

using namespace std::chrono_literals;

namespace {

// The form's label holds this text with CRLF breaks. controls() expects it with LF breaks, and
// fields_describedByTheInstructions expects it with every break removed, so both checks derive
// from this one constant.
const QString instructions = QStringLiteral(
    u"输入淘宝购买后得到的自助查询密码key\r\n\r\n（记得原封不动复制过来）。序列号\r\n\r\n"
    u"或IMEI即为你自己iphone的序列号或串号，\r\n\r\n可在盒子后面或itunes-编辑-偏好设置-设备中找到");

// Encoded with gbk() so each compares byte for byte with the std::string texts that the fixture
// records from notices.
const std::string fillInBoth = gbk("请填写完整！谢谢");
const std::string bound = gbk("绑定成功！请进行查询！");
// The expected text ends with ftq::supportContact, so changing that constant changes what the
// already-bound case must show.
const std::string alreadyBound = gbk("当前Key已经被绑定使用，请联系客服QQ：") + ftq::supportContact;

// Answers returned by the notice hook: yes accepts the binding question and no declines it, while
// init() answers every other notice with 1.
constexpr int yes = 6;
constexpr int no = 7;

} // namespace

// init() and cleanup() give each test slot its own service and fixture, while m_web spans the
// whole run.
class BindWindowTest : public QObject
{
    Q_OBJECT

    std::optional<ftq::WebAccess> m_web; // as the program holds it, for the whole run
    // m_flow is built from *m_service, so it must not outlive it; cleanup() resets the fixture
    // before the service.
    std::unique_ptr<StandInService> m_service;
    std::unique_ptr<FlowFixture> m_flow;

    // The binding window as the main window's bind button opens it, with both boxes filled.
    ftq::BindWindow &openFilled(const QString &key, const QString &serial)
    {
        // Opens the window through the main window's bind handler, as a press would.
        // openBindWindow() then returns the window the program keeps, or null when none is open.
        ftq::onBindClicked(m_flow->mainWindow());
        ftq::BindWindow *window = FlowFixture::openBindWindow();
        window->form().编辑框1->setText(key);
        window->form().编辑框2->setText(serial);
        return *window;
    }

private Q_SLOTS:
    // WebAccess exists before any fixture is made and is reset only after the last cleanup().
    void initTestCase() { m_web.emplace(); }
    void cleanupTestCase() { m_web.reset(); }
    void init()
    {
        m_service = std::make_unique<StandInService>();
        m_flow = std::make_unique<FlowFixture>(*m_service);
        // The default hook answers Yes to the binding question and 1 to anything else. Tests that
        // need No, or a close in mid-flow, replace it.
        m_flow->onNotice = [](const ftq::NoticeRequest &request) {
            return request.style == ftq::noticeStyle::yesNo ? yes : 1;
        };
    }

    void cleanup()
    {
        // The fixture goes first because it holds a reference to the service.
        m_flow.reset();
        m_service.reset();
    }

    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");

        // Each row is named after the control's object name, turned to UTF-8 because newRow takes
        // a const char pointer.
        auto row = [](const char16_t *name, const char *kind, QRect rect, const QString &text) {
            const QString control = QString::fromUtf16(name);
            QTest::newRow(control.toUtf8().constData())
                << control << QString::fromLatin1(kind) << rect << text;
        };
        row(u"编辑框1", "QLineEdit", {112, 48, 192, 20}, QString());
        row(u"编辑框2", "QLineEdit", {112, 88, 192, 20}, QString());
        row(u"透明标签1", "QLabel", {75, 53, 32, 16}, QStringLiteral(u"key："));
        row(u"透明标签2", "QLabel", {23, 88, 80, 16}, QStringLiteral(u"序列号或IMEI："));
        row(u"按钮1", "QPushButton", {88, 136, 80, 32}, QStringLiteral(u"绑定"));
        row(u"按钮2", "QPushButton", {176, 136, 80, 32}, QStringLiteral(u"查询FT"));
        row(u"按钮3", "QPushButton", {272, 136, 80, 32}, QStringLiteral(u"获取key"));
        // The expected label text uses LF breaks where instructions has CRLF.
        row(u"透明标签3", "QLabel", {72, 200, 272, 104},
            QString(instructions).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }

    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        ftq::BindWindow window;
        window.show();

        // Found by object name on a shown window, so one row checks the name, class, geometry,
        // text and visibility together.
        auto *control = window.findChild<QWidget *>(name);
        QVERIFY(control);
        QCOMPARE(QString::fromLatin1(control->metaObject()->className()), kind);
        QCOMPARE(control->geometry(), geometry);
        QCOMPARE(textOf(control), text);
        QVERIFY(control->isVisible());
        // Only controls whose name starts with 透明标签 are held to painting no background of their
        // own.
        if (name.startsWith(QStringLiteral("透明标签")))
            QVERIFY(!control->autoFillBackground());
    }

    void window_captionAndSize()
    {
        ftq::BindWindow window;
        window.show();
        QCOMPARE(window.windowTitle(), QStringLiteral(u"key绑定"));
        // frameGeometry includes the frame, so 390×418 is the outer size of the window, not its
        // client area.
        QCOMPARE(window.frameGeometry().size(), QSize(390, 418));
    }

    // Pressing the main window's bind button: a window of its own, shown without a parent and
    // not modal; pressing again brings that one forward instead of making another.
    void bindButton_opensOneWindowAndBringsItForward()
    {
        ftq::MainWindow &mainWindow = m_flow->mainWindow();
        // Set before opening, so the check further down shows that opening the binding window
        // clears the main window's stays-on-top flag.
        ftq::setAlwaysOnTop(mainWindow, true);

        ftq::onBindClicked(mainWindow);
        QPointer<ftq::BindWindow> window = FlowFixture::openBindWindow();
        QVERIFY(window && window->isVisible());
        QVERIFY(!window->parentWidget());
        QVERIFY(!window->isModal());
        QVERIFY(!mainWindow.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(mainWindow.isVisible());
        QVERIFY(window->form().编辑框1->text().isEmpty()); // the main window's key is not copied

        // Typed text marks this window: if a second press made a fresh window, its key box would
        // be empty and the later comparison would fail.
        window->form().编辑框1->setText(QStringLiteral("typed"));
        mainWindow.activateWindow();
        // Activation happens asynchronously, so the check polls until the main window is active
        // before pressing again.
        QTRY_COMPARE(QApplication::activeWindow(), &mainWindow);
        ftq::onBindClicked(mainWindow);
        QCOMPARE(FlowFixture::openBindWindow(), window.data());
        QTRY_COMPARE(QApplication::activeWindow(), window.data());
        QCOMPARE(window->form().编辑框1->text(), QStringLiteral("typed"));
        // No BindWindow nested inside it, and exactly one among all top-level widgets of the
        // application.
        QCOMPARE(window->findChildren<ftq::BindWindow *>().size(), 0);
        int bindWindows = 0;
        for (QWidget *topLevel : QApplication::topLevelWidgets())
            bindWindows += qobject_cast<ftq::BindWindow *>(topLevel) != nullptr;
        QCOMPARE(bindWindows, 1);
    }

    // Either box empty: the notice, and nothing is asked or sent. Blanks count as filled.
    void emptyBox_noticeAndNoRequest_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("serial");
        QTest::newRow("both empty") << QString() << QString();
        QTest::newRow("key empty") << QString() << QStringLiteral("F2LXK0ABHG7F");
        QTest::newRow("serial empty") << QStringLiteral("K1") << QString();
    }

    void emptyBox_noticeAndNoRequest()
    {
        QFETCH(QString, key);
        QFETCH(QString, serial);
        ftq::BindWindow &window = openFilled(key, serial);

        // click() runs the handler before returning, so the notice and the absence of a request
        // can be checked straight away.
        window.form().按钮1->click();

        QCOMPARE(m_flow->noticeTexts(), std::vector<std::string>{fillInBoth});
        QCOMPARE(m_flow->notices[0].request.style, ftq::noticeStyle::information);
        QVERIFY(m_service->bodies().empty());
    }

    // The platform's own Yes/No box, titled but without icon or owner; No sends nothing.
    void question_answeredNo_sendsNothing()
    {
        // Every notice, the question included, is answered No.
        m_flow->onNotice = [](const ftq::NoticeRequest &) { return no; };
        // A lone blank as the key still counts as filled, and the serial's trailing blank reaches
        // the question unchanged.
        ftq::BindWindow &window = openFilled(QStringLiteral(" "), QStringLiteral(u"序列 1 "));

        window.form().按钮1->click();

        QCOMPARE(m_flow->notices.size(), std::size_t(1));
        const ftq::NoticeRequest &asked = m_flow->notices[0].request;
        QCOMPARE(asked.message, gbk("是否要绑定序列号为：序列 1 "));
        QCOMPARE(asked.style, ftq::noticeStyle::yesNo);
        QCOMPARE(asked.title, gbk("友情提醒"));
        QCOMPARE(asked.owner, nullptr);
        QVERIFY(m_service->bodies().empty());
        // Declining leaves the binding window open.
        QVERIFY(FlowFixture::openBindWindow());
    }

    void outcome_data()
    {
        QTest::addColumn<QString>("reply");  // sent percent-encoded
        QTest::addColumn<QString>("notice"); // the decoded reply itself when empty
        QTest::addColumn<bool>("boundNow");

        // Placeholders, not notices: outcome() swaps <bound> and <already> for the real texts, and
        // an empty column means the reply itself.
        const QString boundText = QString::fromStdString(std::string("<bound>"));
        QTest::newRow("True") << QStringLiteral("True") << boundText << true;
        QTest::newRow("True inside a word") << QStringLiteral("isTrueOk") << boundText << true;
        // Only "True" with a capital T counts as bound; lower case falls through to the reply
        // being shown as it came.
        QTest::newRow("true in small letters") << QStringLiteral("true") << QString() << false;
        QTest::newRow("already bound")
            << QStringLiteral(u"该key已经被绑定") << QStringLiteral("<already>") << false;
        // With both markers present the reply counts as bound, so "True" decides first.
        QTest::newRow("both: True wins") << QStringLiteral(u"已经被绑定 True") << boundText << true;
        QTest::newRow("other text as it came")
            << QStringLiteral(u"序列号格式错误 100%") << QString() << false;
        QTest::newRow("empty reply") << QString() << QString() << false;
    }

    void outcome()
    {
        QFETCH(QString, reply);
        QFETCH(QString, notice);
        QFETCH(bool, boundNow);
        // Every request gets this reply, percent-encoded; the notice expected for other replies is
        // the decoded text.
        m_service->replyToAll({percentEncoded(reply)});
        ftq::MainWindow &mainWindow = m_flow->mainWindow();
        // The main window's key is set so the last check can show that binding neither reads nor
        // changes it.
        mainWindow.form().编辑框1->setText(QStringLiteral("main key"));
        QPointer<ftq::BindWindow> window =
            &openFilled(QStringLiteral(u" 键 K1"), QStringLiteral(u"F2LX K0&"));
        QTRY_COMPARE(QApplication::activeWindow(), window.data());

        window->form().按钮1->click();

        // Serial first, key second, both exactly as typed.
        QCOMPARE(m_service->bodies(), std::vector<std::string>{gbk("Number=F2LX K0&&Key= 键 K1")});
        // For replies without a marker the expected notice is the reply in gbk: "序列号格式错误 100%" is
        // expected with its percent sign, not the encoded form sent.
        std::string told = gbk(reply.toStdString());
        if (notice == QStringLiteral("<bound>"))
            told = bound;
        else if (notice == QStringLiteral("<already>"))
            told = alreadyBound;
        QCOMPARE(m_flow->noticeTexts().back(), told);
        QCOMPARE(m_flow->notices.back().request.style, ftq::noticeStyle::information);
        // Bound means the program no longer holds a binding window; any other outcome leaves it
        // open.
        QCOMPARE(!FlowFixture::openBindWindow(), boundNow);
        if (boundNow) {
            // A QPointer clears only once the window is destroyed, which happens after click()
            // returns, so the check polls.
            QTRY_VERIFY(!window);
            QTRY_COMPARE(QApplication::activeWindow(), &mainWindow);
        } else {
            // A failed binding keeps both boxes for another try.
            QCOMPARE(window->form().编辑框1->text(), QStringLiteral(u" 键 K1"));
            QCOMPARE(window->form().编辑框2->text(), QStringLiteral(u"F2LX K0&"));
        }
        QCOMPARE(mainWindow.form().编辑框1->text(), QStringLiteral("main key"));
    }

    // Enter in either field presses 绑定, as in any form; the main window's Enter, which queries,
    // is never reached from here, even with the main window's key filled and its query wired.
    void enterInAField_bindsAndNeverLooksUp_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("key") << QStringLiteral("编辑框1");
        QTest::newRow("serial") << QStringLiteral("编辑框2");
    }

    void enterInAField_bindsAndNeverLooksUp()
    {
        QFETCH(QString, field);
        // A reply with neither marker keeps the window open, so both keypresses land on the same
        // window.
        m_service->replyToAll({percentEncoded(QStringLiteral(u"序列号格式错误"))});
        ftq::MainWindow &mainWindow = m_flow->mainWindow();
        mainWindow.form().编辑框1->setText(QStringLiteral("main key"));
        // Wires the main window's query button, so any Enter that reached it would post a look-up
        // as an extra request body.
        QObject::connect(mainWindow.form().按钮1, &QPushButton::clicked, &mainWindow, [&] {
            ftq::onQueryClicked(mainWindow, m_service->endpoint("/AppleSearch.php"));
        });
        ftq::BindWindow &window = openFilled(QStringLiteral("K1"), QStringLiteral("S1"));
        QTRY_COMPARE(QApplication::activeWindow(), &window);
        QSignalSpy bind(window.form().按钮1, &QPushButton::clicked);
        auto *edit = window.findChild<QLineEdit *>(field);
        edit->setFocus();

        // Return and keypad Enter each press 绑定 once, giving two clicks and two identical bodies.
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClick(edit, Qt::Key_Enter);

        QCOMPARE(bind.count(), 2);
        QCOMPARE(m_service->bodies(), std::vector<std::string>(2, gbk("Number=S1&Key=K1")));
    }

    // A screen reader says what goes into a field when it gets there: the instructions, read as
    // one text.
    void fields_describedByTheInstructions()
    {
        ftq::BindWindow window;
        // Removing CR and LF joins the lines with no blank between them, and the next line checks
        // one such join.
        const QString said = QString(instructions).remove(u'\r').remove(u'\n');
        QVERIFY(said.contains(QStringLiteral(u"（记得原封不动复制过来）。序列号或IMEI即为")));
        for (QLineEdit *field : {window.form().编辑框1, window.form().编辑框2})
            QCOMPARE(QAccessible::queryAccessibleInterface(field)->text(QAccessible::Description),
                     said);
    }

    void backToQuery_bringsMainWindowForwardAndCloses()
    {
        ftq::MainWindow &mainWindow = m_flow->mainWindow();
        // The serial is left empty: going back to the query needs no filled boxes and posts
        // nothing.
        QPointer<ftq::BindWindow> window = &openFilled(QStringLiteral("K1"), QString());
        QTRY_COMPARE(QApplication::activeWindow(), window.data());

        window->form().按钮2->click();

        // The window is gone from the program's list at once, while its deletion is polled for.
        QTRY_VERIFY(!window);
        QVERIFY(!FlowFixture::openBindWindow());
        QTRY_COMPARE(QApplication::activeWindow(), &mainWindow);
        QVERIFY(m_service->bodies().empty());

        // Loaded again, it starts empty.
        ftq::onBindClicked(mainWindow);
        // A window opened again after closing has an empty key box, so nothing carries over.
        QVERIFY(FlowFixture::openBindWindow()->form().编辑框1->text().isEmpty());
    }

    void shopButton_opensKeyShop()
    {
        ftq::BindWindow &window = openFilled(QString(), QString());
        window.form().按钮3->click();
        // The shop address goes through the fixture's opener exactly once.
        QCOMPARE(m_flow->opened, std::vector<std::string>{ftq::keyShopAddress});
    }

    // Closed while the binding runs, started by the mouse or by Enter in the serial box, so that
    // the button's or the field's own handler is below the wait: the window leaves the screen at
    // once but outlives that handler, and the binding ends without saying more or bringing the
    // main window forward.
    void closedWhileBinding_windowOutlivesItsHandler_data()
    {
        QTest::addColumn<QString>("moment");
        QTest::addColumn<bool>("byEnter");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("notices");
        // Columns: when the window is closed, whether Enter in the serial box starts the binding,
        // then how many requests and notices are expected.
        QTest::newRow("while the binding is awaited") << QStringLiteral("wait") << false << 1 << 1;
        QTest::newRow("Enter, while the binding is awaited")
            << QStringLiteral("wait") << true << 1 << 1;
        // Closed while the question is up: even though the question is answered Yes, no request
        // follows.
        QTest::newRow("while the question is up") << QStringLiteral("question") << false << 0 << 1;
        QTest::newRow("while the outcome notice is up")
            << QStringLiteral("notice") << false << 1 << 2;
        QTest::newRow("Enter, while the outcome notice is up")
            << QStringLiteral("notice") << true << 1 << 2;
    }

    void closedWhileBinding_windowOutlivesItsHandler()
    {
        QFETCH(QString, moment);
        QFETCH(bool, byEnter);
        QFETCH(int, requests);
        QFETCH(int, notices);
        const bool duringWait = moment == QStringLiteral("wait");
        // The reply is held for 400 ms only in the wait rows, and the close at 100 ms falls inside
        // that hold.
        m_service->replyToAll(
            {percentEncoded(QStringLiteral(u"已经被绑定")), duringWait ? 400ms : 0ms});
        ftq::MainWindow &mainWindow = m_flow->mainWindow();
        QPointer<ftq::BindWindow> window = &openFilled(QStringLiteral("K1"), QStringLiteral("S1"));
        bool hiddenAtOnce = false;
        const auto closeWindow = [&] {
            window->close();
            // Checked right after close(), while the click or key handler is still below on the
            // stack: hidden, yet not destroyed.
            hiddenAtOnce = window && !window->isVisible();
        };
        const bool closeOnQuestion = moment == QStringLiteral("question");
        m_flow->onNotice = [&](ftq::NoticeRequest request) {
            if (request.style == ftq::noticeStyle::yesNo) {
                if (closeOnQuestion)
                    closeWindow();
                return yes;
            }
            // Notices other than the question go to answerInRealBox along with closeWindow.
            return answerInRealBox(request, closeWindow);
        };
        if (duringWait)
            QTimer::singleShot(100ms, window, closeWindow);
        mainWindow.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &mainWindow);

        if (byEnter)
            QTest::keyClick(window->form().编辑框2, Qt::Key_Return);
        else
            QTest::mouseClick(window->form().按钮1, Qt::LeftButton);

        // The mouse click and the key click both return only after the whole flow has run.
        QVERIFY(hiddenAtOnce);
        QVERIFY(window); // still there as the click's or the key's handler returned
        QCOMPARE(m_service->bodies().size(), std::size_t(requests));
        QCOMPARE(m_flow->notices.size(), std::size_t(notices));
        // The program lets go of the window at once, although the object lives until the QTRY
        // below.
        QVERIFY(!FlowFixture::openBindWindow());
        QTRY_VERIFY(!window);
    }
};

// QTEST_MAIN supplies main(), and the moc include is needed because the Q_OBJECT class is declared
// in this .cpp file.
QTEST_MAIN(BindWindowTest)
#include "bind_window_test.moc"
