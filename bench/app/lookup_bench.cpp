// A look-up's round trip, from the click on 查询 to the report painted, against the stand-in on
// the loopback, beside a bare libcurl post of the same body to the same endpoint for the same
// reply, and beside the program's request routine alone (the same post from a worker thread while
// the GUI thread waits in its event loop). The program is as users have it: every look-up kept in
// a history on the disk, and "查询成功！" really shown (and closed as soon as it has painted)
// before the next click; the click's time is to the report painted, the counters say when the
// notice showed and when the look-up ended, and p50_ms and p90_ms the median and 90th
// percentile of single look-ups and posts. Run with repetitions and random interleaving so that
// the sides alternate.
#include "bench/app/notice_closer.h"

#include "app/app_state.h"
#include "app/main_window.h"
#include "app/notice_box.h"
#include "app/open_address.h"
#include "app/window_loader.h"
#include "flows/history/history_store.h"
#include "flows/history_wiring.h"
#include "flows/program_wiring.h"
#include "flows/query_runner.h"
#include "flows/reply_limits.h"
#include "flows/service_endpoint.h"
#include "flows/update_window.h"
#include "text/codepage.h"
#include "tools/standin/lookup.h"
#include "tools/standin/service.h"
#include "ui_main_window.h"
#include "web/web_access.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr char key[] = "DEMO-RECORD";
const std::string body = std::string("Key=") + key;

ftq::standin::Running *standin = nullptr;
ftq::MainWindow *mainWindow = nullptr;

using Clock = std::chrono::steady_clock;

// Notes the first paint of the report after each look-up.
class PaintWatch : public QObject
{
public:
    std::optional<Clock::time_point> painted;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !painted)
            painted = Clock::now();
        return false;
    }
};

double millisecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Every iteration's time, for the median and the 90th percentile of single look-ups: a run's
// time is their mean, which a few slow ones on a busy machine pull far up.
class Spread
{
public:
    void add(double milliseconds) { m_times.push_back(milliseconds); }
    void report(benchmark::State &state)
    {
        if (m_times.empty())
            return;
        std::sort(m_times.begin(), m_times.end());
        state.counters["p50_ms"] = m_times[m_times.size() / 2];
        state.counters["p90_ms"] = m_times[m_times.size() * 9 / 10];
    }

private:
    std::vector<double> m_times;
};

std::size_t collect(char *data, std::size_t size, std::size_t count, void *reply)
{
    static_cast<std::string *>(reply)->append(data, size * count);
    return size * count;
}

// What the client does per look-up, a fresh handle and connection, less everything but the post.
void barePost(benchmark::State &state)
{
    const std::string url = standin->url(ftq::standin::lookupPath);
    Spread spread;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        std::string reply;
        CURL *curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
        if (curl_easy_perform(curl) != CURLE_OK || reply.find("FirstActivateTime") == reply.npos)
            state.SkipWithError("the bare post brought no record");
        curl_easy_cleanup(curl);
        spread.add(millisecondsBetween(start, Clock::now()));
    }
    spread.report(state);
}

void requestRoutine(benchmark::State &state)
{
    const ftq::ServiceEndpoint endpoint{standin->url(ftq::standin::lookupPath), std::nullopt,
                                        ftq::replyLimits::lookup};
    Spread spread;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        if (ftq::postForm(endpoint, body).find("FirstActivateTime") == std::string::npos)
            state.SkipWithError("the request routine brought no record");
        spread.add(millisecondsBetween(start, Clock::now()));
    }
    spread.report(state);
}

void clickToReportPainted(benchmark::State &state)
{
    Ui::MainWindow &form = mainWindow->form();
    form.编辑框1->setText(QString::fromLatin1(key));
    PaintWatch watch;
    form.透明标签1->installEventFilter(&watch);
    NoticeCloser notices;
    double noticeShown = 0;
    double lookupDone = 0;
    Spread spread;
    for (auto _ : state) {
        watch.painted.reset();
        notices.shown.reset();
        const Clock::time_point click = Clock::now();
        // Returns once the look-up is over: the entry kept, the notice shown and closed.
        form.按钮1->click();
        const Clock::time_point done = Clock::now();
        if (!watch.painted || !notices.shown || !form.透明标签1->isVisible()) {
            state.SkipWithError("the look-up painted no report or showed no notice");
            break;
        }
        state.SetIterationTime(millisecondsBetween(click, *watch.painted) / 1000);
        spread.add(millisecondsBetween(click, *watch.painted));
        noticeShown += millisecondsBetween(click, *notices.shown);
        lookupDone += millisecondsBetween(click, done);
    }
    const auto perLookup = benchmark::Counter::kAvgIterations;
    state.counters["notice_ms"] = benchmark::Counter(noticeShown, perLookup);
    state.counters["done_ms"] = benchmark::Counter(lookupDone, perLookup);
    spread.report(state);
}

} // namespace

int main(int argc, char **argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const ftq::WebAccess web;
    benchmark::Initialize(&argc, argv);

    ftq::standin::Scenario scenario = *ftq::standin::findScenario("current");
    scenario.lookupIntervalSeconds = 0; // every look-up brings the record
    ftq::standin::Running running(scenario);
    standin = &running;

    // The program's wiring without the update check, keeping its history on the disk as users'
    // does (in the working folder; not a memory file system).
    const QTemporaryDir keys;
    const QTemporaryDir data(QDir::currentPath() + QStringLiteral("/lookup-bench-XXXXXX"));
    ftq::HistoryStore history(data.filePath(QStringLiteral("history.sqlite3")));
    ftq::initAppState();
    ftq::setResultPattern(ftq::fromUtf16(
        ftq::toUtf16(ftq::standin::reportPattern, ftq::codepage::utf8), ftq::codepage::gbk));
    ftq::setAddressOpener([](const std::string &) {});
    ftq::WindowLoader &windows = ftq::programWindows();
    const ftq::LookupEndpoints lookup{
        {running.url(ftq::standin::lookupPath), std::nullopt, ftq::replyLimits::lookup},
        {running.url(ftq::standin::bindingPath), std::nullopt, ftq::replyLimits::binding}};
    windows.define(
        ftq::mainWindowId, [&keys] { return new ftq::MainWindow(keys.path()); },
        [&](QWidget *window) {
            auto &main = static_cast<ftq::MainWindow &>(*window);
            ftq::wireFlowsWith(windows, main, ftq::UpdateCheckSettings{}, lookup);
            ftq::wireHistory(main, history);
        });
    mainWindow =
        static_cast<ftq::MainWindow *>(windows.load(ftq::mainWindowId, ftq::LoadMode::FirstWindow));
    mainWindow->show();

    benchmark::RegisterBenchmark("lookup/bare_post", barePost)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("lookup/request_routine", requestRoutine)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("lookup/click_to_report_painted", clickToReportPainted)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    windows.destroyAll();
    ftq::setLookupRecorder({});
    return 0;
}
