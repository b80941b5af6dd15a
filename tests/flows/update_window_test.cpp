// The start sequence and the update check end to end: the main window's creation loads the update
// window, whose check runs against the stand-in of the remote side on a free loopback port, with
// the notice boxes answered by the test.
#include "tests/app/accessibility_spy.h"
#include "tests/flows/gbk_text.h"

#include "app/app_state.h"
#include "app/build_constants.h"
#include "app/key_choice.h"
#include "app/main_window.h"
#include "app/notice_box.h"
#include "app/open_address.h"
#include "app/program_end.h"
#include "app/widget_text.h"
#include "app/window_loader.h"
#include "flows/program_wiring.h"
#include "flows/update_window.h"
#include "skin/skin.h"
#include "tools/standin/service.h"
#include "ui_main_window.h"
#include "ui_update_window.h"
#include "web/web_access.h"
#include "web/worker.h"

#include <QAccessible>
#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

using ftq::standin::Scenario;
using namespace std::chrono_literals;

// Registers Scenario and std::vector<std::string> as metatypes so that QTest::addColumn and QFETCH
// can carry them through data rows.
Q_DECLARE_METATYPE(Scenario)
Q_DECLARE_METATYPE(std::vector<std::string>)

namespace {

// The answerer installed in init returns m_answer for yes/no boxes and ok for every other style,
// so these must match the codes the program checks for.
constexpr int yes = 6; // button codes as the answerer gives them
constexpr int no = 7;
constexpr int ok = 1;

// Every expected log begins with this text; joined puts it in front of the row's lines.
const std::string first = gbk("正在检查是否链接互联网.....");
// The last of these lines is what start polls for: once the log ends with it, the check is
// fetching the page and whileFetching runs.
const std::vector<std::string> connected = {gbk("\r\n\r\n检查互联网连接------成功"),
                                            gbk("\r\n\r\n当前版本v1.0------成功"),
                                            gbk("\r\n\r\n正在检查更新.....")};
const std::string upToDate = gbk("\r\n\r\n您的程序版本为最新版本！");
// Appears both in the newVersion log lines and in the question and forcedNotice texts, so it has
// to match the text the standin scenarios serve.
const std::string updateText = gbk("修复查询结果显示不全的问题，加快查询速度");
const std::vector<std::string> newVersion = {gbk("\r\n\r\n发现新版本......v1.1"),
                                             gbk("\r\n\r\n更新内容：  "),
                                             gbk("\r\n\r\n           ") + updateText};
// The only message that outcomes expects to use the yes/no style; every other notice is checked
// against the other style.
const std::string question =
    gbk("发现新版本程序v1.1是否前往更新?\r\n\r\n更新内容：\r\n      ") + updateText;
const std::string forcedNotice =
    gbk("发现新版本程序v1.1请前往更新！\r\n\r\n更新内容：\r\n      ") + updateText;
const std::string pattern = gbk(ftq::standin::reportPattern);

// Builds the whole expected log from its parts. For example, joined(connected) gives first
// followed by the three connected lines, in that order.
std::string joined(std::vector<std::string> lines)
{
    std::string text = first;
    for (const std::string &line : lines)
        text += line;
    return text;
}

// The left list is taken by value, so `connected + newVersion` yields a new list and leaves both
// constants unchanged.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The result of findScenario is dereferenced without a check, so the name must be one that the
// standin defines.
Scenario scenario(const char *name)
{
    return *ftq::standin::findScenario(name);
}

// Copies a named scenario and overwrites one string of its update fields through a member pointer.
// `*s.update` is dereferenced, so the scenario must carry update fields.
Scenario withUpdate(const char *name, std::string ftq::standin::UpdateFields::*field,
                    std::string value)
{
    Scenario s = scenario(name);
    (*s.update).*field = std::move(value);
    return s;
}

// Notes what the start shows on its way: the log as the update window closes, and what stands
// where when each window first shows.
class Watch : public QObject
{
public:
    // Overwritten on each Close of the update window. start falls back to it when the window is
    // already gone.
    std::string log;
    // Captured only on the first Show of the main window; mainShown guards later shows.
    QString keyWhenMainShown;
    bool mainShown = false;
    // These three are set on each Show of the update window, but only while the loader already
    // holds a main window.
    QString skinWhenUpdateShown;
    QString keyWhenUpdateShown;
    bool mainHiddenWhenUpdateShown = false;

protected:
    // Installed on qApp in init, so it sees events for every object in the program, not only for
    // the two windows.
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (auto *update = qobject_cast<ftq::UpdateWindow *>(object)) {
            if (event->type() == QEvent::Close)
                log = update->logText();
            // Looked up through the loader at each event, because the main window may not exist
            // yet or may already be destroyed.
            auto *main =
                static_cast<ftq::MainWindow *>(ftq::programWindows().find(ftq::mainWindowId));
            if (event->type() == QEvent::Show && main) {
                skinWhenUpdateShown = qApp->styleSheet();
                keyWhenUpdateShown = main->form().编辑框1->text();
                mainHiddenWhenUpdateShown = !main->isVisible();
            }
        }
        if (auto *main = qobject_cast<ftq::MainWindow *>(object)) {
            if (event->type() == QEvent::Show && !mainShown) {
                mainShown = true;
                keyWhenMainShown = main->form().编辑框1->text();
            }
        }
        // Returning false lets every event reach its target unchanged; the filter only watches.
        return false;
    }
};

