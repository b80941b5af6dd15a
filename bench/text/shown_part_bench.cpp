#include "text/shown_part.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

// What a window shows of a reply ten times the largest a look-up may bring (40 MB), against a bare
// memchr for the first line break of the same text: the cutter reads only what it keeps, and the
// line it keeps part of.
namespace {

constexpr std::size_t replySize = 40 << 20;
constexpr ftq::ShownSize reportArea{2048, 24, 1024};

const std::string &oneLine()
{
    static const std::string text(replySize, '\xB0');
    return text;
}

const std::string &lineBreaks()
{
    static const std::string text(replySize, '\n');
    return text;
}

void shownPartOneLine(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ftq::shownPart(oneLine(), reportArea));
}

void memchrOneLine(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(std::memchr(oneLine().data(), '\n', oneLine().size()));
}

// Lines of a megabyte each: only the first ones are read, as the whole is full long before.
const std::string &longLines()
{
    static const std::string text = [] {
        std::string lines;
        for (std::size_t i = 0; i < replySize >> 20; ++i)
            lines += std::string((1 << 20) - 2, 'x') + "\r\n";
        return lines;
    }();
    return text;
}

void shownPartLongLines(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ftq::shownPart(longLines(), reportArea));
}

void shownPartLineBreaks(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ftq::shownPart(lineBreaks(), reportArea));
}

} // namespace

BENCHMARK(shownPartOneLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(memchrOneLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(shownPartLineBreaks)->Unit(benchmark::kMicrosecond);
BENCHMARK(shownPartLongLines)->Unit(benchmark::kMicrosecond);
