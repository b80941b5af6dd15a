// Replies written to hurt, from a server in the test, through the program's own flows, windows and
// reply limits: each ends in its flow's failure path, or shows what a window can show, while the
// GUI thread never stalls for long and memory stays bounded. Every notice is laid out and painted
// as the user would see it.
#include "tests/flows/flow_fixture.h"

#include "app/app_state.h"
#include "app/build_constants.h"
#include "app/program_end.h"
#include "flows/query_runner.h"
#include "flows/reply_limits.h"
#include "flows/update_window.h"
#include "ui_update_window.h"
#include "web/web_access.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

using namespace std::chrono_literals;

namespace {

// Generous bounds for a loaded two-core machine under the sanitizers; a reply laid out whole
// stalls the window for seconds and takes gigabytes.
constexpr qint64 stallBoundMs = 1000;
constexpr long memoryBoundMb = 256;

// The longest time the GUI thread went without serving a 5 ms timer.
class GapMeter
{
public:
    GapMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }
    void start()
    {
        m_longest = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    qint64 stop()
    {
        tick();
        m_timer.stop();
        return m_longest;
    }

private:
    void tick()
    {
        const qint64 now = m_clock.elapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

// A field of /proc/self/status, in kB.
long statusKb(const std::string &field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(field + ":"))
            return std::stol(line.substr(field.size() + 1));
    }
    return -1;
}

// The peak resident memory since the last reset, as the kernel keeps it.
void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

using Answer = std::function<void(httplib::Response &)>;

Answer body(std::string text)
{
    return [text = std::move(text)](httplib::Response &response) {
        response.set_content(text, "text/html");
    };
}

const std::string piece(64 * 1024, 'x');

// `length` announced, and sent for as long as the client reads.
Answer announced(std::size_t length)
{
    return [length](httplib::Response &response) {
        response.set_content_provider(
            length, "text/html", [](std::size_t, std::size_t left, httplib::DataSink &sink) {
                return sink.write(piece.data(), std::min(left, piece.size()));
            });
    };
}

// A chunked body of `total` bytes, without a length.
Answer chunked(std::size_t total)
{
    return [total](httplib::Response &response) {
        response.set_chunked_content_provider("text/html",
                                              [total](std::size_t offset, httplib::DataSink &sink) {
                                                  if (offset >= total) {
                                                      sink.done();
                                                      return true;
                                                  }
                                                  return sink.write(piece.data(), piece.size());
                                              });
    };
}

// The remote side: each path answers as the case says.
class HostileServer
{
public:
    HostileServer()
        : m_server([this](httplib::Server &server) {
              const auto serve = [this](const httplib::Request &request,
                                        httplib::Response &response) {
                  Answer answer;
                  {
                      std::lock_guard lock(m_mutex);
                      const auto it = m_answers.find(request.path);
                      if (it != m_answers.end())
                          answer = it->second;
                  }
                  if (answer)
                      answer(response);
              };
              server.Get("/.*", serve);
              server.Post("/.*", serve);
          })
    {
        answer("/home", body("<html><body>welcome</body></html>"));
    }

    void answer(const std::string &path, Answer answer)
    {
        std::lock_guard lock(m_mutex);
        m_answers[path] = std::move(answer);
    }
    std::string url(const std::string &path) const { return m_server.url(path); }

private:
    std::mutex m_mutex;
    std::map<std::string, Answer> m_answers;
    LocalServer m_server; // last: stops before the rest goes
};

// The update page with the fields as the blog post carries them, in code page 936.
std::string updatePage(const std::string &latestVersion, const std::string &text,
                       const std::string &force)
{
    return gbk("<html><body><p>当前｛v1.1｝版本</p><p>最新｛") + latestVersion +
           gbk("｝版本</p><p>更新｛http://dl.example/v2.zip｝地址<br  />历史｛") + text +
           gbk("｝内容<br  />强制｛") + force +
           gbk("｝更新</p><p>匹配【(.*)】文本</p></body></html>");
}

// An update text of `size` bytes in lines of some 500 bytes.
std::string longUpdateText(std::size_t size)
{
    std::string text;
    while (text.size() < size)
        text += gbk("修复查询问题") + std::string(488, 'x') + "\r\n";
    text.resize(size);
    return text;
}

std::string cutMark()
{
    return gbk("…");
}

const std::string serverFailed = gbk("链接服务器失败  请稍后重试！");
const std::string success = gbk("查询成功！");
const std::string unreadable =
    gbk("抱歉！查询结果无法读取 服务器返回的内容已显示在窗口中 请复制后联系客服QQ：") +
    ftq::supportContact;

using Texts = std::vector<std::string>;

} // namespace

Q_DECLARE_METATYPE(Answer)
Q_DECLARE_METATYPE(Texts)