// What one start came to.
struct Outcome
{
    std::string log;
    // True when the program left its loop by its own exit code rather than the 99 of the test's
    // leave timer.
    bool ended = false;
    // Read right after load returns, so it shows whether the check has already replaced the
    // "stale" value set by start.
    std::string pattern;
};

} // namespace

// Each test slot runs between init and cleanup, which install a fresh notice answerer, address
// opener, key directory and event filter, and destroy all windows afterwards.
class UpdateWindowTest : public QObject
{
    Q_OBJECT

    std::optional<ftq::WebAccess> m_web; // as the program holds it, for the whole run
    // Gives each test a fresh, empty key location; it is handed to every MainWindow that start
    // creates, and writeKeyChoice fills it.
    std::unique_ptr<QTemporaryDir> m_keys;
    // Every notice request that the answerer received, in order of arrival.
    std::vector<ftq::NoticeRequest> m_notices;
    std::vector<std::string> m_opened;
    // Reset to no in init; outcomes sets it from the row before the start.
    int m_answer = no;
    std::unique_ptr<Watch> m_watch;

    // Both lookups return null while the window is not loaded or after destroyAll; static_cast
    // assumes each id holds that window type.
    ftq::MainWindow *mainWindow() const
    {
        return static_cast<ftq::MainWindow *>(ftq::programWindows().find(ftq::mainWindowId));
    }
    ftq::UpdateWindow *updateWindow() const
    {
        return static_cast<ftq::UpdateWindow *>(ftq::programWindows().find(ftq::updateWindowId));
    }

