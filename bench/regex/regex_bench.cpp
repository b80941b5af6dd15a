// What the activation query does with a reply (create, then six group texts), side by side with
// PCRE2 on the same text as the floor; the bound on runaway work; the thread hop.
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
constexpr int64_t kTwoMb = 2 << 20;

// The same cases for both sides: 2 KB Chinese with each pattern, 2 KB ASCII, 2 MB Chinese.
void replyCases(benchmark::internal::Benchmark *b)
{
    b->Args({kTwoKb, 0, 1})->Args({kTwoKb, 1, 1})->Args({kTwoKb, 0, 0})->Args({kTwoMb, 0, 1});
    b->Unit(benchmark::kMicrosecond)->UseRealTime();
}
BENCHMARK(query)->Apply(replyCases);
BENCHMARK(pcre2Floor)->Apply(replyCases);

// The engine alone on the calling thread, without the conversions and the worker thread.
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

// A trivial run, with and without the worker thread: the cost of the hop itself.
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

// A pattern that backtracks for minutes, cut at a 300 ms bound: when create returned, and the
// CPU the whole process spent in the 100 ms after (the caller only sleeps, so this is what the
// abandoned work still burns).
void boundedWork(benchmark::State &state)
{
    const std::string subject = std::string(40, 'a') + "b";
    double returnedMs = 0;
    double cpuAfterMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        RegexObject regex(std::chrono::milliseconds(300));
        if (regex.create("(a+)+$", subject))
            state.SkipWithError("the runaway pattern finished");
        returnedMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        const double before = processCpuMs();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        cpuAfterMs += processCpuMs() - before;
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["returned_ms"] = returnedMs / runs;
    state.counters["cpu_ms_in_next_100ms"] = cpuAfterMs / runs;
}
BENCHMARK(boundedWork)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace ftq

BENCHMARK_MAIN();
