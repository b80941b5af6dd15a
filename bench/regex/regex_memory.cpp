// Peak memory that the first use of the engine adds to a process: the reply is built first, then
// the peak resident size is read before and after one create with six group texts, as the
// activation query runs it (case tables, compiled pattern, matches, the worker thread).
#include "bench/regex/replies.h"
#include "regex/regex_object.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

namespace {

long peakKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

// Argument: reply size in bytes (default 2048).
int main(int argc, char **argv)
{
    const size_t size = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 2048;
    const std::string reply = ftq::bench::replyOfSize(size, true);
    const long before = peakKb();
    ftq::RegexObject regex;
    const bool created = regex.create(ftq::bench::lazyPattern, reply);
    for (const int group : {4, 1, 2, 3, 5, 6})
        (void)regex.subMatchText(1, group);
    const long after = peakKb();
    std::printf("reply %zu bytes, create %s: peak RSS %ld KB before, %ld KB after, +%ld KB\n", size,
                created ? "ok" : "failed", before, after, after - before);
    return created && regex.subMatchText(1, 6) == "97" ? 0 : 1;
}
