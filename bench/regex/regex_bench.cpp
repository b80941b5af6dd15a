// What the activation query does with a reply (create, then six group texts), side by side with
// PCRE2 on the same text as the floor; the bound on runaway work; the hop to the worker.
// Run with --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true so that the
// two sides alternate, and compare medians.
#define PCRE2_CODE_UNIT_WIDTH 8

#include "bench/regex/replies.h"
#include "regex/engine.h"
#include "regex/regex_object.h"
#include "text/codepage.h"

#include <benchmark/benchmark.h>
#include <pcre2.h>

#include <ctime>
#include <string>
#include <thread>

namespace ftq {
namespace {

using bench::lazyPattern;
using bench::lookaheadPattern;
using bench::replyOfSize;

const char *patternOf(int64_t which)
{
    return which == 0 ? lazyPattern : lookaheadPattern;
}

// Arguments: reply size in bytes, pattern (0 lazy groups, 1 lookaheads), 1 for Chinese filler.
void query(benchmark::State &state)
{
    const std::string reply = replyOfSize(static_cast<size_t>(state.range(0)), state.range(2) != 0);
    const char *pattern = patternOf(state.range(1));
    for (auto _ : state) {
        RegexObject regex(std::chrono::minutes(1)); // measured rather than cut off
        regex.create(pattern, reply);
        for (const int group : {4, 1, 2, 3, 5, 6})
            benchmark::DoNotOptimize(regex.subMatchText(1, group));
    }
    RegexObject check;
    if (!check.create(pattern, reply) || check.subMatchText(1, 6) != "97")
        state.SkipWithError("the report is not filled");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply.size()));
}

// The floor: PCRE2's interpreter over the same text in UTF-8, with the same options, all matches
// collected as the query does, six group texts copied out.
void pcre2Floor(benchmark::State &state)
{
    const std::string reply = replyOfSize(static_cast<size_t>(state.range(0)), state.range(2) != 0);
    const std::string text = fromUtf16(toUtf16(reply, codepage::gbk), codepage::utf8);
    std::string pattern =
        fromUtf16(toUtf16(patternOf(state.range(1)), codepage::gbk), codepage::utf8);
    for (size_t at = pattern.find("[^]"); at != std::string::npos; at = pattern.find("[^]"))
        pattern.replace(at, 3, "[\\s\\S]"); // the same class in PCRE2's spelling
    pcre2_compile_context *context = pcre2_compile_context_create(nullptr);
    pcre2_set_newline(context, PCRE2_NEWLINE_ANYCRLF); // $ before \r too, as in ECMAScript
    std::string group6;
    for (auto _ : state) {
        int error = 0;
        PCRE2_SIZE offset = 0;
        pcre2_code *code =
            pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                          PCRE2_UTF | PCRE2_CASELESS | PCRE2_MULTILINE, &error, &offset, context);
        pcre2_match_data *data = pcre2_match_data_create_from_pattern(code, nullptr);
        std::vector<std::string> first;
        PCRE2_SIZE from = 0;
        while (from <= text.size() && pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()),
                                                  text.size(), from, 0, data, nullptr) > 0) {
            const PCRE2_SIZE *ovector = pcre2_get_ovector_pointer(data);
            if (first.empty())
                for (const int group : {4, 1, 2, 3, 5, 6})
                    first.push_back(text.substr(ovector[2 * group],
                                                ovector[2 * group + 1] - ovector[2 * group]));
            from = ovector[1] > ovector[0] ? ovector[1] : ovector[0] + 1;
        }
        benchmark::DoNotOptimize(first);
        group6 = first.empty() ? std::string() : first.back();
        pcre2_match_data_free(data);
        pcre2_code_free(code);
    }
    pcre2_compile_context_free(context);
    if (group6 != "97")
        state.SkipWithError("the report is not filled");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply.size()));
}

constexpr int64_t kTwoKb = 2 << 10;
constexpr int64_t kSixtyFourKb = 64 << 10;
constexpr int64_t kTwoMb = 2 << 20;

