// The history window as users have it, beside a bare QTableView over the same rows read from the
// same file with SQLite alone (the floor: what any list of these rows costs), on 100,000 entries
// and 10,000: opening it, clearing its filter, one look-up's entry arriving while it is open, the
// GUI thread's longest gap during a whole look-up with it open, and the memory a listed entry
// takes. Without arguments every case runs in 15 repetitions, interleaved at random, and only
// the medians and spreads are printed.
#include "bench/app/notice_closer.h"

#include "app/app_state.h"
#include "app/main_window.h"
#include "app/open_address.h"
#include "app/window_loader.h"
#include "flows/history/history_model.h"
#include "flows/history/history_store.h"
#include "flows/history/history_window.h"
#include "flows/history_wiring.h"
#include "flows/program_wiring.h"
#include "flows/query_runner.h"
#include "flows/reply_limits.h"
#include "flows/update_window.h"
#include "skin/skin.h"
#include "text/codepage.h"
#include "tools/standin/lookup.h"
#include "tools/standin/service.h"
#include "ui_history_window.h"
#include "ui_main_window.h"
#include "web/web_access.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTimer>
#include <QWindow>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace ftq {
namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

// On a memory file system where there is one: the store syncs every entry, and filling it is
// not what is measured.
QString scratchFolder()
{
    return QDir(QStringLiteral("/dev/shm")).exists()
               ? QStringLiteral("/dev/shm/history-bench-XXXXXX")
               : QDir::tempPath() + QStringLiteral("/history-bench-XXXXXX");
}

LookupEntry benchEntry(int n)
{
    static const char *const models[] = {
        "iPhone 14 Pro \xC9\xEE\xBF\xD5\xBA\xDA\xC9\xAB", // 深空黑色
        "iPhone 13 \xCE\xE7\xD2\xB9\xC9\xAB",             // 午夜色
        "iPhone 12 mini",
        "iPhone XR",
        "iPhone 11 Pro Max",
        "iPhone SE"};
    static const std::string reply(2048, 'r');
    static const QDateTime start(QDate(2025, 1, 1), QTime(8, 0), QTimeZone::utc());
    const std::string number = std::to_string(1000000 + n * 7919 % 9000000);
    return lookupEntry("KEY" + number + "ABCDEFGH",
                       {models[n % 6], "F2LX" + number + "G7F", "2023-05-01 10:22:31",
                        "2024-01-15 08:00:00", "+86 138 " + number, std::to_string(n % 97)},
                       reply, n % 11 != 0, start.addSecs(n * 600LL));
}

struct History
{
    explicit History(int size)
        : size(size), dir(scratchFolder()), store(dir.filePath(QStringLiteral("history.sqlite3")))
    {
        for (int n = 0; n < size; ++n)
            store.add(benchEntry(n));
    }

    // Removes the entries a case added, back to the size measured, for the other cases.
    void dropAdded()
    {
        std::vector<qint64> added;
        for (const ListedEntry &entry : store.listedEntries())
            if (entry.time >= benchEntry(size).time.toMSecsSinceEpoch())
                added.push_back(entry.id);
        store.remove(added);
    }

    int size;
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

// The floor: the rows as a plain table model holds them, read with SQLite alone, and a filter
// kept as positions, in one pass.
struct BareRow
{
    qint64 time;
    QString model;
    QString serial;
    QString faceTime;
    QString key;
};

class BareModel : public QAbstractTableModel
{
public:
    explicit BareModel(std::vector<BareRow> rows) : m_rows(std::move(rows)) {}

    void setFilter(const QString &text)
    {
        beginResetModel();
        m_shown.clear();
        m_filtered = !text.isEmpty();
        if (m_filtered)
            for (std::size_t i = 0; i < m_rows.size(); ++i)
                for (const QString *field :
                     {&m_rows[i].model, &m_rows[i].serial, &m_rows[i].faceTime, &m_rows[i].key})
                    if (field->contains(text, Qt::CaseInsensitive)) {
                        m_shown.push_back(static_cast<int>(i));
                        break;
                    }
        endResetModel();
    }

    int rowCount(const QModelIndex & = {}) const override
    {
        return static_cast<int>(m_filtered ? m_shown.size() : m_rows.size());
    }
    int columnCount(const QModelIndex & = {}) const override { return 5; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        const std::size_t i =
            m_filtered ? static_cast<std::size_t>(m_shown[static_cast<std::size_t>(index.row())])
                       : static_cast<std::size_t>(index.row());
        const BareRow &row = m_rows[i];
        switch (index.column()) {
        case 0:
            return QDateTime::fromMSecsSinceEpoch(row.time, Qt::LocalTime)
                .toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        case 1:
            return row.model;
        case 2:
            return row.serial;
        case 3:
            return row.faceTime;
        default:
            return row.key;
        }
    }

private:
    std::vector<BareRow> m_rows;
    std::vector<int> m_shown;
    bool m_filtered = false;
};

class BareFile
{
public:
    explicit BareFile(const QString &path)
    {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READONLY, nullptr);
    }
    ~BareFile() { sqlite3_close(m_db); }