class HostileReplyTest : public QObject
{
    Q_OBJECT

    std::optional<ftq::WebAccess> m_web; // as the program holds it, for the whole run
    std::unique_ptr<HostileServer> m_server;
    std::unique_ptr<QTemporaryDir> m_keys;
    Texts m_notices;
    std::vector<std::string> m_opened;
    GapMeter m_meter;

    // Runs `flow` with the GUI thread and memory watched; fails when either went past its bound.
    void watched(const std::function<void()> &flow)
    {
        resetPeakMemory();
        const long before = statusKb("VmRSS");
        m_meter.start();
        flow();
        const qint64 stall = m_meter.stop();
        const long grown = (statusKb("VmHWM") - before) / 1024;
        qInfo("%s: longest GUI stall %lld ms, peak memory +%ld MB", QTest::currentDataTag(), stall,
              grown);
        QVERIFY2(stall < stallBoundMs, qPrintable(QString::number(stall)));
        QVERIFY2(grown < memoryBoundMb, qPrintable(QString::number(grown)));
    }

    // The update check as the update window runs it, against the server; returns once the window
    // has closed or the check asked the program to end.
    void runUpdateCheck()
    {
        ftq::UpdateCheckSettings settings;
        settings.connectionTestAddress = m_server->url("/home");
        settings.pageAddress = m_server->url("/update");
        settings.connectionLimitSeconds = 60;
        settings.pageLimitSeconds = 60;
        settings.supportContact = ftq::supportContact;
        ftq::ProgramEnd end([] {});
        QPointer<ftq::UpdateWindow> window = new ftq::UpdateWindow(settings);
        window->setAttribute(Qt::WA_DeleteOnClose);
        connect(window, &QObject::destroyed, qApp, [] { QCoreApplication::exit(0); });
        window->show();
        window->onUpdateWindowCreated();
        end.run();
        delete window.data();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_web.emplace();
        ftq::initAppState();
        ftq::setAddressOpener([this](const std::string &address) { m_opened.push_back(address); });
        // Every box is made, laid out and painted as it would be shown, then answered: OK, or No
        // to the offered update.
        ftq::setNoticeAnswerer([this](const ftq::NoticeRequest &request) {
            m_notices.push_back(request.message);
            ftq::NoticeRequest shown = request;
            shown.owner = nullptr;
            const std::unique_ptr<QMessageBox> box = ftq::makeNoticeBox(shown);
            box->show();
            box->grab();
            return request.style == ftq::noticeStyle::yesNo ? 7 : 1;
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
        m_server = std::make_unique<HostileServer>();
        m_keys = std::make_unique<QTemporaryDir>();
        m_notices.clear();
        m_opened.clear();
    }
    void cleanup() { m_server.reset(); }

    void lookUp_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<Texts>("notices");
        QTest::addColumn<bool>("reportShown");

        const std::size_t limit = ftq::replyLimits::lookup;
        const std::string marker = "FirstActivateTime";
        QTest::newRow("announced 2 GB") << announced(std::size_t{2} << 30) << Texts{} << false;
        QTest::newRow("chunked 1 GB") << chunked(std::size_t{1} << 30) << Texts{} << false;
        QTest::newRow("a byte over the limit")
            << body(marker + std::string(limit + 1 - marker.size(), 'x')) << Texts{} << false;
        // Escaped six bytes a character: 3 MB on the way, a 1 MB value once decoded.
        QString record = sampleRecord;
        record.replace(QStringLiteral(u"iPhone 14 深空黑"), QString(512 * 1024, u'机'));
        QTest::newRow("a 1 MB report value")
            << body(unicodeEscaped(record)) << Texts{success} << true;
        QTest::newRow("4 MB record nobody can read")
            << body(marker + std::string(limit - marker.size(), 'x')) << Texts{unreadable} << true;
        std::string escapes = marker;
        while (escapes.size() + 6 <= limit)
            escapes += "\\u4e2d";
        QTest::newRow("4 MB of \\u escapes") << body(escapes) << Texts{unreadable} << true;
        QTest::newRow("4 MB of line breaks")
            << body(marker + std::string(limit - marker.size(), '\n')) << Texts{unreadable} << true;
    }

    // Refused replies end as the look-up ends without an answer: the notes, no notice. Replies
    // within the limit show as far as the report area can show them.
    void lookUp()
    {
        QFETCH(Answer, answer);
        QFETCH(Texts, notices);
        QFETCH(bool, reportShown);
        ftq::setResultPattern(samplePattern);
        m_server->answer("/AppleSearch.php", answer);
        ftq::MainWindow window(m_keys->path());
        window.show();
        window.form().编辑框1->setText(QStringLiteral("K1"));

        watched([&] {
            ftq::onQueryClicked(window,
                                {m_server->url("/AppleSearch.php"), 60, ftq::replyLimits::lookup});
            // The report area is painted as the user sees it.
            window.grab();
        });

        QCOMPARE(m_notices, notices);
        QCOMPARE(window.form().透明标签1->isVisible(), reportShown);
        QCOMPARE(window.form().透明标签2->isVisible(), !reportShown);
        if (reportShown) {
            const QString shown = window.form().透明标签1->text();
            QVERIFY2(shown.size() <= 2048, qPrintable(QString::number(shown.size())));
            QVERIFY(shown.contains(u'…'));
        }
    }

    void binding_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<std::size_t>("noticeSize");

        QTest::newRow("a 10 MB reply") << body(std::string(10 << 20, 'x')) << std::size_t{0};
        QTest::newRow("chunked 1 GB") << chunked(std::size_t{1} << 30) << std::size_t{0};
        QTest::newRow("announced 2 GB") << announced(std::size_t{2} << 30) << std::size_t{0};
        // Just within the limit, in lines of 30 characters: the notice shows twenty of them.
        QString text;
        while (percentEncoded(text).size() < ftq::replyLimits::binding - 1000)
            text += QString(30, u'绑') + QStringLiteral("\n");
        QTest::newRow("60 KB shown as it came") << body(percentEncoded(text)) << std::size_t{1};
    }

