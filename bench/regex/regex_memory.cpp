// Peak memory of a process that runs one pattern over a reply as the activation query does
// (create, six group texts): the ordinary report patterns and memory-hungry ones, each in a
// process of its own since a peak only grows. Prints the peak resident size before the create
// and after, what create answered and how long it took; then what a decoded reply keeps.
//   regex_memory [SIZE...]     reply sizes in bytes (default 2048 65536 2097152)
#include "bench/regex/replies.h"
#include "regex/regex_object.h"
#include "regex/subject.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char **environ;

namespace {

std::string repeated(const std::string &text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

struct Pattern
{
    const char *what;
    std::string text;
};

const std::vector<Pattern> &patterns()
{
    static const std::vector<Pattern> list = {
        {"report, lazy groups", ftq::bench::lazyPattern},
        {"report, lookaheads", ftq::bench::lookaheadPattern},
        {"20 nested groups in a lookahead",
         "(?=" + repeated("(", 20) + "[\\s\\S]*" + repeated(")", 20) + ")"},
        {"a group over the rest in a lookahead", "(?=([\\s\\S]*))"},
        {"1000 empty groups", repeated("()", 1000)},
        {"a group per unit", "([\\s\\S])*"},
        {"runaway greedy scan", "[\\s\\S]*#"}, // no # in the reply
    };
    return list;
}

long peakKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

long residentKb()
{
    FILE *status = std::fopen("/proc/self/status", "r");
    long kb = -1;
    char line[256];
    while (status && std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1)
            break;
    if (status)
        std::fclose(status);
    return kb;
}

int decodeOne(size_t size)
{
    const std::string reply = ftq::bench::replyOfSize(size, true);
    (void)ftq::regex::decodeGbk(ftq::bench::replyOfSize(0, true)); // the converter and its table
    const long before = residentKb();
    const ftq::regex::DecodedText decoded = ftq::regex::decodeGbk(reply);
    const long after = residentKb();
    std::printf("%8zu B  decoded reply keeps %ld KB resident, %.2f times its size\n", size,
                after - before, static_cast<double>(after - before) * 1024 / size);
    return decoded.units.empty() ? 1 : 0;
}

int runOne(size_t size, size_t index)
{
    const Pattern &pattern = patterns()[index];
    const std::string reply = ftq::bench::replyOfSize(size, true);
    const long before = peakKb();
    const auto start = std::chrono::steady_clock::now();
    ftq::RegexObject regex;
    const bool created = regex.create(pattern.text, reply);
    for (const int group : {4, 1, 2, 3, 5, 6})
        (void)regex.subMatchText(1, group);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    static const char *const failures[] = {"", "rejected", "limit", "budget"};
    std::printf("%8zu B  %-38s %7ld KB -> %7ld KB  %-14s %8.1f ms\n", size, pattern.what, before,
                peakKb(), created ? "created" : failures[static_cast<int>(regex.failure())], ms);
    std::fflush(stdout);
    return 0;
}

// Runs this program again with `args`, in a process of its own, and waits for it.
void runChild(std::vector<std::string> args)
{
    std::string self = "/proc/self/exe";
    std::vector<char *> argv{self.data()};
    for (std::string &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, self.c_str(), nullptr, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(child, &status, 0);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--one") == 0)
        return runOne(std::strtoul(argv[2], nullptr, 10), std::strtoul(argv[3], nullptr, 10));
    if (argc == 3 && std::strcmp(argv[1], "--decode") == 0)
        return decodeOne(std::strtoul(argv[2], nullptr, 10));
    std::vector<std::string> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.emplace_back(argv[i]);
    if (sizes.empty())
        sizes = {"2048", "65536", "2097152"};
    std::printf("   reply  pattern                                peak before -> after   "
                "create              time\n");
    std::fflush(stdout);
    for (const std::string &size : sizes)
        for (size_t index = 0; index < patterns().size(); ++index)
            runChild({"--one", size, std::to_string(index)});
    for (const std::string &size : sizes)
        runChild({"--decode", size});
    return 0;
}
