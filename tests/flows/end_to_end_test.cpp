// The look-up and the binding as a user meets them: the program's own wiring, the update check
// and both flows aimed at the stand-in on a free loopback port, every box answered by the test.
#include "tests/flows/gbk_text.h"

#include "app/app_state.h"
#include "app/build_constants.h"
#include "app/main_window.h"
#include "app/notice_box.h"
#include "app/open_address.h"
#include "app/program_end.h"
#include "app/widget_text.h"
#include "app/window_loader.h"
#include "flows/bind_window.h"
#include "flows/program_wiring.h"
#include "flows/reply_limits.h"
#include "flows/update_window.h"
#include "tools/standin/lookup.h"
#include "tools/standin/service.h"
#include "ui_bind_window.h"
#include "ui_main_window.h"
#include "web/web_access.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <memory>
#include <optional>
#include <random>

namespace {

constexpr int yes = 6;

const QString success = QStringLiteral(u"查询成功！");
const QString unbound = QStringLiteral(u"key未绑定 请进行绑定！");
const QString pleaseWait =
    QStringLiteral(u"抱歉！为保证系统稳定 每隔十分钟才能进行查询一次 请稍后查询 谢谢！");
const QString invalidKey = QStringLiteral(u"请输入有效KEY 即将打开key获取页面！");
const QString bound = QStringLiteral(u"绑定成功！请进行查询！");

// The report exactly as the main window holds it, for the device `serial` of DEMO-UNBOUND or
// DEMO-RECORD.
std::string reportOf(const char *model, const char *serial, int lookupsLeft)
{
    return gbk(std::string("           设备型号：  ") + model + "\r\n\r\n       序列号或IMEI：  " +
               serial +
               "\r\n\r\n       首次激活日期：  2023-05-01 10:22:31\r\n\r\n"
               "   最后刷机激活日期：  2024-01-15 08:00:00\r\n\r\n"
               "   FaceTime激活号码：  +86 138 0013 8000\r\n\r\n"
               "   剩余可用查询次数：  " +
               std::to_string(lookupsLeft) + "次 \r\n\r\n");
}

std::string utf8(std::string_view gbkText)
{
    return ftq::fromUtf16(ftq::toUtf16(gbkText, ftq::codepage::gbk), ftq::codepage::utf8);
}

std::string text(const QString &shown)
{
    return shown.toStdString();
}

} // namespace

class EndToEndTest : public QObject
{
    Q_OBJECT

    std::optional<ftq::WebAccess> m_web;
    std::unique_ptr<ftq::standin::Running> m_standin;
    std::unique_ptr<QTemporaryDir> m_keys;
    std::vector<std::string> m_notices; // UTF-8
    std::vector<std::string> m_opened;

