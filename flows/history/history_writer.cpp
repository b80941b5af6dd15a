/*
 * Runs every history change (adding one entry, removing some by id, clearing all) as one SQLite
 * transaction on a single background thread, in the order posted. post queues a Job and hands back
 * its shared HistoryWrite. run takes one job at a time under m_mutex and carries it out. It then
 * moves the job to m_finished and marks its write finished under the same lock, which wakes wait()
 * and calls m_wake. takeFinished drains that list. If no thread could be started, post carries
 * each job out on the caller's thread instead.
 */
#include "flows/history/history_writer.h"

#include <sqlite3.h>

#include <system_error>

namespace ftq {

// The prepared statements for the writer's four row changes; carryOut builds them on first use, on
// whichever thread runs the jobs.
struct WriterStatements
{
    explicit WriterStatements(sqlite::Db &db)
        : insertLookup(db, "INSERT INTO lookups (looked_up_at, key, model, serial,"
                           " first_activation, last_restore, facetime_number, lookups_left,"
                           " report_read) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
          insertReply(db, "INSERT INTO replies (id, reply, kept_from, whole_size)"
                          " VALUES (?, ?, ?, ?)"),
          removeLookup(db, "DELETE FROM lookups WHERE id = ?"),
          removeReply(db, "DELETE FROM replies WHERE id = ?")
    {}

    sqlite::Statement insertLookup;
    sqlite::Statement insertReply;
    sqlite::Statement removeLookup;
    sqlite::Statement removeReply;
};

void HistoryWrite::finish(qint64 id, HistoryProblem problem, std::string error)
{
    m_id = id;
    m_problem = problem;
    m_error = std::move(error);
    m_finished.finish(); // publishes the fields above to whoever sees it finished
}

HistoryWriter::HistoryWriter(sqlite::Db db, std::function<void()> wake)
    : m_db(std::move(db)), m_wake(std::move(wake))
{
    // One sync per commit, of the journal alone; deleted entries are overwritten.
    m_db.exec("PRAGMA synchronous = FULL");
    m_db.exec("PRAGMA secure_delete = ON");
    // A write meeting another connection's lock retries for up to 5000 ms before it fails.
    m_db.exec("PRAGMA busy_timeout = 5000");
    try {
        m_thread = std::thread([this] { run(); });
    } catch (const std::system_error &) {
        // No thread to be had: post() writes on the caller's thread instead.
    }
}

HistoryWriter::~HistoryWriter()
{
    {
        // m_stop is set under the lock so run's wait predicate cannot miss it. run leaves only
        // once m_jobs is empty, so queued jobs are still written.
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_work.notify_one();
    if (m_thread.joinable()) {
        m_thread.join();
    } else {
        // Without a thread the statements were made on this thread by post, so they are released
        // here, before the connection closes.
        m_statements.reset();
        m_db.close();
    }
}

std::shared_ptr<HistoryWrite> HistoryWriter::post(Job job)
{
    // The write is taken before `job` is moved away; the caller keeps it to wait on and read.
    std::shared_ptr<HistoryWrite> write = job.write;
    if (!m_thread.joinable()) {
        carryOut(job);
        std::lock_guard lock(m_mutex);
        m_finished.push_back(std::move(job));
        // On this path neither m_done nor m_wake is signalled: the write is already finished when
        // post returns.
        write->m_finished.finish();
        return write;
    }
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_work.notify_one();
    return write;
}

void HistoryWriter::wait(const HistoryWrite &write)
{
    std::unique_lock lock(m_mutex);
    // The predicate is tested under m_mutex, the same lock run holds when it marks a write
    // finished.
    m_done.wait(lock, [&] { return write.isFinished(); });
}

std::vector<HistoryWriter::Job> HistoryWriter::takeFinished()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_finished, {});
}

void HistoryWriter::run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_work.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
            if (m_jobs.empty())
                break; // stopped, and every job done
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // Done outside the lock, so post, wait and takeFinished are not held up by the disk.
        carryOut(job);
        const std::shared_ptr<HistoryWrite> write = job.write;
        {
            std::lock_guard lock(m_mutex);
            m_finished.push_back(std::move(job));
            // Finished under the lock, so that a waiter cannot miss it between its test and
            // its sleep.
            write->m_finished.finish();
        }
        m_done.notify_all();
        if (m_wake)
            m_wake();
    }
    // The statements belong to this thread; the last connection to close checkpoints the
    // journal into the file and removes it.
    m_statements.reset();
    m_db.close();
}

void HistoryWriter::carryOut(Job &job)
{
    // Statements are prepared lazily so they belong to the thread that steps them.
    if (!m_statements)
        m_statements = std::make_unique<WriterStatements>(m_db);
    WriterStatements &s = *m_statements;
    // A failure left by an earlier job would otherwise be reported for this one.
    m_db.clearFailure();
    // Stays 1 for a removal or clearing, which becomes the write's id on success.
    qint64 id = 1;
    // IMMEDIATE takes the write lock at once, so a busy database fails or waits here rather than
    // halfway through.
    bool ok = m_db.exec("BEGIN IMMEDIATE");
    switch (job.kind) {
    case Kind::add: {
        const LookupEntry &e = job.entry;
        ok = ok && s.insertLookup.bind(1, e.time.toMSecsSinceEpoch())
                       .bind(2, e.key)
                       .bind(3, e.model)
                       .bind(4, e.serial)
                       .bind(5, e.firstActivation)
                       .bind(6, e.lastRestore)
                       .bind(7, e.faceTimeNumber)
                       .bind(8, e.lookupsLeft)
                       .bind(9, qint64(e.reportRead ? 1 : 0))
                       .run();
        // Read even if the insert failed (ok is then false anyway); the replies row takes the same
        // id to pair with its lookup.
        id = sqlite3_last_insert_rowid(m_db.handle());
        ok = ok && s.insertReply.bind(1, id)
                       .bind(2, e.reply)
                       .bind(3, e.replyKeptFrom)
                       .bind(4, e.replyWholeSize)
                       .run();
        break;
    }
    case Kind::remove:
        // Each id must delete exactly one lookups row; a missing id fails the job and rolls back
        // the whole transaction. For example, with ids {3, 7} and no entry 7, entry 3 stays too.
        for (const qint64 removed : job.ids)
            ok = ok && s.removeLookup.bind(1, removed).run() &&
                 sqlite3_changes(m_db.handle()) == 1 && s.removeReply.bind(1, removed).run();
        break;
    case Kind::clear:
        ok = ok && m_db.exec("DELETE FROM lookups") && m_db.exec("DELETE FROM replies");
        break;
    }
    ok = ok && m_db.exec("COMMIT");
    if (!ok) {
        const sqlite::Failure failure = m_db.failure();
        // Autocommit is off only while a transaction is still open, so ROLLBACK runs only when
        // BEGIN succeeded and COMMIT did not end it.
        if (!sqlite3_get_autocommit(m_db.handle()))
            m_db.exec("ROLLBACK");
        // An id of 0 is what succeeded() reads as failure.
        job.write->m_id = 0;
        job.write->m_problem = historyProblem(failure.code, failure.systemError);
        job.write->m_error = failure.message;
        return;
    }
    if (job.kind == Kind::add) {
        // The finished job then carries the entry with its stored id for takeFinished.
        job.entry.id = id;
    } else {
        // What was deleted must not live on in the journal either.
        m_db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    job.write->m_id = id;
}

} // namespace ftq
