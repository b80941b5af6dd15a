// The history window on a full history against the same window on an empty one (the floor: the
// window's own cost). Without arguments every case runs in 15 repetitions, interleaved at random,
// and only the medians and spreads are printed.
#include "flows/history/history_model.h"
#include "flows/history/history_store.h"
#include "flows/history/history_window.h"
#include "skin/skin.h"
#include "ui_history_window.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QWindow>

#include <map>
#include <memory>
#include <vector>

namespace ftq {
namespace {

// On a memory file system where there is one: the store syncs every entry, and filling it is
// not what is measured.
QString scratchFolder()
{
    return QDir(QStringLiteral("/dev/shm")).exists()
               ? QStringLiteral("/dev/shm/history-bench-XXXXXX")
               : QDir::tempPath() + QStringLiteral("/history-bench-XXXXXX");
}

struct History
{
    explicit History(int size)
        : dir(scratchFolder()), store(dir.filePath(QStringLiteral("history.sqlite3")))
    {
        static const char *const models[] = {
            "iPhone 14 Pro \xC9\xEE\xBF\xD5\xBA\xDA\xC9\xAB", // 深空黑色
            "iPhone 13 \xCE\xE7\xD2\xB9\xC9\xAB",             // 午夜色
            "iPhone 12 mini",
            "iPhone XR",
            "iPhone 11 Pro Max",
            "iPhone SE"};
        const std::string reply(2048, 'r');
        const QDateTime start(QDate(2025, 1, 1), QTime(8, 0), QTimeZone::utc());
        for (int n = 0; n < size; ++n) {
            const std::string number = std::to_string(1000000 + n * 7919 % 9000000);
            recordLookup(store, "KEY" + number + "ABCDEFGH",
                         {models[n % 6], "F2LX" + number + "G7F", "2023-05-01 10:22:31",
                          "2024-01-15 08:00:00", "+86 138 " + number, std::to_string(n % 97)},
                         reply, n % 11 != 0, start.addSecs(n * 600));
        }
    }

    QTemporaryDir dir;
    HistoryStore store;
};

} // namespace

// Made once for the whole run, and gone before the application object.
std::map<int, std::unique_ptr<History>> histories;

namespace {

History &history(int size)
{
    auto &slot = histories[size];
    if (!slot)
        slot = std::make_unique<History>(size);
    return *slot;
}

// Shown, and painted once it can be.
void showPainted(QWidget &window)
{
    window.show();
    while (!window.windowHandle()->isExposed())
        QCoreApplication::processEvents();
    window.repaint();
}

// Reading the file, building the list and painting the window once.
void openWindow(benchmark::State &state)
{
    HistoryStore &store = history(static_cast<int>(state.range(0))).store;
    for (auto _ : state) {
        auto window = std::make_unique<HistoryWindow>(store);
        showPainted(*window);
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(openWindow)->Arg(0)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The file alone: what the window waits for before it builds its list.
void readEntries(benchmark::State &state)
{
    HistoryStore &store = history(static_cast<int>(state.range(0))).store;
    for (auto _ : state)
        benchmark::DoNotOptimize(store.entries(HistoryStore::Detail::Listed));
}
BENCHMARK(readEntries)->Arg(0)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Typing a filter into the open window until the list is painted again: a few entries match,
// then many, then every one.
void filterWindow(benchmark::State &state)
{
    HistoryWindow window(history(static_cast<int>(state.range(0))).store);
    showPainted(window);
    const QString texts[] = {QStringLiteral("F2LX10"), QStringLiteral("iphone 13"), QString()};
    std::size_t next = 0;
    for (auto _ : state) {
        window.form().编辑框1->setText(texts[next++ % 3]);
        window.repaint();
    }
    state.counters["shown"] = window.form().超级列表框1->model()->rowCount();
}
BENCHMARK(filterWindow)->Arg(0)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace ftq

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ftq::applySkin(14); // the program's look: style sheets cost time too
    std::vector<char *> arguments(argv, argv + argc);
    char repetitions[] = "--benchmark_repetitions=15";
    char interleaved[] = "--benchmark_enable_random_interleaving=true";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    if (argc == 1)
        arguments.insert(arguments.end(), {repetitions, interleaved, aggregates});
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ftq::histories.clear();
    return 0;
}