    // Starts as the program does with the check aimed at `settings`; `whileFetching` runs once
    // the check has logged that it fetches the page. Returns when the update window is gone or
    // the program was asked to end.
    Outcome start(ftq::UpdateCheckSettings settings,
                  std::function<void(ftq::UpdateWindow &)> whileFetching = {})
    {
        ftq::initAppState();
        // Seeds a marker value, so a test can tell a stored pattern, even an empty one, from no
        // store at all.
        ftq::setResultPattern("stale");
        // Built with an empty callback; its run returns the exit code of the event loop, which
        // decides Outcome::ended.
        ftq::ProgramEnd end([] {});
        ftq::WindowLoader &windows = ftq::programWindows();
        settings.windows = &windows;
        settings.supportContact = ftq::supportContact;
        // The after-creation hook captures settings and windows by reference, so it is only valid
        // while start is on the stack.
        windows.define(
            ftq::mainWindowId, [this] { return new ftq::MainWindow(m_keys->path()); },
            [&](QWidget *window) {
                auto &main = static_cast<ftq::MainWindow &>(*window);
                ftq::wireFlowsWith(windows, main, settings);
                main.onMainWindowCreated();
            });

        // Polls every 10 ms and stops before calling whileFetching, so that callback runs at most
        // once, and only after the check has logged its third connected line.
        QTimer poll;
        if (whileFetching) {
            poll.setInterval(10);
            connect(&poll, &QTimer::timeout, this, [&] {
                ftq::UpdateWindow *update = updateWindow();
                if (update && update->logText().ends_with(connected.back())) {
                    poll.stop();
                    whileFetching(*update);
                }
            });
            poll.start();
        }
        // Everything below reads what the start left behind once load returns.
        windows.load(ftq::mainWindowId, ftq::LoadMode::FirstWindow);

        Outcome outcome;
        outcome.pattern = ftq::resultPattern();
        // If the update window still exists, its current log is taken; otherwise the log that
        // Watch saved when it closed.
        outcome.log = updateWindow() ? updateWindow()->logText() : m_watch->log;
        // A program asked to end leaves its loop at once; one that goes on is left by the test.
        QTimer leave;
        leave.setSingleShot(true);
        connect(&leave, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        // For example, if nothing in the program exits within 300 ms, run returns 99 and ended is
        // false; any earlier exit code makes ended true.
        leave.start(300);
        outcome.ended = end.run() != 99;
        return outcome;
    }

    // Points the connection test at the home path and the page at the update path, with a
    // 10-second limit for each; callers may shorten either limit.
    static ftq::UpdateCheckSettings aimedAt(const ftq::standin::Running &standin)
    {
        ftq::UpdateCheckSettings settings;
        settings.connectionTestAddress = standin.url(ftq::standin::homePath);
        settings.pageAddress = standin.url(ftq::standin::updatePath);
        settings.connectionLimitSeconds = 10;
        settings.pageLimitSeconds = 10;
        return settings;
    }

    // Messages only, in request order, so that they compare directly against a row's expected
    // list.
    std::vector<std::string> noticeTexts() const
    {
        std::vector<std::string> texts;
        for (const ftq::NoticeRequest &notice : m_notices)
            texts.push_back(notice.message);
        return texts;
    }

private Q_SLOTS:
    // A single WebAccess serves all tests: it is created before the first test and dropped after
    // the last.
    void initTestCase() { m_web.emplace(); }
    void cleanupTestCase() { m_web.reset(); }
    void init()
    {
        m_keys = std::make_unique<QTemporaryDir>();
        m_notices.clear();
        m_opened.clear();
        m_answer = no;
        m_watch = std::make_unique<Watch>();
        qApp->installEventFilter(m_watch.get());
        // Records every opened address except the home page, so m_opened holds only download
        // attempts.
        ftq::setAddressOpener([this](const std::string &address) {
            // The main window opens the home page when it goes; only downloads matter here.
            if (address != ftq::homePageAddress)
                m_opened.push_back(address);
        });
        ftq::setNoticeAnswerer([this](const ftq::NoticeRequest &request) {
            m_notices.push_back(request);
            return request.style == ftq::noticeStyle::yesNo ? m_answer : ok;
        });
    }

    // destroyAll lets the next test load fresh windows; applySkin(0) undoes the skin the start
    // applies.
    void cleanup()
    {
        ftq::programWindows().destroyAll();
        qApp->removeEventFilter(m_watch.get());
        ftq::setNoticeAnswerer({});
        ftq::setAddressOpener({});
        ftq::applySkin(0);
    }

    // Each row gives the scenario and the yes/no answer, then the expected log lines, notices,
    // whether the program ended, whether the main window shows and is on top, whether a download
    // opened, and whether a pattern was stored.
    void outcomes_data()
    {
        QTest::addColumn<Scenario>("scenario");
        QTest::addColumn<int>("answer");
        QTest::addColumn<std::vector<std::string>>("logLines");
        QTest::addColumn<std::vector<std::string>>("notices");
        QTest::addColumn<bool>("ended");
        QTest::addColumn<bool>("mainShown");
        QTest::addColumn<bool>("onTop");
        QTest::addColumn<bool>("downloadOpened");
        QTest::addColumn<bool>("patternStored");

        const std::string serverFailed = gbk("链接服务器失败  请稍后重试！");
        const std::string noPattern =
            gbk("链接服务器失败 请稍后重试 或联系QQ") + ftq::supportContact;
        const std::string yesNotice = gbk("即将打开 最新版本下载地址！");
        const std::string forcedOpen = gbk("即将打开最新版本下载地址");
        const std::string badAddress = gbk("下载地址无效 未能打开 请联系QQ") + ftq::supportContact;
        // Shared by the three rows where the page cannot be used: the connected lines followed by
        // the server-failure line.
        const auto failedLines = connected + std::vector{gbk("\r\n\r\n链接服务器失败  请稍后重试")};

        // The only row where the main window ends up on top: no notice is shown and the program
        // keeps running.
        QTest::newRow("up to date")
            << scenario("current") << no << connected + std::vector{upToDate}
            << std::vector<std::string>{} << false << true << true << false << true;
        // Logs the same lines as the up-to-date row, but the missing pattern brings a notice and
        // the program ends with the main window hidden.
        QTest::newRow("up to date, no pattern")
            << scenario("no-pattern") << no << connected + std::vector{upToDate}
            << std::vector{noPattern} << true << false << false << false << true;
        QTest::newRow("page unreadable")
            << scenario("unreadable") << no << failedLines << std::vector{serverFailed} << true
            << false << false << false << true;
        // With latestAfterTag false, the page gives the check no version to read, and the check
        // fails as it does for an unreadable page.
        Scenario noTag = scenario("current");
        noTag.latestAfterTag = false;
        QTest::newRow("latest version not after a tag")
            << noTag << no << failedLines << std::vector{serverFailed} << true << false << false
            << false << true;
        // The page is held back here; outcomes cuts the page limit to one second, so the fetch
        // times out and fails.
        QTest::newRow("page fetch times out")
            << scenario("silent") << no << failedLines << std::vector{serverFailed} << true << false
            << false << false << true;
        QTest::newRow("offered, yes")
            << scenario("offered") << yes << connected + newVersion
            << std::vector{question, yesNotice} << true << false << false << true << true;
        // Declining leaves the program running with the main window shown, but not on top, and
        // opens nothing.
        QTest::newRow("offered, no")
            << scenario("offered") << no << connected + newVersion << std::vector{question} << false
            << true << false << false << true;
        QTest::newRow("offered without pattern, no")
            << withUpdate("offered", &ftq::standin::UpdateFields::resultPattern, "") << no
            << connected + newVersion << std::vector{question} << false << true << false << false
            << true;
        // The forced scenario notifies and opens the download without asking, so the answer is
        // never used.
        QTest::newRow("forced") << scenario("forced") << no << connected + newVersion
                                << std::vector{forcedNotice, forcedOpen} << true << false << false
                                << true << true;
        // A force-flag value other than the forced scenario's makes the check offer the update
        // instead of forcing it.
        QTest::newRow("other force flag is offered")
            << withUpdate("offered", &ftq::standin::UpdateFields::forceFlag, "3") << no
            << connected + newVersion << std::vector{question} << false << true << false << false
            << true;
        // In both invalid-address rows the open attempt is refused with badAddress, m_opened stays
        // empty, and the program still ends.
        QTest::newRow("forced, download not a web address")
            << withUpdate("forced", &ftq::standin::UpdateFields::downloadAddress, "file:///bin/sh")
            << no << connected + newVersion << std::vector{forcedNotice, forcedOpen, badAddress}
            << true << false << false << false << true;
        QTest::newRow("offered, yes, download a local program")
            << withUpdate("offered", &ftq::standin::UpdateFields::downloadAddress, "xterm -e sh")
            << yes << connected + newVersion << std::vector{question, yesNotice, badAddress} << true
            << false << false << false << true;
        // The only row where patternStored is false: the check stops at the connection test,
        // before any page is read.
        QTest::newRow("connection test stalls")
            << scenario("offline") << no << std::vector{gbk("\r\n\r\n检查互联网连接------失败")}
            << std::vector{gbk("您的电脑未连接互联网 请检查！")} << true << false << false << false
            << false;
    }

    void outcomes()
    {
        QFETCH(Scenario, scenario);
        QFETCH(int, answer);
        QFETCH(std::vector<std::string>, logLines);
        QFETCH(std::vector<std::string>, notices);
        QFETCH(bool, ended);
        QFETCH(bool, mainShown);
        QFETCH(bool, onTop);
        QFETCH(bool, downloadOpened);
        QFETCH(bool, patternStored);
        // The answerer reads m_answer when a box comes up, so it must be set before start.
        m_answer = answer;
        const ftq::standin::Running standin(scenario);
        ftq::UpdateCheckSettings settings = aimedAt(standin);
        // A short limit where the stand-in holds its answer back; the program keeps its own.
        if (scenario.homeSilent)
            settings.connectionLimitSeconds = 1;
        if (scenario.pageSilent)
            settings.pageLimitSeconds = 1;

        const Outcome outcome = start(settings);

        // Both sides are converted with toUiText, so the comparison is made on the text as the UI
        // shows it.
        QCOMPARE(ftq::toUiText(outcome.log), ftq::toUiText(joined(logLines)));
        QCOMPARE(noticeTexts(), notices);
        for (const ftq::NoticeRequest &notice : m_notices) {
            // The question is expected to use one style and every other notice another; all
            // notices share a single title.
            QCOMPARE(notice.style, notice.message == question ? 4 : 0x40);
            QCOMPARE(notice.title, gbk("友情提醒"));
        }
        QCOMPARE(outcome.ended, ended);
        QCOMPARE(mainWindow()->isVisible(), mainShown);
        QCOMPARE(mainWindow()->windowFlags().testFlag(Qt::WindowStaysOnTopHint), onTop);
        // QTRY is used because activation reaches the main window through later events, not during
        // start.
        if (onTop)
            QTRY_COMPARE(QApplication::activeWindow(), mainWindow());
        // The update window closes only when the main window shows; on an end it goes with the
        // program.
        QCOMPARE(updateWindow() == nullptr, mainShown);
        // The opened address must be exactly the standin's download URL for v1.1.
        if (downloadOpened)
            QCOMPARE(m_opened, std::vector{standin.url("/download/ftquery-v1.1.zip")});
        else
            QVERIFY(m_opened.empty());
        // The scenario's pattern is expected when it has update fields and serves its page;
        // otherwise an empty one is expected.
        const std::string storedPattern =
            scenario.update && !scenario.pageSilent ? gbk(scenario.update->resultPattern) : "";
        QCOMPARE(outcome.pattern, patternStored ? storedPattern : std::string("stale"));
    }

    // The standin lives only inside the inner block, so its address points at a port that nothing
    // listens on anymore.
    void noServer_failsWithoutFetchingThePage()
    {
        std::string address;
        {
            const ftq::standin::Running gone(scenario("current"));
            address = gone.url(ftq::standin::homePath);
        }
        ftq::UpdateCheckSettings settings;
        settings.connectionTestAddress = address;
        settings.pageAddress = address + "update.html";
        const Outcome outcome = start(settings);
        // The log holds only the connection failure, so the page address was never reached.
        QCOMPARE(outcome.log, first + gbk("\r\n\r\n检查互联网连接------失败"));
        QCOMPARE(noticeTexts(), std::vector{gbk("您的电脑未连接互联网 请检查！")});
        QVERIFY(outcome.ended);
        QVERIFY(!mainWindow()->isVisible());
        QCOMPARE(outcome.pattern, std::string("stale"));
    }

    // Skin and remembered key are in place before the update window shows, and the key stands in
    // the field when the main window first shows.
    void startSequence_skinAndKeyComeBeforeTheUpdateWindow()
    {
        // The key is written with spaces around it, and both reads expect those spaces kept, not
        // trimmed.
        ftq::writeKeyChoice(m_keys->path(), {true, gbk(" 键 A1 ")});
        const ftq::standin::Running standin(scenario("current"));
        start(aimedAt(standin));
        // The skin and key must already be in place when the update window first shows, while the
        // main window is still hidden.
        QCOMPARE(m_watch->skinWhenUpdateShown, ftq::skinStyleSheet(14));
        QCOMPARE(m_watch->keyWhenUpdateShown, QStringLiteral(" 键 A1 "));
        QVERIFY(m_watch->mainHiddenWhenUpdateShown);
        QVERIFY(m_watch->mainShown);
        QCOMPARE(m_watch->keyWhenMainShown, QStringLiteral(" 键 A1 "));
        // Matches the version in the second connected line.
        QCOMPARE(ftq::currentVersion(), std::string("v1.0"));
    }

    // Closed by hand during the check: the program ends rather than wait with no window, nothing
    // more is shown or opened, and the worker ends without touching the window, which a box of
    // the check's own kept alive until the box was gone.
    void closedByHand_endsTheProgramAndTheWorkerWithIt_data()
    {
        QTest::addColumn<Scenario>("scenario");
        QTest::addColumn<bool>("duringBox");
        QTest::addColumn<std::vector<std::string>>("logLines");
        // With duringBox false the close happens through whileFetching; with true it happens from
        // within a box's own loop.
        QTest::newRow("while the page is fetched") << scenario("silent") << false << connected;
        QTest::newRow("while the failure notice is up")
            << scenario("unreadable") << true
            << connected + std::vector{gbk("\r\n\r\n链接服务器失败  请稍后重试")};
        QTest::newRow("while the question is up")
            << scenario("offered") << true << connected + newVersion;
    }

    void closedByHand_endsTheProgramAndTheWorkerWithIt()
    {
        QFETCH(Scenario, scenario);
        QFETCH(bool, duringBox);
        QFETCH(std::vector<std::string>, logLines);
        // Kept in an optional so the test can destroy it later and release a held page while the
        // worker still waits.
        std::optional<ftq::standin::Running> standin(std::in_place, scenario);
        ftq::UpdateCheckSettings settings = aimedAt(*standin);
        // Long enough that the held page cannot time out before the test releases it.
        settings.pageLimitSeconds = 30;
        // A QPointer becomes null once the window is deleted, which the check after destroyAll
        // relies on.
        QPointer<ftq::UpdateWindow> closed;
        bool hiddenAtOnce = false;
        const auto closeByHand = [&](ftq::UpdateWindow &update) {
            closed = &update;
            update.close();
            // Records whether close hid the window at once, before any later event runs.
            hiddenAtOnce = closed && !closed->isVisible();
        };
        if (duringBox) {
            // A real box, whose own loop runs while the user closes the window behind it.
            ftq::setNoticeAnswerer([&](ftq::NoticeRequest request) {
                m_notices.push_back(request);
                // The box is shown without an owner.
                request.owner = nullptr;
                const std::unique_ptr<QMessageBox> box = ftq::makeNoticeBox(request);
                // Using the update window as the timer's context drops the call if that window is
                // already gone; otherwise the close runs 50 ms into the box's exec loop.
                QTimer::singleShot(50ms, updateWindow(), [&] { closeByHand(*updateWindow()); });
                box->exec();
                return 0;
            });
        }

        // When duringBox is true, the answerer does the closing, so no whileFetching callback is
        // passed.
        const Outcome outcome =
            start(settings, duringBox ? std::function<void(ftq::UpdateWindow &)>() : closeByHand);

        QVERIFY(hiddenAtOnce);
        QVERIFY(outcome.ended);
        QVERIFY(!mainWindow()->isVisible());
        QCOMPARE(m_notices.size(), std::size_t(duringBox ? 1 : 0));
        QCOMPARE(outcome.log, joined(logLines));

        ftq::programWindows().destroyAll();
        QVERIFY(!closed);
        standin.reset(); // a held page goes out now and the worker wakes
        // Waits for the worker to finish after the released page wakes it; a worker still running
        // after 10 seconds fails the test.
        QVERIFY(ftq::waitForThreads(10s));
        const std::string storedPattern =
            scenario.update && !scenario.pageSilent ? gbk(scenario.update->resultPattern) : "";
        // The worker still stores the pattern even though the window it served is gone.
        QCOMPARE(ftq::resultPattern(), storedPattern);
        // Gives any late event from the worker a chance to run before the test checks that nothing
        // more was shown or opened.
        QTest::qWait(100);
        QCOMPARE(m_notices.size(), std::size_t(duringBox ? 1 : 0));
        QVERIFY(m_opened.empty());
    }

    // Loaded by the start as a modal dialog, it is one to a screen reader too.
    void duringTheCheck_aModalDialogToAssistiveTools()
    {
        // The silent scenario holds the page back, so the window is still up and modal when it is
        // inspected.
        std::optional<ftq::standin::Running> standin(std::in_place, scenario("silent"));
        QAccessible::Role role = QAccessible::NoRole;
        QAccessible::State state;
        start(aimedAt(*standin), [&](ftq::UpdateWindow &update) {
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&update);
            role = accessible->role();
            state = accessible->state();
            update.close();
        });
        QCOMPARE(role, QAccessible::Dialog);
        QVERIFY(state.modal);
        ftq::programWindows().destroyAll();
        // Destroying the standin releases the held page; QTRY then waits for the woken worker to
        // leave the pattern empty.
        standin.reset();
        QTRY_COMPARE(ftq::resultPattern(), std::string());
    }

