// What the tests that run part of themselves in a child process share: whether a sanitizer
// reserves the address space, what the process holds, and one exit run many times over.
#pragma once

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

extern char **environ;

// Whether the build runs under a sanitizer, whose shadow memory no address limit leaves room for.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool sanitized = true;
#else
inline constexpr bool sanitized = false;
#endif
#else
inline constexpr bool sanitized = false;
#endif

// A size the kernel keeps for this process in /proc/self/status ("VmSize", "VmRSS"), in KB;
// -1 when it cannot be read.
inline long statusKb(const char *field)
{
    FILE *status = std::fopen("/proc/self/status", "r");
    long kb = -1;
    const std::string format = std::string(field) + ": %ld kB";
    char line[256];
    while (status && std::fgets(line, sizeof line, status))
        if (std::sscanf(line, format.c_str(), &kb) == 1)
            break;
    if (status)
        std::fclose(status);
    return kb;
}

// Runs this program `runs` times, each in a process of its own with the argument `first` and
// `second` in turn, and answers the exit code for main: 0 when every run exited with 0.
inline int runEachInAChild(const char *self, int runs, const char *first, const char *second)
{
    for (int run = 1; run <= runs; ++run) {
        std::string mode = run % 2 ? first : second;
        std::string program = self;
        char *childArgv[] = {program.data(), mode.data(), nullptr};
        pid_t child = 0;
        int status = 0;
        if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, childArgv, environ) != 0 ||
            waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "run %d of %d (%s) failed (status %d)\n", run, runs, mode.c_str(),
                         status);
            return 1;
        }
    }
    std::printf("%d runs exited cleanly\n", runs);
    return 0;
}
