// The look-up through the main window against a stand-in service on the loopback: what is sent,
// what the user is told, and which of the report and the notes shows afterwards.
#include "tests/app/accessibility_spy.h"
#include "tests/flows/flow_fixture.h"

#include "app/app_state.h"
#include "app/build_constants.h"
#include "app/form_window.h"
#include "flows/query_runner.h"
#include "web/web_access.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>

// Lets QTest data columns and QFETCH carry std::string. The body column of
// key_trailingBlanksTrimmed_data needs this.
Q_DECLARE_METATYPE(std::string)

using namespace std::chrono_literals;
using namespace std::string_literals;
using Reply = StandInService::Reply;

namespace {

// Both refer to the fixture's sample record and pattern. init sets the pattern again before every
// slot, so a slot that sets its own cannot affect the next one.
const QString &record = sampleRecord;
const std::string &pattern = samplePattern;
// This is the report area's text after the sample record is read with the sample pattern. It keeps
// the program's "\r\n" line ends, so each comparison with a label passes it through shown(). The
// long-report data replaces its model value.
const QString report = QStringLiteral(
    u"           设备型号：  iPhone 14 深空黑\r\n\r\n       序列号或IMEI：  F2LXK0ABHG7F\r\n\r\n"
    u"       首次激活日期：  2023-05-01 10:22:31\r\n\r\n   最后刷机激活日期：  2024-01-15 08:00:00"
    u"\r\n\r\n   FaceTime激活号码：  +86 138 0013 8000\r\n\r\n   剩余可用查询次数：  97次 "
    u"\r\n\r\n");

// These are the notice texts each outcome should raise. The fixture records notices as code-page
// bytes, so they are compared through gbkOf.
const QString unbound = QStringLiteral(u"key未绑定 请进行绑定！");
const QString pleaseWait =
    QStringLiteral(u"抱歉！为保证系统稳定 每隔十分钟才能进行查询一次 请稍后查询 谢谢！");
const QString success = QStringLiteral(u"查询成功！");
const QString invalidKey = QStringLiteral(u"请输入有效KEY 即将打开key获取页面！");
// This one is built as bytes directly, because its tail ftq::supportContact is already a
// std::string.
const std::string unreadable =
    gbk("抱歉！查询结果无法读取 服务器返回的内容已显示在窗口中 请复制后联系客服QQ：") +
    ftq::supportContact;

// A label shows the program's "\r\n" as "\n".
QString shown(QString text)
{
    // Replaces every "\r\n", not just the first. The argument is taken by value, so the caller's
    // string is left as it was.
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

std::string gbkOf(const QString &text)
{
    // Goes through the same gbk helper as the byte literals, so a QString expectation compares
    // byte for byte with what m_flow records.
    return gbk(text.toStdString());
}

} // namespace

// Each slot gets a fresh service and flow fixture from init. The web access object and the app
// state are set up once and live across every slot.
class QueryRunnerTest : public QObject
{
    Q_OBJECT

    std::optional<ftq::WebAccess> m_web; // as the program holds it, for the whole run
    // m_flow is built on *m_service and holds it by reference. cleanup therefore releases m_flow
    // first.
    std::unique_ptr<StandInService> m_service;
    std::unique_ptr<FlowFixture> m_flow;

    // With no timeout, the endpoint keeps its own default. timedOut_showsNotesWithoutNotice passes
    // 1 second to end the wait before the reply comes.
    ftq::ServiceEndpoint endpoint(std::optional<int> timeoutSeconds = std::nullopt) const
    {
        return m_service->endpoint("/AppleSearch.php", timeoutSeconds);
    }

    // Calls the click handler directly rather than the button. The handler returns only once the
    // look-up, and any notice it raises, has ended, so callers check the outcome on the next line.
    void query(ftq::MainWindow &window, const QString &key)
    {
        window.form().编辑框1->setText(key);
        ftq::onQueryClicked(window, endpoint());
    }