    std::vector<BareRow> rows() const
    {
        std::vector<BareRow> rows;
        sqlite3_stmt *query = nullptr;
        sqlite3_prepare_v2(m_db,
                           "SELECT looked_up_at, model, serial, facetime_number, key FROM lookups"
                           " ORDER BY looked_up_at DESC, id DESC",
                           -1, &query, nullptr);
        const auto text = [query](int column) {
            return QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(query, column)),
                sqlite3_column_bytes(query, column));
        };
        while (sqlite3_step(query) == SQLITE_ROW)
            rows.push_back({sqlite3_column_int64(query, 0), text(1), text(2), text(3), text(4)});
        sqlite3_finalize(query);
        return rows;
    }

private:
    sqlite3 *m_db = nullptr;
};

std::map<int, std::unique_ptr<BareFile>> bareFiles;

BareFile &bareFile(int size)
{
    auto &slot = bareFiles[size];
    if (!slot)
        slot = std::make_unique<BareFile>(history(size).store.path());
    return *slot;
}

// The bare table as large as the window's list.
QSize listSize()
{
    static const QSize size = [] {
        HistoryWindow window(history(0).store);
        showPainted(window);
        return window.form().超级列表框1->size();
    }();
    return size;
}

// Reading the file, building the list, showing the newest entry's report and painting the
// window once.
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
BENCHMARK(openWindow)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void openBareTable(benchmark::State &state)
{
    const BareFile &file = bareFile(static_cast<int>(state.range(0)));
    const QSize size = listSize();
    for (auto _ : state) {
        auto view = std::make_unique<QTableView>();
        view->setModel(new BareModel(file.rows()));
        view->resize(size);
        showPainted(*view);
        state.PauseTiming();
        delete view->model();
        view.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(openBareTable)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr char narrowing[] = "iphone 13";

// From a filter that keeps a sixth of the entries back to all of them, painted.
void clearFilterWindow(benchmark::State &state)
{
    HistoryWindow window(history(static_cast<int>(state.range(0))).store);
    showPainted(window);
    for (auto _ : state) {
        state.PauseTiming();
        window.form().编辑框1->setText(QString::fromLatin1(narrowing));
        window.repaint();
        state.ResumeTiming();
        window.form().编辑框1->clear();
        window.repaint();
    }
}
BENCHMARK(clearFilterWindow)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void clearFilterBareTable(benchmark::State &state)
{
    QTableView view;
    auto *model = new BareModel(bareFile(static_cast<int>(state.range(0))).rows());
    view.setModel(model);
    view.resize(listSize());
    showPainted(view);
    for (auto _ : state) {
        state.PauseTiming();
        model->setFilter(QString::fromLatin1(narrowing));
        view.repaint();
        state.ResumeTiming();
        model->setFilter({});
        view.repaint();
    }
    delete model;
}
BENCHMARK(clearFilterBareTable)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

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
}
BENCHMARK(filterWindow)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// One look-up's entry with the window open: handed to the store, written on the writer's thread
// (on a memory file system here), then told to the window and painted as one more row. The
// time is the GUI thread's part, the entry told and what changed painted; "kept_ms" is the whole
// way from the hand-over, the writer's included.
void entryWithWindowOpen(benchmark::State &state)
{
    const int size = static_cast<int>(state.range(0));
    History &h = history(size);
    HistoryWindow window(h.store);
    showPainted(window);
    // Partly scrolled, as someone reading the list would be.
    window.form().超级列表框1->scrollTo(window.form().超级列表框1->model()->index(40, 0));
    double kept = 0;
    int n = size;
    for (auto _ : state) {
        const Clock::time_point handed = Clock::now();
        const std::shared_ptr<HistoryWrite> write = h.store.addLater(benchEntry(n++));
        while (!write->isFinished())
            std::this_thread::yield();
        const Clock::time_point written = Clock::now();
        h.store.deliverFinished();
        // Painted as the event loop would: what changed, no more.
        QCoreApplication::sendPostedEvents(&window, QEvent::UpdateRequest);
        const Clock::time_point painted = Clock::now();
        state.SetIterationTime(seconds(painted - written));
        kept += seconds(painted - handed) * 1000;
    }
    state.counters["kept_ms"] = benchmark::Counter(kept, benchmark::Counter::kAvgIterations);
    h.dropAdded();
}
BENCHMARK(entryWithWindowOpen)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(50);

// The memory a listed entry takes in the window's model, beside the bare table's rows: heap
// bytes per entry.
void memoryPerEntry(benchmark::State &state)
{
    History &h = history(static_cast<int>(state.range(0)));
    double ours = 0;
    double bare = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const std::size_t before = mallinfo2().uordblks;
        {
            HistoryModel model;
            model.setEntries(h.store.listedEntries());
            ours = double(mallinfo2().uordblks - before) / model.entryCount();
        }
        malloc_trim(0);
        const std::size_t bareBefore = mallinfo2().uordblks;
        {
            std::vector<BareRow> rows = bareFile(static_cast<int>(state.range(0))).rows();
            rows.shrink_to_fit();
            const double count = static_cast<double>(rows.size());
            BareModel model(std::move(rows));
            bare = double(mallinfo2().uordblks - bareBefore) / count;
        }
    }
    state.counters["ours_bytes"] = ours;
    state.counters["bare_bytes"] = bare;
}
BENCHMARK(memoryPerEntry)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The longest the GUI thread goes without serving its events from the moment the reply has come
// until the look-up is over (entry kept and shown in the open window, "查询成功！" shown and
// closed), ticks of a 1 ms timer apart: the time of each look-up is that gap.
class GapWatch : public QObject
{
public:
    GapWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] { ticks.push_back(Clock::now()); });
        m_timer.start();
    }

    std::vector<Clock::time_point> ticks;

    // The longest time between two ticks, or from a tick to `end`, counting those that end
    // after `from`.
    Clock::duration longestGap(Clock::time_point from, Clock::time_point end) const
    {
        Clock::duration longest{};
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            const Clock::time_point next = i + 1 < ticks.size() ? ticks[i + 1] : end;
            if (next > from)
                longest = std::max(longest, next - ticks[i]);
        }
        return longest;
    }

