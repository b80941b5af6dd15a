#include "regex/bounded_run.h"

#include "web/worker.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace ftq::regex {
namespace {

// A look-up's run on a short reply ends within tens of microseconds: watching for its end that
// long costs less than going to sleep and being woken.
constexpr std::chrono::microseconds kWatch{50};
// Most other runs end within this, and waiting through an event loop costs more than they do;
// the waiting window does not stall visibly meanwhile.
constexpr std::chrono::milliseconds kQuietWait{5};

// One worker serves every run in turn. More start only while a run waits for one, as when a
// window's handler runs a pattern during the wait for another; they stay for later runs.
constexpr size_t kMostWorkers = 4;

struct Job
{
    Job(std::shared_ptr<const Execution> in, Limits limits) : input(std::move(in)), engine(limits)
    {}

    std::shared_ptr<const Execution> input;
    Engine engine;
    std::optional<MatchList> result; // the worker's until `ended`, the waiter's after
    Failure failure = Failure::none;
    std::atomic<bool> ended{false};
    WorkerSignal done; // finished after `ended`, for the waits that sleep
};

class Workers
{
public:
    Workers() { m_threads.reserve(kMostWorkers); }

    // At the end of the process: every run is stopped, every worker ends and is joined, so none
    // outlives the data it reads.
    ~Workers()
    {
        {
            std::lock_guard lock(m_mutex);
            m_ended = true;
            for (Job *job : m_running)
                job->engine.stop();
            for (const std::shared_ptr<Job> &job : m_queue)
                job->engine.stop();
        }
        m_wake.notify_all();
        for (std::thread &thread : m_threads)
            thread.join();
    }

    Workers(const Workers &) = delete;
    Workers &operator=(const Workers &) = delete;

    // False when no worker can take the job, now or later.
    bool submit(std::shared_ptr<Job> job)
    {
        std::lock_guard lock(m_mutex);
        if (m_ended)
            return false;
        m_queue.push_back(std::move(job));
        if (m_queue.size() > m_idle && m_threads.size() < kMostWorkers) {
            try {
                m_threads.emplace_back([this] { serve(); });
            } catch (const std::system_error &) {
                // The workers there are take it in turn.
            }
        }
        if (m_threads.empty()) {
            m_queue.pop_back();
            return false;
        }
        m_wake.notify_one();
        return true;
    }

    int pending() const
    {
        std::lock_guard lock(m_mutex);
        return static_cast<int>(m_running.size() + m_queue.size());
    }

private:
    void serve()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            ++m_idle;
            m_wake.wait(lock, [this] { return m_ended || !m_queue.empty(); });
            --m_idle;
            if (m_queue.empty())
                return; // the process is ending
            std::shared_ptr<Job> job = std::move(m_queue.front());
            m_queue.pop_front();
            if (m_ended)
                job->engine.stop();
            m_running.push_back(job.get());
            lock.unlock();

            const Execution &in = *job->input;
            job->result = job->engine.execute(in.pattern16, in.subject16.units, in.options);
            job->failure = job->engine.failure();
            job->ended.store(true, std::memory_order_release);
            job->done.finish();

            lock.lock();
            m_running.erase(std::find(m_running.begin(), m_running.end(), job.get()));
            lock.unlock();
            job.reset(); // a run abandoned by its waiter frees its memory now, not at the next
            lock.lock();
        }
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<Job>> m_queue;
    std::vector<Job *> m_running; // each held by its worker
    std::vector<std::thread> m_threads;
    size_t m_idle = 0;
    bool m_ended = false;
};

Workers &workers()
{
    static Workers instance;
    return instance;
}

} // namespace

std::optional<MatchList> runBounded(std::shared_ptr<const Execution> input,
                                    std::chrono::milliseconds limit, Failure &failure)
{
    const Clock::time_point deadline = Clock::now() + limit;
    auto job = std::make_shared<Job>(std::move(input), Limits{deadline, defaultMemoryBudget});
    failure = Failure::limit;
    if (!workers().submit(job))
        return std::nullopt;
    const Clock::time_point watchEnd = std::min(deadline, Clock::now() + kWatch);
    while (!job->ended.load(std::memory_order_acquire) && Clock::now() < watchEnd)
        std::this_thread::yield();
    if (!job->ended.load(std::memory_order_acquire) &&
        !job->done.waitFor(std::min(limit, kQuietWait))) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0 || !waitForWorker(job->done, left)) {
            job->engine.stop(); // its worker drops it at once, whatever the pattern
            return std::nullopt;
        }
    }
    failure = job->failure;
    return std::move(job->result);
}

int pendingRuns()
{
    return workers().pending();
}

} // namespace ftq::regex
