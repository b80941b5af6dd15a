// ftq_standin [--scenario NAME] [--port N] [--delay SECONDS] [--interval SECONDS]
//             [--reply-delay MS] [--journal FILE]: plays the remote side on 127.0.0.1 until
// SIGINT or SIGTERM. --delay holds the update page back, --reply-delay each look-up and binding;
// --interval is the time a key waits between two look-ups (10 s unless given); --journal appends
// a line per look-up and binding answered ("<CLOCK_MONOTONIC ms> lookup|binding KEY record|
// no-record|bound|not-bound"). Prints "port N" once it listens; N is the given port, or a free
// one when that is taken or none is given.
#include "tools/standin/service.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: ftq_standin [--scenario NAME] [--port N] [--delay SECONDS] "
                         "[--interval SECONDS] [--reply-delay MS] [--journal FILE]\n"
                         "scenarios:\n");
    for (const auto &scenario : ftq::standin::scenarios())
        std::fprintf(stderr, "  %-11s %s\n", scenario.name.c_str(), scenario.summary.c_str());
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    // The scenario first, wherever it stands: the other options change it.
    ftq::standin::Scenario scenario = ftq::standin::scenarios().front();
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) != "--scenario")
            continue;
        const auto *found = ftq::standin::findScenario(argv[i + 1]);
        if (!found)
            return usage();
        scenario = *found;
    }
    int port = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            return usage();
        const std::string value = argv[++i];
        if (option == "--scenario") {
            continue;
        } else if (option == "--port") {
            port = std::atoi(value.c_str());
        } else if (option == "--delay") {
            scenario.pageDelaySeconds = std::atoi(value.c_str());
        } else if (option == "--interval") {
            scenario.lookupIntervalSeconds = std::atoi(value.c_str());
        } else if (option == "--reply-delay") {
            scenario.replyDelayMs = std::atoi(value.c_str());
        } else if (option == "--journal") {
            scenario.journalPath = value;
        } else {
            return usage();
        }
    }

    // The signals are taken by one thread that stops the server; the others never see them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    ftq::standin::Running standin(scenario, port);
    if (standin.port() <= 0) {
        std::fprintf(stderr, "ftq_standin: no port to listen on\n");
        return 1;
    }
    std::printf("port %d\n", standin.port());
    std::fflush(stdout);

    std::thread([&standin, stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        standin.stop();
    }).detach();
    standin.wait();
    return 0;
}