    // After every look-up: the busy controls are down and exactly one of report and notes shows.
    static void verifySettled(ftq::MainWindow &window, bool reportShown)
    {
        // Per the comment above, 图片框1 and 透明标签3 are the busy controls. 透明标签1 must be visible
        // exactly when a report is expected, and 透明标签2 exactly when it is not.
        Ui::MainWindow &form = window.form();
        QVERIFY(!form.图片框1->isVisible());
        QVERIFY(!form.透明标签3->isVisible());
        QCOMPARE(form.透明标签1->isVisible(), reportShown);
        QCOMPARE(form.透明标签2->isVisible(), !reportShown);
    }

private Q_SLOTS:
    // Runs once before any slot. cleanupTestCase releases the web access only after the last slot.
    void initTestCase()
    {
        m_web.emplace();
        ftq::initAppState();
    }
    void cleanupTestCase() { m_web.reset(); }

    // The service comes first because the fixture takes it. The pattern is set again because
    // several slots replace it.
    void init()
    {
        m_service = std::make_unique<StandInService>();
        m_flow = std::make_unique<FlowFixture>(*m_service);
        ftq::setResultPattern(pattern);
    }

    // Resets in the reverse order of init, so the fixture never outlives the service it refers to.
    void cleanup()
    {
        m_flow.reset();
        m_service.reset();
    }

    // An empty notice means no notice is expected. An empty report means the notes, not the
    // report, should show.
    void outcome_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("notice"); // none when empty
        QTest::addColumn<QString>("report"); // the notes show when empty
        QTest::addColumn<bool>("bindWindowOpens");
        QTest::addColumn<bool>("shopOpens");

        // The unbound row, and the row of that marker followed by a record, both open the bind
        // window and show no report. The unbound marker outranks the record marker wherever it
        // stands in the reply.
        QTest::newRow("unbound key")
            << QStringLiteral(u"{\"msg\":\"key未绑定\"}") << unbound << QString() << true << false;
        QTest::newRow("please wait") << QStringLiteral(u"{\"msg\":\"请稍候再进行查询\"}")
                                     << pleaseWait << QString() << false << false;
        QTest::newRow("activation record") << record << success << report << false << false;
        // Only the invalid-key outcome opens an address, and it is ftq::keyShopAddress.
        QTest::newRow("invalid key") << QStringLiteral(u"{\"msg\":\"请输入有效的key\"}")
                                     << invalidKey << QString() << false << true;
        // A reply with no known marker and an empty reply both end with the notes and raise no
        // notice.
        QTest::newRow("no marker") << QStringLiteral(u"{\"code\":500,\"msg\":\"系统维护\"}")
                                   << QString() << QString() << false << false;
        QTest::newRow("empty reply") << QString() << QString() << QString() << false << false;
        QTest::newRow("unbound key and record")
            << QStringLiteral(u"key未绑定") + record << unbound << QString() << true << false;
    }

    void outcome()
    {
        QFETCH(QString, reply);
        QFETCH(QString, notice);
        QFETCH(QString, report);
        QFETCH(bool, bindWindowOpens);
        QFETCH(bool, shopOpens);
        // Every request gets this same reply, whatever its body.
        m_service->replyToAll({unicodeEscaped(reply)});
        ftq::MainWindow &window = m_flow->mainWindow();

        query(window, QStringLiteral("K1"));

        // Exactly one request is sent, whose body is the key after "Key=".
        QCOMPARE(m_service->bodies(), std::vector<std::string>{"Key=K1"});
        if (notice.isEmpty()) {
            QVERIFY(m_flow->notices.empty());
        } else {
            QCOMPARE(m_flow->noticeTexts(), std::vector<std::string>{gbkOf(notice)});
            const Notice &shownNotice = m_flow->notices[0];
            QVERIFY(shownNotice.busyShown); // busy controls go only after the notice
            QCOMPARE(shownNotice.request.style, ftq::noticeStyle::information);
            QCOMPARE(shownNotice.request.title, gbk("友情提醒"));
        }
        verifySettled(window, !report.isEmpty());
        if (!report.isEmpty())
            QCOMPARE(window.form().透明标签1->text(), shown(report));
        // openBindWindow is non-null only when a bind window is open. When one is open, it must
        // also be visible.
        QCOMPARE(FlowFixture::openBindWindow() != nullptr, bindWindowOpens);
        if (bindWindowOpens)
            QVERIFY(FlowFixture::openBindWindow()->isVisible());
        // opened lists each address the flow opened, in order.
        QCOMPARE(m_flow->opened, shopOpens ? std::vector<std::string>{ftq::keyShopAddress}
                                           : std::vector<std::string>{});
    }