    // A refused reply is shown as the empty reply it became; one within the limit as far as a
    // notice shows it.
    void binding()
    {
        QFETCH(Answer, answer);
        QFETCH(std::size_t, noticeSize);
        m_server->answer("/KeyBinding.php", answer);
        ftq::BindWindow window({m_server->url("/KeyBinding.php"), 60, ftq::replyLimits::binding});
        window.show();

        watched([&] { window.bindKey("K1", "C39ZZ1234567"); });

        QCOMPARE(m_notices.size(), 1u);
        if (noticeSize == 0) {
            QCOMPARE(m_notices[0], std::string());
        } else {
            QVERIFY(m_notices[0].size() <= 1200);
            QVERIFY(m_notices[0].starts_with(gbk("绑绑绑")));
            QVERIFY(m_notices[0].ends_with(cutMark()));
        }
    }

    void updateCheck_data()
    {
        QTest::addColumn<QString>("path"); // what answers as the case says
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<Texts>("notices");

        const std::string longVersion(30 * 1024, 'v');
        QTest::newRow("a 30 KB latest version")
            << QStringLiteral("/update") << body(updatePage(longVersion, gbk("更快"), "1"))
            << Texts{gbk("发现新版本程序") + std::string(62, 'v') + cutMark() +
                     gbk("是否前往更新?\r\n\r\n更新内容：\r\n      更快")};
        QTest::newRow("a 10 MB update text")
            << QStringLiteral("/update") << body(updatePage("v2", longUpdateText(10 << 20), "2"))
            << Texts{serverFailed};
        QTest::newRow("an update text just within the limit")
            << QStringLiteral("/update")
            << body(updatePage("v2", longUpdateText(ftq::replyLimits::updatePage - 1000), "2"))
            << Texts{"forced", gbk("即将打开最新版本下载地址")};
        QTest::newRow("announced 2 GB page")
            << QStringLiteral("/update") << announced(std::size_t{2} << 30) << Texts{serverFailed};
        QTest::newRow("chunked 1 GB page")
            << QStringLiteral("/update") << chunked(std::size_t{1} << 30) << Texts{serverFailed};
        QTest::newRow("home page without end")
            << QStringLiteral("/home") << chunked(std::size_t{1} << 30)
            << Texts{gbk("您的电脑未连接互联网 请检查！")};
    }

    // A refused page fails the check as an unreadable one does; long fields reach the log and
    // the notices as far as those show them.
    void updateCheck()
    {
        QFETCH(QString, path);
        QFETCH(Answer, answer);
        QFETCH(Texts, notices);
        m_server->answer(path.toStdString(), answer);

        watched([&] { runUpdateCheck(); });

        QCOMPARE(m_notices.size(), notices.size());
        for (std::size_t i = 0; i < notices.size(); ++i) {
            if (notices[i] == "forced") {
                QVERIFY(m_notices[i].starts_with(
                    gbk("发现新版本程序v2请前往更新！\r\n\r\n更新内容：\r\n      修复查询问题")));
                QVERIFY(m_notices[i].ends_with(cutMark()));
                QVERIFY(m_notices[i].size() <= 1200);
            } else {
                QCOMPARE(m_notices[i], notices[i]);
            }
        }
    }
};

QTEST_MAIN(HostileReplyTest)
#include "hostile_reply_test.moc"
