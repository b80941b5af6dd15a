// Hostile replies through the program as its users have it: the click on 查询 (or the binding) to
// the window and its notice laid out and painted, against a server on the loopback. Beside each,
// the same path for an ordinary reply, the floor. Counters: the GUI thread's longest stall in the
// iterations of a repetition, and how far peak memory rose above where it began. Run with
// repetitions and random interleaving so that the sides alternate.
#include "app/app_state.h"
#include "app/main_window.h"
#include "app/notice_box.h"
#include "app/open_address.h"
#include "app/window_loader.h"
#include "flows/bind_window.h"
#include "flows/program_wiring.h"
#include "flows/reply_limits.h"
#include "flows/update_window.h"
#include "ui_main_window.h"
#include "web/web_access.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

using Answer = std::function<void(httplib::Response &)>;

// The server's answer to every post, set by each benchmark.
std::mutex answerMutex;
// The server thread copies this under answerMutex for each post, so setAnswer can replace it
// between benchmarks while the server runs.
Answer answer;
int port = 0;

std::string url(const char *path)
{
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

void setAnswer(Answer next)
{
    std::lock_guard lock(answerMutex);
    answer = std::move(next);
}

Answer body(std::string text)
{
    return [text = std::move(text)](httplib::Response &response) {
        response.set_content(text, "text/html");
    };
}

// A chunked body of `total` bytes.
Answer chunked(std::size_t total)
{
    // httplib passes the bytes sent so far; each call writes one 64 KiB piece until offset reaches
    // total, so the body is total rounded up to whole pieces (100 KiB asked gives 128 KiB).
    return [total](httplib::Response &response) {
        static const std::string piece(64 * 1024, 'x');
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

// A record as the service writes it, every character beyond ASCII escaped, with `model`.
std::string record(const QString &model)
{
    const QString json =
        QStringLiteral(u"{\"SerialNumber\":\"F2LXK0ABHG7F\",\"FirstActivateTime\":"
                       u"\"2023-05-01 10:22:31\",\"LastRestoreTime\":\"2024-01-15 "
                       u"08:00:00\",\"Model\":\"") +
        model + QStringLiteral(u"\",\"FaceTime\":\"+86 138 0013 8000\",\"Remain\":\"97\"}");
    std::string out;
    // Each UTF-16 unit from 0x80 up becomes a six-byte escape: a model of 512K units of 机, 1 MiB
    // as UTF-16, becomes about 3 MiB of body.
    for (const QChar c : json) {
        if (c.unicode() < 0x80)
            out += static_cast<char>(c.unicode());
        else
            out += QString::asprintf("\\u%04x", c.unicode()).toStdString();
    }
    return out;
}

// Six capture groups, in the order the record writes its fields.
const std::string pattern = "\"serialnumber\":\"([^\"]*)\".*\"firstactivatetime\":\"([^\"]*)\".*"
                            "\"lastrestoretime\":\"([^\"]*)\".*\"model\":\"([^\"]*)\".*"
                            "\"facetime\":\"([^\"]*)\".*\"remain\":\"([^\"]*)\"";

// Reads a line such as "VmRSS:  12345 kB": stol skips the spaces and stops at the unit; -1 when no
// line has the field.
long statusKb(const std::string &field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(field + ":"))
            return std::stol(line.substr(field.size() + 1));
    }
    return -1;
}

// Runs `flow` once an iteration, with the GUI thread's gaps and the peak memory watched.
void watched(benchmark::State &state, const std::function<void()> &flow)
{
    QTimer meter;
    meter.setTimerType(Qt::PreciseTimer);
    meter.setInterval(2);
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    // Ticks every 2 ms only while events are served; the gap since the last tick is how long the
    // GUI thread was busy elsewhere.
    QObject::connect(&meter, &QTimer::timeout, [&] {
        longest = std::max(longest, clock.elapsed() - last);
        last = clock.elapsed();
    });
    // Writing 5 resets the kernel's peak resident size (VmHWM) to the current size, so the reading
    // below covers only this repetition.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = statusKb("VmRSS");
    for (auto _ : state) {
        clock.start();
        // Restarted per iteration, so time between iterations, when the timer is stopped, never
        // counts as a stall.
        last = 0;
        meter.start();
        flow();
        // Closes the last gap of the iteration, which no tick ends once the flow returns.
        longest = std::max(longest, clock.elapsed() - last);
        meter.stop();
    }
    state.counters["longest_stall_ms"] = static_cast<double>(longest);
    // Both figures are kB, so dividing by 1024 gives MB.
    state.counters["peak_growth_MB"] = static_cast<double>(statusKb("VmHWM") - before) / 1024;
}

// Loaded once in main, before any benchmark runs.
ftq::MainWindow *mainWindow = nullptr;

void lookUp(benchmark::State &state, const Answer &reply)
{
    setAnswer(reply);
    watched(state, [] {
        // The click runs the flow wired by wireFlowsWith against the loopback server; grab then
        // lays out and paints the window as it now stands.
        mainWindow->form().按钮1->click();
        mainWindow->grab();
    });
}

void bind(benchmark::State &state, const Answer &reply)
{
    setAnswer(reply);
    // One window per repetition, made and shown outside the timed loop; it posts to the binding
    // path with the binding limit.
    ftq::BindWindow window({url("/KeyBinding.php"), std::nullopt, ftq::replyLimits::binding});
    window.show();
    watched(state, [&] {
        window.bindKey("K1", "C39ZZ1234567");
        window.grab();
    });
}

// UTF-8 percent-encoding: one 绑 takes 3 bytes and so 9 characters.
std::string percentEncoded(const QString &text)
{
    return QUrl::toPercentEncoding(text).toStdString();
}

} // namespace

