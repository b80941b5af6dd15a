#pragma once

#include "flows/history/history_problem.h"
#include "flows/history/lookup_entry.h"
#include "flows/history/sqlite_db.h"
#include "web/worker.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Writes to the history on a thread of its own, one write at a time in the order they came, so
// that whoever asks for a write waits for the disk only if it wants to.
namespace ftq {

// One write under way. Its results are read once it has finished.
class HistoryWrite
{
public:
    // Finished once the write is on the disk or has failed; wait for it with waitForWorker.
    WorkerSignal &finished() { return m_finished; }
    bool isFinished() const { return m_finished.isFinished(); }

    // An added entry's id, or 1 for a removal or clearing done; 0 when nothing was written.
    qint64 id() const { return m_id; }
    bool succeeded() const { return m_id != 0; }
    // Why nothing was written; none also when an entry to remove was not there.
    HistoryProblem problem() const { return m_problem; }
    const std::string &error() const { return m_error; }

    // For a waiter on the store's thread that has seen the write finish: tells the store's
    // receivers of it now rather than on the loop's next turn, so that an open list holds the
    // entry before the user hears of it.
    void tellFinished() const
    {
        if (m_tellFinished)
            m_tellFinished();
    }

private:
    friend class HistoryWriter;
    friend class HistoryStore;

    // Sets the results, then tells waiters.
    void finish(qint64 id, HistoryProblem problem, std::string error = {});

    WorkerSignal m_finished;
    qint64 m_id = 0;
    HistoryProblem m_problem = HistoryProblem::none;
    std::string m_error;
    std::function<void()> m_tellFinished; // set by the store, called on its thread
};

struct WriterStatements;

class HistoryWriter
{
public:
    enum class Kind { add, remove, clear };

    struct Job
    {
        Kind kind = Kind::add;
        LookupEntry entry;       // add: the entry, given its id once kept
        std::vector<qint64> ids; // remove
        std::shared_ptr<HistoryWrite> write = std::make_shared<HistoryWrite>();
    };

    // Takes over `db`, open for writing. `wake` runs on the writer's thread after each job.
    HistoryWriter(sqlite::Db db, std::function<void()> wake);
    // Finishes every job it was given, then closes the file.
    ~HistoryWriter();

    HistoryWriter(const HistoryWriter &) = delete;
    HistoryWriter &operator=(const HistoryWriter &) = delete;

    std::shared_ptr<HistoryWrite> post(Job job);
    // Blocks until `write` has finished.
    void wait(const HistoryWrite &write);
    // The jobs finished since the last call, in the order they were given.
    std::vector<Job> takeFinished();

private:
    void run();
    void carryOut(Job &job);

    sqlite::Db m_db;
    std::unique_ptr<WriterStatements> m_statements; // made on the thread that uses them
    std::function<void()> m_wake;
    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_done;
    std::deque<Job> m_jobs;
    std::vector<Job> m_finished;
    bool m_stop = false;
    std::thread m_thread; // last: runs on everything above
};

} // namespace ftq
