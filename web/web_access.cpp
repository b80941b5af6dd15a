#include "web/web_access.h"

#include "web/curl_session.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace ftq {

namespace {

// How long the end of web access waits for cancelled transfers. A cancellation wakes a transfer
// at once, so this only bounds one stuck elsewhere (a slow name look-up, say), which is then
// left behind.
constexpr std::chrono::seconds endLimit{1};

struct Transfer
{
    std::thread thread;
    std::shared_ptr<WorkerSignal> signal;
    std::shared_ptr<std::atomic<bool>> cancelled;
};

struct Transfers
{
    std::mutex mutex;
    std::condition_variable finished;
    std::vector<Transfer> running;
    bool ended = false;
};

// Never destroyed: a worker left behind at the end may still report here while the process exits.
Transfers &transfers()
{
    static Transfers *const instance = new Transfers;
    return *instance;
}

// Takes out the transfers whose work has ended; their threads are at most leaving.
std::vector<Transfer> takeFinished(std::vector<Transfer> &running)
{
    const auto done = std::stable_partition(
        running.begin(), running.end(), [](const Transfer &t) { return !t.signal->isFinished(); });
    std::vector<Transfer> finished(std::make_move_iterator(done),
                                   std::make_move_iterator(running.end()));
    running.erase(done, running.end());
    return finished;
}

} // namespace

WebAccess::WebAccess()
{
    prepareCurl();
    Transfers &t = transfers();
    std::lock_guard lock(t.mutex);
    t.ended = false;
}

WebAccess::~WebAccess()
{
    end();
}

void WebAccess::end()
{
    if (m_ended)
        return;
    m_ended = true;
    Transfers &t = transfers();
    std::vector<Transfer> left;
    {
        std::unique_lock lock(t.mutex);
        t.ended = true;
        for (const Transfer &transfer : t.running)
            cancelTransfer(*transfer.cancelled);
        t.finished.wait_for(lock, endLimit, [&t] {
            return std::all_of(t.running.begin(), t.running.end(), [](const Transfer &transfer) {
                return transfer.signal->isFinished();
            });
        });
        left = std::move(t.running);
        t.running.clear();
    }
    // Joined outside the lock: a worker takes it once more on its way out.
    for (Transfer &transfer : left) {
        if (transfer.signal->isFinished())
            transfer.thread.join();
        else
            transfer.thread.detach();
    }
}

std::shared_ptr<WorkerSignal> startTransferThread(std::function<void()> work,
                                                  std::shared_ptr<std::atomic<bool>> cancelled)
{
    Transfers &t = transfers();
    auto signal = std::make_shared<WorkerSignal>();
    std::vector<Transfer> finished;
    {
        std::lock_guard lock(t.mutex);
        if (t.ended)
            return nullptr;
        finished = takeFinished(t.running);
        try {
            std::thread thread([signal, work = std::move(work), &t] {
                work();
                signal->finish();
                std::lock_guard reported(t.mutex);
                t.finished.notify_all();
            });
            t.running.push_back({std::move(thread), signal, std::move(cancelled)});
        } catch (const std::system_error &) {
            // Nothing runs: the waiter meets its deadline.
        }
    }
    for (Transfer &transfer : finished)
        transfer.thread.join();
    return signal;
}

} // namespace ftq