    // Through the interface a screen reader uses: the window is busy while the look-up runs,
    // and the report, once shown, is read as text and announced before the notice; a failed
    // look-up after it announces nothing and hides the report from the reader too.
    void report_readableAndAnnouncedToAssistiveTools()
    {
        AccessibilitySpy spy;
        m_service->replyToAll({unicodeEscaped(record)});
        ftq::MainWindow &window = m_flow->mainWindow();
        QAccessibleInterface *accessibleWindow = QAccessible::queryAccessibleInterface(&window);
        bool busyAtNotice = false;
        std::size_t eventsBeforeNotice = 0;
        // This hook stands in for the notice box. It records whether the window reads as busy and
        // how many accessibility events came before the notice. Returning 1 answers the box.
        m_flow->onNotice = [&](const ftq::NoticeRequest &) {
            busyAtNotice = accessibleWindow->state().busy;
            eventsBeforeNotice = spy.events.size();
            return 1;
        };

        query(window, QStringLiteral("K1"));

        QLabel *area = window.form().透明标签1;
        QAccessibleInterface *accessibleArea = QAccessible::queryAccessibleInterface(area);
        QAccessibleTextInterface *text = accessibleArea->textInterface();
        QVERIFY(text);
        // The reader gets the whole report as text, with "\n" line ends like the label.
        QCOMPARE(text->text(0, text->characterCount()), shown(report));
        QVERIFY(!accessibleArea->state().invisible);
        const auto told = spy.of(area, QAccessible::TextUpdated);
        QCOMPARE(told.size(), std::size_t(1));
        QCOMPARE(told[0].inserted, shown(report));
        QVERIFY(told[0].shown);
        const auto at = std::find_if(spy.events.begin(), spy.events.end(), [&](const auto &e) {
            return e.object == area && e.type == QAccessible::TextUpdated;
        });
        // The report's TextUpdated event has an index below the event count taken at the notice,
        // which shows it was announced before the notice.
        QVERIFY(std::size_t(at - spy.events.begin()) < eventsBeforeNotice);

        QVERIFY(busyAtNotice);
        QVERIFY(!accessibleWindow->state().busy);
        const auto busyChanges = [&] {
            const auto changes = spy.of(&window, QAccessible::StateChanged);
            return std::count_if(changes.begin(), changes.end(),
                                 [](const auto &event) { return event.changed.busy; });
        };
        // One look-up gives two busy changes: one to busy and one back.
        QCOMPARE(busyChanges(), 2);

        // An empty reply has no marker. The report's TextUpdated count stays at 1, so nothing new
        // is announced. The area turns invisible to the reader, and the busy changes reach 4.
        m_service->replyToAll({std::string()});
        query(window, QStringLiteral("K1"));
        QCOMPARE(spy.of(area, QAccessible::TextUpdated).size(), std::size_t(1));
        QVERIFY(accessibleArea->state().invisible);
        QCOMPARE(busyChanges(), 4);
    }

    void fewerGroups_leaveTheirValuesEmpty()
    {
        // The report places take, in order, groups 4, 1, 2, 3, 5 and 6. With only two groups, the
        // model place (group 4) is empty, the serial place gets group 1, and the first-activation
        // place gets group 2, which here is the model. The other three places are empty.
        ftq::setResultPattern("\"serialnumber\":\"([^\"]*)\".*\"model\":\"([^\"]*)\"");
        m_service->replyToAll({unicodeEscaped(record)});
        ftq::MainWindow &window = m_flow->mainWindow();

        query(window, QStringLiteral("K1"));

        QCOMPARE(m_flow->noticeTexts(), std::vector<std::string>{gbkOf(success)});
        verifySettled(window, true);
        QCOMPARE(
            window.form().透明标签1->text(),
            shown(QStringLiteral(u"           设备型号：  \r\n\r\n       序列号或IMEI：  "
                                 u"F2LXK0ABHG7F\r\n\r\n       首次激活日期：  iPhone 14 深空黑"
                                 u"\r\n\r\n   最后刷机激活日期：  \r\n\r\n   FaceTime激活号码：  "
                                 u"\r\n\r\n   剩余可用查询次数：  次 \r\n\r\n")));
    }

