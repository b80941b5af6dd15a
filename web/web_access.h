#pragma once

#include "web/worker.h"

#include <atomic>
#include <functional>
#include <memory>

// Web access for the life of the program. curl's global set-up must not race other threads, and
// OpenSSL's clean-up at exit must not run while a worker is still inside a transfer, so the
// program (and every test program that uses the web) holds one of these on its main thread
// from before the first request until just before it ends.
namespace ftq {

class WebAccess
{
public:
    // Sets curl up on this thread.
    WebAccess();
    // Ends web access unless end() did.
    ~WebAccess();

    // Cancels every transfer still in flight and gives their workers a short time to end; no
    // transfer starts after this. Once is enough; later calls do nothing.
    void end();

    WebAccess(const WebAccess &) = delete;
    WebAccess &operator=(const WebAccess &) = delete;

private:
    bool m_ended = false;
};

// Runs an exchange's `work` on a thread of its own that the end of web access cancels through
// `cancelled` and waits for; returns the signal the work finishes. Once web access has ended,
// nothing runs and the result is nullptr. When no thread can be started, the signal never
// finishes.
std::shared_ptr<WorkerSignal> startTransferThread(std::function<void()> work,
                                                  std::shared_ptr<std::atomic<bool>> cancelled);

} // namespace ftq
