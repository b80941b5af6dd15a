#include "regex/bounded_run.h"
#include "regex/regex_object.h"

#include "tests/child_runs.h"
#include "tests/regex/gbk_samples.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

using namespace std::chrono_literals;

// Patterns from a hostile or broken update page: work that must stop at the limit, memory that
// must stop at the budget, nesting that must not reach the native stack, and a system out of
// memory.
namespace ftq {
namespace {

using regex::Failure;

// A decoded reply of `size` bytes: Chinese and ASCII on one line, without an x.
std::string chineseReply(size_t size)
{
    const std::string filler = ZHONG WEN " lookup ok " SHOU_CI ", ";
    std::string reply;
    reply.reserve(size + filler.size());
    while (reply.size() < size)
        reply += filler;
    reply.resize(size - size % 2); // whole characters: the filler is even
    return reply;
}

std::string repeated(const std::string &text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// Whether every run handed to the workers has ended within a second: a stopped run ends within a
// millisecond, one that went on would run for minutes.
bool workersIdleWithinASecond()
{
    const auto deadline = std::chrono::steady_clock::now() + 1s;
    while (regex::pendingRuns() != 0) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

struct HostileCase
{
    const char *what;
    std::string pattern;
    std::string subject;
    std::chrono::milliseconds limit;
    Failure expected;
};

TEST(RegexHostile, runawayAndMemoryHungryPatterns_failOnTheirLimit_andTheWorkerIsIdleAgain)
{
    const std::string megabyte = chineseReply(1 << 20);
    // Each start position of these scans the rest of the reply, or more: quadratic work.
    const HostileCase cases[] = {
        {"a greedy class over the rest, backed off", "[\\s\\S]*x", megabyte, 300ms, Failure::limit},
        {"a dot over the rest of the line, backed off", ".*x", megabyte, 300ms, Failure::limit},
        {"a lazy class over the rest", "[\\s\\S]*?x", megabyte, 300ms, Failure::limit},
        {"a back reference to the rest", "([\\s\\S]*)\\1x", megabyte, 300ms, Failure::limit},
        {"exponential backtracking", "(a+)+$", std::string(40, 'a') + "b", 300ms, Failure::limit},
        // These would keep more than the budget: a match with twenty groups at every start, a
        // match at every start of eight megabytes, a thousand groups at every start, a group
        // repeated a million times. Their limits are wide, for the slowest sanitizer builds on a
        // loaded machine: the budget must end them.
        {"twenty nested groups in a lookahead",
         "(?=" + repeated("(", 20) + "[\\s\\S]*" + repeated(")", 20) + ")", megabyte, 60s,
         Failure::budget},
        {"a group over the rest in a lookahead", "(?=([\\s\\S]*))", chineseReply(8 << 20), 60s,
         Failure::budget},
        {"a thousand empty groups", repeated("()", 1000), chineseReply(2 << 20), 60s,
         Failure::budget},
        {"a group repeated a million times", "(a|b)*", std::string(1000000, 'a'), 60s,
         Failure::budget},
    };
    for (const HostileCase &c : cases) {
        SCOPED_TRACE(c.what);
        RegexObject regex(c.limit);
        EXPECT_FALSE(regex.create(c.pattern, c.subject));
        EXPECT_EQ(regex.failure(), c.expected);
        EXPECT_EQ(regex.matchCount(), 0);
        EXPECT_TRUE(workersIdleWithinASecond());
        RegexObject next;
        ASSERT_TRUE(next.create("(b)", "abc"));
        EXPECT_EQ(next.subMatchText(1, 1), "b");
    }
}

// Runs in a child process: a query whose backtracking needs more memory than the system has
// left must fail like any other, and the next one must run.
[[noreturn]] void queryWithLittleMemoryLeft()
{
    RegexObject regex(30s);
    // The worker, its thread and the case tables exist before memory runs short.
    if (!regex.create("(a|b)*", "ab"))
        std::_Exit(2);
    const std::string subject(1000000, 'a');
    const rlim_t bytes = static_cast<rlim_t>(statusKb("VmSize") + 16 * 1024) * 1024;
    const rlimit limit{bytes, bytes};
    if (setrlimit(RLIMIT_AS, &limit) != 0)
        std::_Exit(3);
    if (regex.create("(a|b)*", subject) || regex.failure() != Failure::budget)
        std::_Exit(4);
    if (!regex.create("(b)", "abc") || regex.subMatchText(1, 1) != "b")
        std::_Exit(5);
    std::exit(0); // through the end of the workers, too
}

TEST(RegexHostile, outOfMemoryInTheWorker_failsThatQueryOnly)
{
    if (sanitized)
        GTEST_SKIP() << "sanitizers reserve more address space than any limit leaves";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(queryWithLittleMemoryLeft(), testing::ExitedWithCode(0), "");
}

struct NestingCase
{
    const char *what;
    std::string open;
    std::string close;
    int groupsPerLevel;
    std::string after; // what the match takes after the nesting
};

// The parser and the compiler walk nesting with stacks of their own: at the limit of a thousand
// levels nothing overflows the worker's native stack, in any build; one level more is rejected.
TEST(RegexHostile, groupsNestedToTheLimit_matchAndOneMoreIsRejected)
{
    const NestingCase cases[] = {
        {"capturing", "(", ")", 1, ""},
        {"non-capturing", "(?:", ")", 0, ""},
        {"lookaheads", "(?=", ")", 0, "a"},
        {"alternatives", "(b|", ")", 1, ""},
        {"repeated once", "(", "){1}", 1, ""},
        {"repeated lazily, non-capturing", "(?:", "){1,2}?", 0, ""},
    };
    for (const NestingCase &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string deepest = repeated(c.open, 1000) + "a" + repeated(c.close, 1000);
        RegexObject regex;
        ASSERT_TRUE(regex.create(deepest + c.after, "a"));
        ASSERT_EQ(regex.matchCount(), 1);
        EXPECT_EQ(regex.matchText(1), "a");
        EXPECT_EQ(regex.subMatchCount(), 1000 * c.groupsPerLevel);
        if (c.groupsPerLevel > 0) {
            EXPECT_EQ(regex.subMatchText(1, 1), "a");
            EXPECT_EQ(regex.subMatchText(1, 1000), "a");
        }
        EXPECT_FALSE(regex.create(c.open + deepest + c.close + c.after, "a"));
        EXPECT_EQ(regex.failure(), Failure::rejected);
    }
}

} // namespace
} // namespace ftq
