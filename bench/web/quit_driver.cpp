// web_quit_driver DELAY_MS [URL]: quits DELAY_MS after its start, while a request for URL waits on
// the main thread's event loop (none without URL), and prints "<CLOCK_MONOTONIC ns at the quit
// request>". quit_bench.py takes the process's end.
#include "web/web_access.h"
#include "web/web_request.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const ftq::WebAccess web;
    if (argc < 2)
        return 2;
    const std::chrono::milliseconds delay(std::atoi(argv[1]));
    const std::string target = argc > 2 ? argv[2] : "";
    if (!target.empty()) {
        QTimer::singleShot(0, [&target] {
            std::string url = target;
            ftq::webRequest(url);
        });
    }
    QTimer::singleShot(delay, [] {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::printf("%lld\n", now.tv_sec * 1000000000LL + now.tv_nsec);
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    return QCoreApplication::exec();
}