private:
    QTimer m_timer;
};

// Notes when the report label is shown: the reply has been read then.
class ShowWatch : public QObject
{
public:
    std::optional<Clock::time_point> shown;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show && !shown)
            shown = Clock::now();
        return false;
    }
};

void lookupGapWindowOpen(benchmark::State &state)
{
    const int size = static_cast<int>(state.range(0));
    History &h = history(size);
    standin::Scenario scenario = *standin::findScenario("current");
    scenario.lookupIntervalSeconds = 0;
    standin::Running running(scenario);
    const QTemporaryDir keys;
    WindowLoader &windows = programWindows();
    const LookupEndpoints lookup{
        {running.url(standin::lookupPath), std::nullopt, replyLimits::lookup},
        {running.url(standin::bindingPath), std::nullopt, replyLimits::binding}};
    windows.define(
        mainWindowId, [&keys] { return new MainWindow(keys.path()); },
        [&](QWidget *window) {
            auto &main = static_cast<MainWindow &>(*window);
            wireFlowsWith(windows, main, UpdateCheckSettings{}, lookup);
            wireHistory(main, h.store);
        });
    auto *main = static_cast<MainWindow *>(windows.load(mainWindowId, LoadMode::FirstWindow));
    showPainted(*main);
    QWidget *historyWindow = openHistoryWindow(h.store);
    showPainted(*historyWindow);
    main->form().编辑框1->setText(QStringLiteral("DEMO-RECORD"));
    ShowWatch reply;
    main->form().透明标签1->installEventFilter(&reply);
    NoticeCloser notices;
    const int rowsBefore =
        static_cast<HistoryWindow *>(historyWindow)->form().超级列表框1->model()->rowCount();
    int looks = 0;
    for (auto _ : state) {
        reply.shown.reset();
        notices.shown.reset();
        GapWatch gaps;
        main->form().按钮1->click();
        const Clock::time_point end = Clock::now();
        if (!reply.shown || !notices.shown) {
            state.SkipWithError("no report or no notice shown");
            break;
        }
        ++looks;
        state.SetIterationTime(seconds(gaps.longestGap(*reply.shown, end)));
    }
    const int rowsAfter =
        static_cast<HistoryWindow *>(historyWindow)->form().超级列表框1->model()->rowCount();
    if (rowsAfter != rowsBefore + looks)
        state.SkipWithError("the open window did not show every look-up");
    windows.destroyAll();
    setLookupRecorder({});
    h.dropAdded();
}
BENCHMARK(lookupGapWindowOpen)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20);

} // namespace
} // namespace ftq

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const ftq::WebAccess web;
    QApplication app(argc, argv);
    ftq::applySkin(14); // the program's look: style sheets cost time too
    ftq::initAppState();
    ftq::setResultPattern(ftq::fromUtf16(
        ftq::toUtf16(ftq::standin::reportPattern, ftq::codepage::utf8), ftq::codepage::gbk));
    ftq::setAddressOpener([](const std::string &) {});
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
    ftq::bareFiles.clear();
    ftq::histories.clear();
    return 0;
}