    // A record the pattern cannot read is no success: the user learns so and keeps what the
    // service sent, readable and selectable in the report area.
    void unreadableRecord_keepsTheReplyAndSaysSo_data()
    {
        // These are four patterns that read nothing: no match, an empty pattern, one the regular
        // expression engine rejects ("([" leaves a group open), and one with no capture group.
        QTest::addColumn<QString>("pattern");
        QTest::newRow("no match") << QStringLiteral("\"imei\":\"([^\"]*)\"");
        QTest::newRow("empty pattern") << QString();
        QTest::newRow("rejected pattern") << QStringLiteral("([");
        QTest::newRow("no group") << QStringLiteral("FirstActivateTime");
    }

    void unreadableRecord_keepsTheReplyAndSaysSo()
    {
        QFETCH(QString, pattern);
        ftq::setResultPattern(pattern.toStdString());
        m_service->replyToAll({unicodeEscaped(record)});
        ftq::MainWindow &window = m_flow->mainWindow();

        query(window, QStringLiteral("K1"));

        // Only the unreadable-record notice is raised, and it comes while the busy controls still
        // show.
        QCOMPARE(m_flow->noticeTexts(), std::vector<std::string>{unreadable});
        QVERIFY(m_flow->notices[0].busyShown);
        verifySettled(window, true);
        QLabel *area = window.form().透明标签1;
        // The area holds the reply exactly as sent, not a report.
        QCOMPARE(area->text(), record);
        QVERIFY(area->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    }

    // The report area shows what it can of a report or reply that runs far past it: each line cut
    // with a "…", so that the lines after a long one still show, and no more lines than it has
    // room for. 复制报告 copies the whole, exactly as the look-up brought it.
    void longReport_shownCutAndCopiedWhole_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("whole");
        QTest::addColumn<QString>("shown");

        // Only the model value grows, so the report's other lines stay short. This case checks
        // that a single long line does not push the lines after it out of view.
        const QString model(100000, u'机');
        QString longRecord = record;
        longRecord.replace(QStringLiteral(u"iPhone 14 深空黑"), model);
        QString wholeReport = report;
        wholeReport.replace(QStringLiteral(u"iPhone 14 深空黑"), model);
        // 100 bytes a line, the mark's two included: the label's 23, then 37 characters of two.
        QString shownReport = report;
        // The shown model value is cut to 37 characters followed by the mark. The whole report
        // keeps all 100,000 characters for the copy.
        shownReport.replace(QStringLiteral(u"iPhone 14 深空黑"), QString(37, u'机') + u'…');
        QTest::newRow("a value of 100,000 characters")
            << QString::fromStdString(pattern) << longRecord << shown(wholeReport)
            << shown(shownReport);

        // The first line carries the record marker, but the imei pattern cannot match. The outcome
        // is therefore an unreadable record, and the area holds the 1,001-line reply.
        QString lines = QStringLiteral("FirstActivateTime");
        QString shownLines = lines;
        for (int i = 1; i <= 1000; ++i) {
            lines += QStringLiteral("\r\nline %1").arg(i);
            if (i < 24)
                shownLines += QStringLiteral("\nline %1").arg(i);
        }
        QTest::newRow("a reply of 1,000 lines nobody can read")
            << QStringLiteral("\"imei\":\"([^\"]*)\"") << lines << shown(lines)
            << shownLines + QStringLiteral(u"\n…");
    }