int main(int argc, char **argv)
{
    // Offscreen only when no platform is set, so windows are laid out and painted without a
    // display.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const ftq::WebAccess web;
    benchmark::Initialize(&argc, argv);

    httplib::Server server;
    // One request per connection, so each iteration opens a new one.
    server.set_keep_alive_max_count(1);
    // The answer is copied under the lock and called outside it, so a long chunked body never
    // blocks setAnswer.
    server.Post("/.*", [](const httplib::Request &, httplib::Response &response) {
        Answer current;
        {
            std::lock_guard lock(answerMutex);
            current = answer;
        }
        current(response);
    });
    port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    // Spins until the server listens, so the first post is not refused.
    while (!server.is_running())
        std::this_thread::yield();

    // An empty directory for the main window's keys, removed when main returns.
    const QTemporaryDir keys;
    ftq::initAppState();
    ftq::setResultPattern(pattern);
    // Every notice is made, laid out and painted as the user would see it, then answered.
    ftq::setNoticeAnswerer([](const ftq::NoticeRequest &request) {
        ftq::NoticeRequest shown = request;
        // Shown with no owner.
        shown.owner = nullptr;
        const std::unique_ptr<QMessageBox> box = ftq::makeNoticeBox(shown);
        box->show();
        box->grab();
        // 1 is OK's code, as if the user pressed OK.
        return 1;
    });
    // No address is opened during the run.
    ftq::setAddressOpener([](const std::string &) {});
    ftq::WindowLoader &windows = ftq::programWindows();
    const ftq::LookupEndpoints lookup{
        {url("/AppleSearch.php"), std::nullopt, ftq::replyLimits::lookup},
        {url("/KeyBinding.php"), std::nullopt, ftq::replyLimits::binding}};
    windows.define(
        ftq::mainWindowId, [&keys] { return new ftq::MainWindow(keys.path()); },
        [&](QWidget *window) {
            ftq::wireFlowsWith(windows, static_cast<ftq::MainWindow &>(*window),
                               ftq::UpdateCheckSettings{}, lookup);
        });
    // FirstWindow leaves it hidden; it is shown once the key text is in place.
    mainWindow =
        static_cast<ftq::MainWindow *>(windows.load(ftq::mainWindowId, ftq::LoadMode::FirstWindow));
    mainWindow->form().编辑框1->setText(QStringLiteral("K1"));
    mainWindow->show();

    // The unreadable body is marker.size() plus limit minus marker.size() bytes: exactly the
    // lookup limit.
    const std::size_t limit = ftq::replyLimits::lookup;
    const std::string marker = "FirstActivateTime";
    QString lines;
    // Each line encodes to 273 characters (30 × 9 plus "%0A"); the loop stops at or past the
    // binding limit less 1000, so the reply stays at least 727 below the limit.
    while (percentEncoded(lines).size() < ftq::replyLimits::binding - 1000)
        lines += QString(30, u'绑') + QStringLiteral("\n");
    const struct
    {
        const char *name;
        void (*flow)(benchmark::State &, const Answer &);
        Answer reply;
    } cases[] = {
        {"lookup/floor_a_record", lookUp, body(record(QStringLiteral(u"iPhone 14 深空黑")))},
        {"lookup/report_value_1MB", lookUp, body(record(QString(512 * 1024, u'机')))},
        {"lookup/unreadable_4MB", lookUp, body(marker + std::string(limit - marker.size(), 'x'))},
        {"lookup/chunked_40MB_refused", lookUp, chunked(10 * limit)},
        {"binding/floor_already_bound", bind,
         body(percentEncoded(QStringLiteral(u"该key已经被绑定")))},
        {"binding/reply_60KB_shown", bind, body(percentEncoded(lines))},
        {"binding/reply_640KB_refused", bind,
         body(std::string(10 * ftq::replyLimits::binding, 'x'))},
    };
    for (const auto &c : cases) {
        // Each case's flow and reply are copied into its benchmark; real time counts, since the
        // flows wait on the server thread.
        benchmark::RegisterBenchmark(c.name, [flow = c.flow, reply = c.reply](
                                                 benchmark::State &state) { flow(state, reply); })
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Runs the windows' destruction handlers while the application and server still exist.
    windows.destroyAll();
    // stop makes listen_after_bind return, so join can finish.
    server.stop();
    serving.join();
    return 0;
}