    // Each line is added at the end, so a screen reader is told of that line alone rather than
    // of the whole log again; what shows and what the log holds stay the same.
    void log_appendsEachLine()
    {
        ftq::UpdateWindow window({});
        window.show();
        QPlainTextEdit *log = window.form().编辑框1;
        // The opening line goes in before the spy starts, so the spy sees only the appends made
        // inside the loop.
        window.appendLine(first);
        AccessibilitySpy spy;
        std::string held = first;
        for (const std::string &line : connected) {
            // The insertion must be reported at the old end of the text, which shows the line was
            // appended and the text not rebuilt.
            const int end = int(log->toPlainText().size());
            window.appendLine(line);
            held += line;
            const auto told = spy.of(log, QAccessible::TextInserted);
            QVERIFY(!told.empty());
            QCOMPARE(told.back().position, end);
            // Paragraph separators are mapped to newlines so the reported text can be compared
            // with toShownText.
            QCOMPARE(QString(told.back().inserted).replace(QChar::ParagraphSeparator, u'\n'),
                     ftq::toShownText(line));
        }
        // Neither removals nor whole-text updates may be reported; either would make a screen
        // reader read the whole log again.
        QVERIFY(spy.of(log, QAccessible::TextRemoved).empty());
        QVERIFY(spy.of(log, QAccessible::TextUpdated).empty());
        QCOMPARE(window.logText(), held);
        QCOMPARE(log->toPlainText(), ftq::toShownText(held));
    }

