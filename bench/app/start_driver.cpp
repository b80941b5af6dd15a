// app_start_driver bare | app BASE: starts like the program, its update check aimed at the
// stand-in at BASE ("http://127.0.0.1:PORT"), or with the bare window; at the first paint of the
// main window prints "<CLOCK_MONOTONIC ns at paint> <peak RSS KiB>" and quits.
#include "bare_window.h"

#include "app/app_state.h"
#include "app/main_window.h"
#include "app/open_address.h"
#include "app/program_end.h"
#include "app/window_loader.h"
#include "flows/program_wiring.h"
#include "flows/update_window.h"
#include "web/web_access.h"

#include <QApplication>
#include <QEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/resource.h>

namespace {

class FirstPaint : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            // The next turn of the loop comes after the painted window was flushed.
            QTimer::singleShot(0, this, [] {
                timespec now{};
                clock_gettime(CLOCK_MONOTONIC, &now);
                rusage usage{};
                getrusage(RUSAGE_SELF, &usage);
                std::printf("%lld %ld\n", now.tv_sec * 1000000000LL + now.tv_nsec, usage.ru_maxrss);
                std::fflush(stdout);
                // The paint may come inside the update window's modal loop, before the main loop runs.
                ftq::endProgram(0);
            });
        }
        return false;
    }

private:
    bool m_seen = false;
};

} // namespace

int main(int argc, char **argv)
{
    const bool bare = argc > 1 && std::strcmp(argv[1], "bare") == 0;
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    FirstPaint firstPaint;

    if (bare) {
        QWidget *window = makeBareWindow();
        window->installEventFilter(&firstPaint);
        window->show();
        const int code = QApplication::exec();
        delete window;
        return code;
    }

    if (argc < 3)
        return 2;
    const std::string base = argv[2];
    const ftq::WebAccess web; // as the program holds it, for the whole run

    // As startUp does, with the key files in a scratch directory and no browser at the end.
    const QTemporaryDir keys;
    ftq::setAddressOpener([](const std::string &) {});
    ftq::initAppState();
    ftq::ProgramEnd end(&ftq::releaseAppState);
    ftq::WindowLoader &windows = ftq::programWindows();
    windows.define(
        ftq::mainWindowId,
        [&] {
            auto *window = new ftq::MainWindow(keys.path());
            window->installEventFilter(&firstPaint);
            return window;
        },
        [&](QWidget *window) {
            auto &mainWindow = static_cast<ftq::MainWindow &>(*window);
            ftq::UpdateCheckSettings check = ftq::programUpdateCheck(windows);
            check.connectionTestAddress = base + "/";
            check.pageAddress = base + "/update.html";
            ftq::wireFlowsWith(windows, mainWindow, check);
            mainWindow.onMainWindowCreated();
        });
    windows.load(ftq::mainWindowId, ftq::LoadMode::FirstWindow);
    end.run();
    windows.destroyAll();
    return 0;
}