    void longReport_shownCutAndCopiedWhole()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, reply);
        QFETCH(QString, whole);
        QFETCH(QString, shown);
        ftq::setResultPattern(pattern.toStdString());
        m_service->replyToAll({unicodeEscaped(reply)});
        ftq::MainWindow &window = m_flow->mainWindow();

        query(window, QStringLiteral("K1"));

        verifySettled(window, true);
        QLabel *area = window.form().透明标签1;
        QCOMPARE(area->text(), shown);
        // Clearing first keeps an earlier clipboard text from passing the comparison.
        QGuiApplication::clipboard()->clear();
        // The area's first action is the copy action named in the comment above. Triggering it
        // copies the whole reply or report, uncut.
        area->actions().at(0)->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), whole);
    }

    // A reply that never comes ends like an unknown one: the notes, no notice.
    void timedOut_showsNotesWithoutNotice()
    {
        // The reply is held back 1.5 seconds while the endpoint waits only 1 second. The look-up
        // therefore ends on its timeout before any reply arrives.
        m_service->replyToAll({unicodeEscaped(record), 1500ms});
        ftq::MainWindow &window = m_flow->mainWindow();
        window.form().编辑框1->setText(QStringLiteral("K1"));

        ftq::onQueryClicked(window, endpoint(1));

        QVERIFY(m_flow->notices.empty());
        verifySettled(window, false);
    }

    void key_trailingBlanksTrimmed_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<std::string>("body");
        // ASCII and full-width blanks at the end are removed in any mix. Blanks before or inside
        // the key stay. "&" and "=" go into the body unescaped, and Chinese text goes in as
        // code-page bytes.
        QTest::newRow("ascii and full-width mix") << QStringLiteral(u"K1 　  　") << "Key=K1"s;
        QTest::newRow("leading blank stays") << QStringLiteral(u" K1 ") << "Key= K1"s;
        QTest::newRow("blanks only") << QStringLiteral(u"  　 ") << "Key="s;
        QTest::newRow("empty") << QString() << "Key="s;
        QTest::newRow("chinese, inner blank, ampersand")
            << QStringLiteral(u"键 a&b=　") << "Key=" + gbk("键 a&b=");
    }

    void key_trailingBlanksTrimmed()
    {
        QFETCH(QString, typed);
        QFETCH(std::string, body);
        ftq::MainWindow &window = m_flow->mainWindow();

        query(window, typed);

        QCOMPARE(m_service->bodies(), std::vector<std::string>{body});
        QCOMPARE(window.form().编辑框1->text(), typed); // the box itself keeps what was typed
    }

    void alwaysOnTop_turnedOffAndWindowStaysShown()
    {
        ftq::MainWindow &window = m_flow->mainWindow();
        // In Qt, changing a window's flags hides it. The look-up clears this flag, so it must also
        // show the window again, which the last check confirms.
        ftq::setAlwaysOnTop(window, true);
        QVERIFY(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

        query(window, QStringLiteral("K1"));

        QVERIFY(!window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(window.isVisible());
    }

    void earlierReport_notShownAfterUnsuccessfulLookup()
    {
        // Only a body of "Key=good" has a reply set up. The second look-up gets none, so it ends
        // without a report, and the earlier report must not stay in view.
        m_service->reply("Key=good", {unicodeEscaped(record)});
        ftq::MainWindow &window = m_flow->mainWindow();
        query(window, QStringLiteral("good"));
        verifySettled(window, true);

        query(window, QStringLiteral("other"));

        verifySettled(window, false);
    }

    // The button stays live while a look-up waits: a second one runs to its end inside the
    // first's wait, then the first ends with its own outcome.
    void secondQueryWhileFirstWaits_bothRunToTheirEnd()
    {
        // The slow key is answered after 600 ms and the fast one at once. The timer fires at 100
        // ms, inside the slow look-up's wait.
        m_service->reply("Key=slow", {unicodeEscaped(record), 600ms});
        m_service->reply("Key=fast", {unicodeEscaped(QStringLiteral(u"请稍候再进行查询"))});
        ftq::MainWindow &window = m_flow->mainWindow();
        bool innerRan = false;
        // The inner look-up ends completely, with its notice raised and the controls settled,
        // before the outer one gets its reply.
        QTimer::singleShot(100ms, &window, [&] {
            query(window, QStringLiteral("fast"));
            innerRan = true;
            verifySettled(window, false);
        });

        query(window, QStringLiteral("slow"));

        QVERIFY(innerRan);
        QCOMPARE(m_service->bodies(), (std::vector<std::string>{"Key=slow", "Key=fast"}));
        // The inner look-up's please-wait notice comes first, then the outer one's success notice.
        // The outer one's report is what stays shown.
        QCOMPARE(m_flow->noticeTexts(),
                 (std::vector<std::string>{gbkOf(pleaseWait), gbkOf(success)}));
        verifySettled(window, true);
        QCOMPARE(window.form().透明标签1->text(), shown(report));
    }

    // The window may go while its look-up waits or its notice is up; the look-up then ends
    // without touching it.
    void mainWindowDestroyed_lookUpEndsQuietly_data()
    {
        QTest::addColumn<bool>("duringNotice");
        QTest::newRow("while the reply is awaited") << false;
        QTest::newRow("while the notice is up") << true;
    }

    void mainWindowDestroyed_lookUpEndsQuietly()
    {
        QFETCH(bool, duringNotice);
        // With no delay, the reply comes at once and the window goes while the notice is up. With
        // a 400 ms delay, the 100 ms timer deletes the window during the wait.
        m_service->replyToAll(
            {unicodeEscaped(QStringLiteral(u"key未绑定")), duringNotice ? 0ms : 400ms});
        ftq::MainWindow &window = m_flow->mainWindow();
        window.form().编辑框1->setText(QStringLiteral("K1"));
        if (duringNotice) {
            m_flow->onNotice = [](const ftq::NoticeRequest &) {
                // The notice hook deletes the window from inside the notice and still answers it.
                delete FlowFixture::openMainWindow();
                return 1;
            };
        } else {
            QTimer::singleShot(100ms, qApp, [] { delete FlowFixture::openMainWindow(); });
        }

        ftq::onQueryClicked(window, endpoint());

        // The window is gone and no bind window opened, even though the reply carried the unbound
        // marker. Only the notice-time case raised a notice.
        QVERIFY(!FlowFixture::openMainWindow());
        QCOMPARE(m_flow->notices.size(), std::size_t(duringNotice ? 1 : 0));
        QVERIFY(!FlowFixture::openBindWindow());
    }

    // Enter in the key box starts the look-up with the box's own key handler below its wait. The
    // user closes the window meanwhile: it goes at once from the screen, but is destroyed only
    // once the look-up and that handler have returned, and the look-up then ends quietly.
    void closedDuringEnterLookUp_windowOutlivesItsHandler_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("duringNotice");
        QTest::newRow("while the reply is awaited") << record << false;
        QTest::newRow("while the notice is up") << record << true;
        QTest::newRow("unbound key, while the reply is awaited")
            << QStringLiteral(u"key未绑定") << false;
    }

    void closedDuringEnterLookUp_windowOutlivesItsHandler()
    {
        QFETCH(QString, reply);
        QFETCH(bool, duringNotice);
        m_service->replyToAll({unicodeEscaped(reply), duringNotice ? 0ms : 400ms});
        ftq::MainWindow &window = m_flow->mainWindow();
        // Wires the button to the click handler the way the window's own wiring would. Enter in
        // the key box then reaches the look-up through 按钮1.
        connect(window.form().按钮1, &QPushButton::clicked, &window,
                [&window, this] { ftq::onQueryClicked(window, endpoint()); });
        // The QPointer becomes null once the window is destroyed. That lets the test tell a hidden
        // window apart from a deleted one.
        const QPointer<ftq::MainWindow> alive(&window);
        QLineEdit *keyBox = window.form().编辑框1;
        keyBox->setText(QStringLiteral("K1"));
        bool hiddenAtOnce = false;
        const auto closeWindow = [&] {
            alive->close();
            // Records right after close that the window still exists but is no longer visible.
            hiddenAtOnce = alive && !alive->isVisible();
        };
        if (duringNotice) {
            m_flow->onNotice = [&](const ftq::NoticeRequest &request) {
                // The close runs inside a real notice box, with that box's own event handling
                // under it.
                return answerInRealBox(request, closeWindow);
            };
        } else {
            // The timer uses the window as its context, so it does not fire if the window is
            // already gone.
            QTimer::singleShot(100ms, alive, closeWindow);
        }

        // This returns only after the key handler, and the look-up under it, have returned.
        QTest::keyClick(keyBox, Qt::Key_Return);

        QVERIFY(hiddenAtOnce);
        QVERIFY(alive); // still there as the key handler returned
        QCOMPARE(m_service->bodies(), std::vector<std::string>{"Key=K1"});
        QCOMPARE(m_flow->notices.size(), std::size_t(duringNotice ? 1 : 0));
        QVERIFY(!FlowFixture::openBindWindow());
        QVERIFY(m_flow->opened.empty());
        // The window is destroyed later, from the event loop. QTRY_VERIFY keeps processing events
        // until the pointer turns null.
        QTRY_VERIFY(!alive);
    }
};

// Creates the application object that the widgets need, then runs the slots in order, each between
// init and cleanup.
QTEST_MAIN(QueryRunnerTest)
#include "query_runner_test.moc"