    void window_captionSizeAndLog()
    {
        ftq::UpdateWindow window({});
        window.show();
        QCOMPARE(window.windowTitle(), QStringLiteral("检查更新"));
        QCOMPARE(window.frameGeometry(), QRect(50, 50, 280, 142));
        QPlainTextEdit *log = window.form().编辑框1;
        QCOMPARE(log->geometry(), QRect(0, 0, 272, 112));
        QVERIFY(log->isReadOnly());
        QCOMPARE(log->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        const QImage shot = log->grab().toImage();
        QCOMPARE(shot.pixelColor(shot.width() / 3, shot.height() / 2), QColor(0, 0, 0));

        // 时钟1 brings the caret to the end of the log once a second.
        window.appendLine(gbk("\r\n\r\n第一行"));
        window.appendLine(gbk("\r\n\r\n第二行"));
        // Each "\r\n" in the log text appears as a single newline in the widget.
        QCOMPARE(log->toPlainText(), QStringLiteral("\n\n第一行\n\n第二行"));
        auto *clock = window.findChild<QTimer *>(QStringLiteral("时钟1"));
        QVERIFY(clock);
        QCOMPARE(clock->interval(), 1000);
        QTextCursor cursor = log->textCursor();
        // The caret is moved to the start, so only 时钟1 can bring it back to the end within the two
        // seconds allowed.
        cursor.setPosition(0);
        log->setTextCursor(cursor);
        QTRY_COMPARE_WITH_TIMEOUT(log->textCursor().position(), log->toPlainText().size(), 2000);
    }
};

// Provides a QApplication-based main, which the widget tests need.
QTEST_MAIN(UpdateWindowTest)
#include "update_window_test.moc"