// The same cases for both sides: 2 KB Chinese with each pattern, 2 KB ASCII, 64 KB and 2 MB
// Chinese.
void replyCases(benchmark::internal::Benchmark *b)
{
    b->Args({kTwoKb, 0, 1})->Args({kTwoKb, 1, 1})->Args({kTwoKb, 0, 0});
    b->Args({kSixtyFourKb, 0, 1})->Args({kTwoMb, 0, 1});
    b->Unit(benchmark::kMicrosecond)->UseRealTime();
}
BENCHMARK(query)->Apply(replyCases);
BENCHMARK(pcre2Floor)->Apply(replyCases);

// The engine alone on the calling thread, without the conversions and the worker.
void engineOnly(benchmark::State &state)
{
    const std::string reply = replyOfSize(static_cast<size_t>(state.range(0)), state.range(2) != 0);
    const std::u16string subject = toUtf16(reply, codepage::gbk);
    const std::u16string pattern = toUtf16(patternOf(state.range(1)), codepage::gbk);
    regex::Engine engine;
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.execute(pattern, subject, {}));
}
BENCHMARK(engineOnly)
    ->Args({kTwoKb, 0, 1})
    ->Args({kTwoKb, 1, 1})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// A trivial run, with and without the worker: the cost of the hop itself.
void trivialCreate(benchmark::State &state)
{
    RegexObject regex;
    for (auto _ : state)
        benchmark::DoNotOptimize(regex.create("a", "a"));
}
BENCHMARK(trivialCreate)->Unit(benchmark::kMicrosecond)->UseRealTime();

void trivialEngine(benchmark::State &state)
{
    regex::Engine engine;
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.execute(u"a", u"a", {}));
}
BENCHMARK(trivialEngine)->Unit(benchmark::kMicrosecond)->UseRealTime();

double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Patterns that run for minutes or more over a reply, one of each class of runaway work.
struct Runaway
{
    const char *pattern;
    size_t replySize;
};
const Runaway runaways[] = {
    {"(a+)+$", 0},                // exponential backtracking over 40 letters
    {"[\\s\\S]*x", 2 << 20},      // from every start a greedy class to the end, backed off
    {".*x", 2 << 20},             // the same with a dot, on a reply of one line
    {"[\\s\\S]*?x", 2 << 20},     // a lazy class to the end from every start
    {"([\\s\\S]*)\\1x", 2 << 20}, // a back reference to the rest
    {"[\\s\\S]*x", 10 << 20},     // the first on 10 MB
};

std::string oneLineReply(size_t size)
{
    if (size == 0)
        return std::string(40, 'a') + "b";
    std::string reply = replyOfSize(size, true);
    for (char &c : reply)
        if (c == '\r' || c == '\n' || c == 'x' || c == 'X')
            c = ' ';
    return reply;
}

// Each runaway cut at a 300 ms bound: when create returned, and the CPU the whole process spends
// from 100 ms after that to 600 ms after (the caller only sleeps, so this is what abandoned work
// still burns). Argument: the index into runaways.
void boundedWork(benchmark::State &state)
{
    const Runaway &runaway = runaways[state.range(0)];
    const std::string subject = oneLineReply(runaway.replySize);
    double returnedMs = 0;
    double cpuAfterMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        RegexObject regex(std::chrono::milliseconds(300));
        if (regex.create(runaway.pattern, subject))
            state.SkipWithError("the runaway pattern finished");
        returnedMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const double before = processCpuMs();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        cpuAfterMs += processCpuMs() - before;
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["returned_ms"] = returnedMs / runs;
    state.counters["cpu_ms_100_to_600ms_after"] = cpuAfterMs / runs;
    state.SetLabel(std::string(runaway.pattern) + " over " + std::to_string(subject.size() >> 10) +
                   " KB");
}
BENCHMARK(boundedWork)
    ->DenseRange(0, static_cast<int>(std::size(runaways)) - 1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
} // namespace ftq

BENCHMARK_MAIN();
