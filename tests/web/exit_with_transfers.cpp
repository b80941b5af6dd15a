// The program ends with a transfer in flight: one abandoned at its time limit, or one whose caller
// was waiting when the application quit. A worker still inside curl or OpenSSL while the process
// tears down shows under the sanitizers as a race or a leak, in some runs only, so the exit is
// run many times over, each in a process of its own.
#include "raw_server.h"

#include "tests/child_runs.h"

#include "web/web_access.h"
#include "web/web_request.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <cstring>
#include <string>

using namespace std::chrono_literals;

namespace {

constexpr int runs = 20;

// Secure requests: a worker waiting in its TLS handshake has been inside OpenSSL.
std::string secureUrl(const RawServer &server, const std::string &path)
{
    return "https://127.0.0.1:" + std::to_string(server.port()) + path;
}

// A request against a silent server that times out; the process then exits at once.
bool exitRightAfterATimeOut()
{
    RawServer server("", RawServer::Mode::Stall);
    const ftq::WebAccess web; // ends first, while the server still keeps silent
    std::string url = secureUrl(server, "/timed-out");
    ftq::WebRequestOptions options;
    options.timeoutSeconds = 1;
    return ftq::webRequest(url, options) == ftq::timeoutMessage;
}

// The application quits while a handler waits for a reply; the process then exits.
bool exitAfterAQuitDuringARequest()
{
    int argc = 1;
    char name[] = "web_exit_test";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    RawServer server("", RawServer::Mode::Stall);
    const ftq::WebAccess web;

    bool timedOut = false;
    QTimer::singleShot(0, [&] {
        std::string url = secureUrl(server, "/interrupted");
        timedOut = ftq::webRequest(url) == ftq::timeoutMessage;
    });
    // By then the handshake has begun; the server never answers it.
    QTimer::singleShot(300ms, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    return timedOut;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--time-out") == 0)
        return exitRightAfterATimeOut() ? 0 : 1;
    if (argc > 1 && std::strcmp(argv[1], "--quit") == 0)
        return exitAfterAQuitDuringARequest() ? 0 : 1;
    return runEachInAChild(argv[0], runs, "--time-out", "--quit");
}
