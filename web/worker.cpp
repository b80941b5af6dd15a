#include "web/worker.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <exception>
#include <system_error>
#include <thread>

namespace ftq {

void WorkerSignal::finish()
{
    std::lock_guard lock(m_mutex);
    m_done = true;
    m_finished.notify_all();
    if (m_wake)
        m_wake();
}

bool WorkerSignal::isFinished() const
{
    std::lock_guard lock(m_mutex);
    return m_done;
}

bool WorkerSignal::waitFor(std::chrono::microseconds limit)
{
    std::unique_lock lock(m_mutex);
    return m_finished.wait_for(lock, limit, [this] { return m_done; });
}

namespace {

// The threads startThread runs, counted. Never destroyed: a thread left behind at the end may
// still report here while the process exits.
struct Threads
{
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0;
};

Threads &threads()
{
    static Threads *const instance = new Threads;
    return *instance;
}

} // namespace

std::shared_ptr<WorkerSignal> startThread(std::function<void()> work)
{
    auto signal = std::make_shared<WorkerSignal>();
    Threads &t = threads();
    {
        std::lock_guard lock(t.mutex);
        ++t.running;
    }
    try {
        std::thread([signal, work = std::move(work), &t]() mutable {
            try {
                work();
            } catch (const std::exception &) {
                // Out of memory, say: this work ends as failed, and the process goes on.
            }
            work = nullptr; // what the work holds goes before the thread counts as ended
            signal->finish();
            std::lock_guard lock(t.mutex);
            --t.running;
            t.ended.notify_all();
        }).detach();
    } catch (const std::system_error &) {
        // Nothing runs: the waiter meets its deadline.
        std::lock_guard lock(t.mutex);
        --t.running;
    }
    return signal;
}

bool waitForThreads(std::chrono::milliseconds limit)
{
    Threads &t = threads();
    std::unique_lock lock(t.mutex);
    return t.ended.wait_for(lock, limit, [&t] { return t.running == 0; });
}

namespace {

using Clock = std::chrono::steady_clock;

bool hasEventLoop()
{
    return QCoreApplication::instance() != nullptr &&
           QAbstractEventDispatcher::instance(QThread::currentThread()) != nullptr;
}

// Runs the thread's event loop until the signal wakes it or the deadline passes. False when the
// loop ended for another reason, or would not run at all: the thread's event loops are told to
// end, as when the application quits.
bool processEventsUntil(std::unique_lock<std::mutex> &lock, WorkerSignal &signal,
                        std::function<void()> &wake, Clock::time_point deadline)
{
    QEventLoop loop;
    bool ownEnd = false;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&ownEnd, &loop] {
        ownEnd = true;
        loop.quit();
    });
    // The worker only wakes the dispatcher, which allocates nothing; the loop then looks for the
    // end itself. A queued call would hand an event object from the worker to this thread through
    // Qt's own (uninstrumented) locks, which ThreadSanitizer reports as a race.
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, &loop,
                     [&signal, &ownEnd, &loop] {
                         if (signal.isFinished()) {
                             ownEnd = true;
                             loop.quit();
                         }
                     });
    wake = [dispatcher] { dispatcher->wakeUp(); };
    lock.unlock();

    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    timer.start(std::max<std::chrono::milliseconds>(left, std::chrono::milliseconds(0)));
    loop.exec();

    lock.lock();
    wake = nullptr; // the loop dies with this frame; a late finish() must not reach it
    return ownEnd;
}

} // namespace

bool waitForWorker(WorkerSignal &signal, std::chrono::milliseconds limit)
{
    const Clock::time_point deadline = Clock::now() + limit;
    std::unique_lock lock(signal.m_mutex);
    if (!signal.m_done && limit.count() > 0 && hasEventLoop() &&
        !processEventsUntil(lock, signal, signal.m_wake, deadline)) {
        // The application is quitting, say: whoever waits is going away, so the wait ends now
        // as at its limit, not after the rest of the time without events.
        return signal.m_done && Clock::now() < deadline;
    }
    signal.m_finished.wait_until(lock, deadline, [&] { return signal.m_done; });
    return signal.m_done && Clock::now() < deadline;
}

} // namespace ftq
