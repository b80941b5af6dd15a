// A look-up's round trip, from the click on 查询 to the report painted, against the stand-in on
// the loopback, beside a bare libcurl post of the same body to the same endpoint for the same
// reply, and beside the program's request routine alone (the same post from a worker thread while
// the GUI thread waits in its event loop). Run with repetitions and random interleaving so that
// the sides alternate.
#include "app/app_state.h"
#include "app/main_window.h"
#include "app/notice_box.h"
#include "app/open_address.h"
#include "app/window_loader.h"
#include "flows/program_wiring.h"
#include "flows/reply_limits.h"
#include "flows/service_endpoint.h"
#include "flows/update_window.h"
#include "text/codepage.h"
#include "tools/standin/lookup.h"
#include "tools/standin/service.h"
#include "ui_main_window.h"
#include "web/web_access.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr char key[] = "DEMO-RECORD";
const std::string body = std::string("Key=") + key;

ftq::standin::Running *standin = nullptr;
ftq::MainWindow *mainWindow = nullptr;

// Notes the first paint of the report after each look-up.
class PaintWatch : public QObject
{
public:
    bool painted = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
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
    for (auto _ : state) {
        std::string reply;
        CURL *curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
        if (curl_easy_perform(curl) != CURLE_OK || reply.find("FirstActivateTime") == reply.npos)
            state.SkipWithError("the bare post brought no record");
        curl_easy_cleanup(curl);
    }
}

void requestRoutine(benchmark::State &state)
{
    const ftq::ServiceEndpoint endpoint{standin->url(ftq::standin::lookupPath), std::nullopt,
                                        ftq::replyLimits::lookup};
    for (auto _ : state) {
        if (ftq::postForm(endpoint, body).find("FirstActivateTime") == std::string::npos)
            state.SkipWithError("the request routine brought no record");
    }
}

void clickToReportPainted(benchmark::State &state)
{
    Ui::MainWindow &form = mainWindow->form();
    form.编辑框1->setText(QString::fromLatin1(key));
    PaintWatch watch;
    form.透明标签1->installEventFilter(&watch);
    for (auto _ : state) {
        watch.painted = false;
        form.按钮1->click();
        while (!watch.painted)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (!form.透明标签1->isVisible())
            state.SkipWithError("the look-up showed no report");
    }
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

    // The program's wiring without the update check; every notice answered at once.
    const QTemporaryDir keys;
    ftq::initAppState();
    ftq::setResultPattern(ftq::fromUtf16(
        ftq::toUtf16(ftq::standin::reportPattern, ftq::codepage::utf8), ftq::codepage::gbk));
    ftq::setNoticeAnswerer([](const ftq::NoticeRequest &) { return 1; });
    ftq::setAddressOpener([](const std::string &) {});
    ftq::WindowLoader &windows = ftq::programWindows();
    const ftq::LookupEndpoints lookup{
        {running.url(ftq::standin::lookupPath), std::nullopt, ftq::replyLimits::lookup},
        {running.url(ftq::standin::bindingPath), std::nullopt, ftq::replyLimits::binding}};
    windows.define(
        ftq::mainWindowId, [&keys] { return new ftq::MainWindow(keys.path()); },
        [&](QWidget *window) {
            ftq::wireFlowsWith(windows, static_cast<ftq::MainWindow &>(*window),
                               ftq::UpdateCheckSettings{}, lookup);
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
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    windows.destroyAll();
    return 0;
}
