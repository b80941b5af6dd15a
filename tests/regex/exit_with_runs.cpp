// The program ends while the regex workers are busy or have just been: a run abandoned at its
// limit, or one whose caller was waiting when the application quit. A worker still running
// while the process tears down shows under the sanitizers as a race or a leak, and one never
// joined as a hang, in some runs only, so the exit is run many times over, each in a process of
// its own.
#include "regex/regex_object.h"

#include "tests/child_runs.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <cstring>
#include <string>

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
    return runEachInAChild(argv[0], runs, "--limit", "--quit");
}