    // Starts the program as startUp does, its flows aimed at `standin` with `limitSeconds` for
    // each request, and waits for the update check to reveal the main window.
    ftq::MainWindow *start(const ftq::standin::Running &standin,
                           std::optional<int> limitSeconds = std::nullopt)
    {
        ftq::WindowLoader &windows = ftq::programWindows();
        ftq::UpdateCheckSettings check;
        check.connectionTestAddress = standin.url(ftq::standin::homePath);
        check.pageAddress = standin.url(ftq::standin::updatePath);
        check.supportContact = ftq::supportContact;
        check.windows = &windows;
        const ftq::LookupEndpoints lookup{
            {standin.url(ftq::standin::lookupPath), limitSeconds, ftq::replyLimits::lookup},
            {standin.url(ftq::standin::bindingPath), limitSeconds, ftq::replyLimits::binding}};
        windows.define(
            ftq::mainWindowId, [this] { return new ftq::MainWindow(m_keys->path()); },
            [&windows, check, lookup](QWidget *window) {
                auto &main = static_cast<ftq::MainWindow &>(*window);
                ftq::wireFlowsWith(windows, main, check, lookup);
                main.onMainWindowCreated();
            });
        windows.load(ftq::mainWindowId, ftq::LoadMode::FirstWindow);
        auto *main = static_cast<ftq::MainWindow *>(windows.find(ftq::mainWindowId));
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(main->isVisible() && !windows.find(ftq::updateWindowId),
                                     20000);
        }();
        return main;
    }

    // Types `key` into the main window and presses 查询; returns when the look-up has ended.
    static void lookUp(ftq::MainWindow &main, const std::string &key)
    {
        main.form().编辑框1->setText(ftq::toShownText(key));
        main.form().按钮1->click();
    }

    static ftq::BindWindow *bindWindow()
    {
        return static_cast<ftq::BindWindow *>(ftq::programWindows().find(ftq::bindWindowId));
    }

    static void bind(ftq::BindWindow &window, const std::string &key, const std::string &serial)
    {
        window.form().编辑框1->setText(ftq::toShownText(key));
        window.form().编辑框2->setText(ftq::toShownText(serial));
        window.form().按钮1->click();
    }

    // Exactly one of the report and the notes, and the busy controls down.
    static bool settled(ftq::MainWindow &main, bool reportShown)
    {
        Ui::MainWindow &form = main.form();
        return !form.图片框1->isVisible() && !form.透明标签3->isVisible() &&
               form.透明标签1->isVisible() == reportShown &&
               form.透明标签2->isVisible() == !reportShown;
    }

    static std::string reportShown(ftq::MainWindow &main)
    {
        return ftq::fromUiText(
            main.form().透明标签1->text().replace(u'\n', QStringLiteral("\r\n")));
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_web.emplace();
        ftq::initAppState();
        ftq::setAddressOpener([this](const std::string &address) { m_opened.push_back(address); });
        ftq::setNoticeAnswerer([this](const ftq::NoticeRequest &request) {
            m_notices.push_back(utf8(request.message));
            return request.style == ftq::noticeStyle::yesNo ? yes : 1;
        });
    }

    void cleanupTestCase()
    {
        ftq::setNoticeAnswerer({});
        ftq::setAddressOpener({});
        m_web.reset();
    }

    void init()
    {
        m_keys = std::make_unique<QTemporaryDir>();
        m_standin = std::make_unique<ftq::standin::Running>(*ftq::standin::findScenario("current"));
        m_notices.clear();
        m_opened.clear();
    }

    void cleanup()
    {
        ftq::programWindows().destroyAll();
        m_standin.reset();
    }

    // The pattern comes from the stand-in's update page, the record from its look-up: all six
    // values land in the report; the same key again soon after is asked to wait.
    void recordThenPleaseWait()
    {
        ftq::MainWindow *main = start(*m_standin);
        QVERIFY(main);
        lookUp(*main, "DEMO-RECORD \xA1\xA1 ");
        QCOMPARE(m_notices, std::vector{text(success)});
        QVERIFY(settled(*main, true));
        QCOMPARE(reportShown(*main), reportOf("iPhone 14 Pro 深空黑色", "F2LXK0ABHG7F", 97));

        lookUp(*main, "DEMO-RECORD");
        QCOMPARE(m_notices.back(), text(pleaseWait));
        QVERIFY(settled(*main, false));
        QVERIFY(m_opened.empty());
    }

    // An unbound key opens the binding window; once bound, its look-up reads the bound device.
    void unboundKeyIsBoundThenFound()
    {
        ftq::MainWindow *main = start(*m_standin);
        QVERIFY(main);
        lookUp(*main, "DEMO-UNBOUND");
        QCOMPARE(m_notices, std::vector{text(unbound)});
        QVERIFY(settled(*main, false));
        ftq::BindWindow *window = bindWindow();
        QVERIFY(window && window->isVisible());

        bind(*window, "DEMO-UNBOUND", "C39ZZ1234567");
        QCOMPARE(m_notices.back(), text(bound));
        QTRY_VERIFY(!bindWindow() || !bindWindow()->isVisible());

        lookUp(*main, "DEMO-UNBOUND");
        QCOMPARE(m_notices.back(), text(success));
        QVERIFY(settled(*main, true));
        QCOMPARE(reportShown(*main), reportOf("iPhone 13 午夜色", "C39ZZ1234567", 20));
    }

    // Binding a key that serves a device already, and one the service does not know: the
    // refusals as the service words them.
    void bindingRefusals()
    {
        ftq::MainWindow *main = start(*m_standin);
        QVERIFY(main);
        main->form().按钮2->click();
        ftq::BindWindow *window = bindWindow();
        QVERIFY(window && window->isVisible());

        bind(*window, "DEMO-RECORD", "C39ZZ1234567");
        QCOMPARE(m_notices.back(),
                 "当前Key已经被绑定使用，请联系客服QQ：" + utf8(ftq::supportContact));
        bind(*window, "NOT-A-KEY", "C39ZZ1234567");
        QCOMPARE(m_notices.back(), std::string("key无效，绑定失败"));
        QVERIFY(bindWindow()->isVisible());
    }

    void pleaseWaitAndInvalidKey()
    {
        ftq::MainWindow *main = start(*m_standin);
        QVERIFY(main);
        lookUp(*main, "DEMO-WAIT");
        QCOMPARE(m_notices, std::vector{text(pleaseWait)});
        QVERIFY(settled(*main, false));
        QVERIFY(m_opened.empty());

        lookUp(*main, "NOT-A-KEY");
        QCOMPARE(m_notices.back(), text(invalidKey));
        QVERIFY(settled(*main, false));
        QCOMPARE(m_opened, std::vector<std::string>{ftq::keyShopAddress});

        lookUp(*main, "DEMO-OTHER");
        QCOMPARE(m_notices.size(), 2u); // nothing said of an answer without a marker
        QVERIFY(settled(*main, false));
    }

    // Every request meets a random fault or reply, or a refused connection, with a one-second
    // limit: each look-up ends settled, whatever came, and bindings go through the window the
    // look-up opened.
    // FTQ_FAULT_RUNS sets how many look-ups.
    void faultRun()
    {
        ftq::standin::Scenario scenario = *ftq::standin::findScenario("faults");
        scenario.stallSeconds = 2;
        auto faulty = std::make_unique<ftq::standin::Running>(scenario);
        const int port = faulty->port();
        ftq::MainWindow *main = start(*faulty, 1);
        QVERIFY(main);

        const int runs = qEnvironmentVariableIntValue("FTQ_FAULT_RUNS") > 0
                             ? qEnvironmentVariableIntValue("FTQ_FAULT_RUNS")
                             : 120;
        std::mt19937 random(11);
        const auto &keys = ftq::standin::demoKeys();
        int reports = 0;
        int bindings = 0;
        qint64 longest = 0;
        QElapsedTimer total;
        total.start();
        for (int i = 0; i < runs; ++i) {
            // Now and then the service is down and the connection refused.
            const bool down = i % 25 == 24;
            if (down)
                faulty.reset();
            QElapsedTimer one;
            one.start();
            lookUp(*main, keys[random() % keys.size()].key);
            longest = std::max(longest, one.elapsed());
            if (down) {
                faulty = std::make_unique<ftq::standin::Running>(scenario, port);
                QCOMPARE(faulty->port(), port);
            }
            const bool report = main->form().透明标签1->isVisible();
            QVERIFY2(settled(*main, report), qPrintable(QString::number(i)));
            reports += report;
            if (ftq::BindWindow *window = bindWindow(); window && window->isVisible()) {
                bind(*window, "DEMO-UNBOUND", "C39ZZ1234567");
                ++bindings;
                if (bindWindow())
                    bindWindow()->close();
            }
        }
        qInfo("%d look-ups (%d reports), %d bindings in %lld ms; the longest look-up %lld ms", runs,
              reports, bindings, total.elapsed(), longest);
    }
};

QTEST_MAIN(EndToEndTest)
#include "end_to_end_test.moc"
