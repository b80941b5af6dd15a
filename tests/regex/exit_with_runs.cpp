// The program ends while the regex workers are busy or have just been: a run abandoned at its
// limit, or one whose caller was waiting when the application quit. A worker still running
// while the process tears down shows under the sanitizers as a race or a leak, and one never
// joined as a hang, in some runs only, so the exit is run many times over, each in a process of
// its own.
#include "regex/regex_object.h"

#include <QCoreApplication>
#include <QTimer>

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

extern char **environ;

using namespace std::chrono_literals;

namespace {

constexpr int runs = 20;

// Backtracks for hours.
const std::string runawayPattern = "(a+)+$";
const std::string runawaySubject = std::string(60, 'a') + "b";

// A run cut at its limit; the process then exits at once.
bool exitRightAfterTheLimit()
{
    ftq::RegexObject regex(200ms);
    return !regex.create(runawayPattern, runawaySubject);
}

// The application quits while a handler waits for a run; the process then exits.
bool exitAfterAQuitDuringARun()
{
    int argc = 1;
    char name[] = "regex_exit_test";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    bool cut = false;
    QTimer::singleShot(0, [&] {
        ftq::RegexObject regex(std::chrono::minutes(1));
        cut = !regex.create(runawayPattern, runawaySubject);
    });
    QTimer::singleShot(300ms, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    return cut;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--limit") == 0)
        return exitRightAfterTheLimit() ? 0 : 1;
    if (argc > 1 && std::strcmp(argv[1], "--quit") == 0)
        return exitAfterAQuitDuringARun() ? 0 : 1;
    for (int run = 1; run <= runs; ++run) {
        char limit[] = "--limit";
        char quit[] = "--quit";
        char *childArgv[] = {argv[0], run % 2 ? limit : quit, nullptr};
        pid_t child = 0;
        int status = 0;
        if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, childArgv, environ) != 0 ||
            waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "run %d of %d (%s) failed (status %d)\n", run, runs, childArgv[1],
                         status);
            return 1;
        }
    }
    std::printf("%d runs exited cleanly\n", runs);
    return 0;
}
