#pragma once

#include "flows/history/activation_report.h"
#include "flows/history/history_file.h"
#include "flows/history/history_problem.h"
#include "flows/history/history_writer.h"
#include "flows/history/lookup_entry.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

class QAbstractEventDispatcher;

// The look-up history: one SQLite file readable by its owner only, with a journal written ahead.
// Writes go to a thread of their own, one at a time, each synced to the disk before it counts
// as done, so a crash or a full disk loses at most the write under way; reading never waits for
// them. Nothing here talks to the network.
namespace ftq {

class HistoryStore : public QObject
{
    Q_OBJECT

public:
    static constexpr int schemaVersion = historySchemaVersion;

    // Opens or creates the file at `path`, and its folder (see openHistoryFile).
    explicit HistoryStore(const QString &path, QObject *parent = nullptr);
    // Waits for every write it was given.
    ~HistoryStore() override;

    QString path() const { return m_path; }
    // Whether its entries can be read, and whether it takes new ones.
    bool isOpen() const { return static_cast<bool>(m_file.reader); }
    bool isWritable() const { return m_writer != nullptr; }
    // Why it takes no new entries, or cannot be opened at all; none while it takes them.
    HistoryProblem problem() const { return m_file.problem; }
    QString errorText() const { return m_file.error; }

    // A file refused as damaged, newer or a link can be renamed beside itself and a fresh
    // history started in its place. Returns the path it now has; empty when that failed, with
    // the reason in `problem`.
    bool canSetAside() const;
    QString setAside(HistoryProblem *problem = nullptr);

    // Keeps the entry on the writer's thread; the write says when it is on the disk, and
    // added() follows on this thread. A store that takes no entries fails it at once.
    std::shared_ptr<HistoryWrite> addLater(LookupEntry entry);
    // The same, waited for: the entry's id, 0 when it could not be kept.
    qint64 add(const LookupEntry &entry);

    // Removes the entries in one write; false, and nothing removed, when one is not there.
    // Waited for, as is clearing.
    bool remove(std::span<const qint64> ids);
    bool remove(qint64 id) { return remove(std::span(&id, 1)); }
    bool clear();

    // Every entry, newest first, without replies. A read that finds the file damaged gives up
    // the file: it is then open no more, and reopened() follows.
    std::vector<LookupEntry> entries();
    // What lists show of every entry, newest first.
    std::vector<ListedEntry> listedEntries();
    // One entry, with its reply unless told otherwise.
    std::optional<LookupEntry> entry(qint64 id, bool withReply = true);

    // Tells of the writes finished so far. Also happens by itself on this object's thread
    // whenever its event loop runs.
    void deliverFinished();

Q_SIGNALS:
    // After each entry kept, removal and clearing, in the order they were written.
    void added(const ftq::ListedEntry &entry);
    void removed(const std::vector<qint64> &ids);
    void cleared();
    // The file was opened anew, or found unusable: read everything again.
    void reopened();

private:
    void open();
    void close();
    std::shared_ptr<HistoryWrite> post(HistoryWriter::Job job);
    // Waits for `write`, and tells of it before returning it.
    std::shared_ptr<HistoryWrite> waited(std::shared_ptr<HistoryWrite> write);
    void wakeReceiver();
    // After a read that failed: a damaged file is given up.
    void readFailed();
    void giveUp(const std::string &why);

    QString m_path;
    HistoryFile m_file;
    std::unique_ptr<HistoryWriter> m_writer;
    // Finished writes are told on this object's thread: the writer wakes its event dispatcher,
    // and the next turn of the loop delivers them.
    std::mutex m_dispatcherMutex;
    QAbstractEventDispatcher *m_dispatcher = nullptr;
    bool m_delivering = false;
    // On the reader, made once: an entry without and with its reply.
    std::unique_ptr<sqlite::Statement> m_entryStatements[2];
};

// The history file in the user's data folder.
QString defaultHistoryPath();

// Keeps one look-up (see lookupEntry) and waits for it. Returns the entry's id, 0 when it could
// not be kept.
qint64 recordLookup(HistoryStore &store, std::string_view key, const ReportValues &values,
                    std::string_view decodedReply, bool reportRead,
                    const QDateTime &time = QDateTime::currentDateTimeUtc());

} // namespace ftq
