#pragma once

#include "flows/history/activation_report.h"
#include "flows/history/lookup_entry.h"

#include <QObject>
#include <QString>

#include <optional>
#include <span>
#include <string_view>
#include <vector>

// The look-up history: one SQLite file readable by its owner only. Every write is one
// transaction written through to the disk before it returns, so a crash or a full disk loses at
// most the write under way. Nothing here talks to the network.
namespace ftq {

class HistoryStore : public QObject
{
    Q_OBJECT

public:
    // The schema this build writes; files of an older version are brought up to it on opening.
    static constexpr int schemaVersion = 2;

    // Opens or creates the file at `path`, and its folder. A file that cannot be opened, is no
    // history, or comes from a newer build is left untouched and the store stays closed.
    explicit HistoryStore(const QString &path, QObject *parent = nullptr);
    ~HistoryStore() override;

    bool isOpen() const { return m_open; }
    QString path() const { return m_path; }
    QString errorText() const { return m_error; }

    // Keeps the entry and returns its id; 0 when it could not be kept.
    qint64 add(const LookupEntry &entry);

    enum class Detail {
        Listed,      // time, key, model, serial or IMEI and FaceTime number: what lists show
        AllButReply, // every value but the reply
    };
    // Every entry, newest first.
    std::vector<LookupEntry> entries(Detail detail = Detail::AllButReply) const;
    // One entry with its reply.
    std::optional<LookupEntry> entry(qint64 id) const;

    // Removes the entries in one write; false, and nothing removed, when one is not there.
    bool remove(std::span<const qint64> ids);
    bool remove(qint64 id) { return remove(std::span(&id, 1)); }
    bool clear();

Q_SIGNALS:
    // After every successful add, remove and clear.
    void changed();

private:
    bool open();
    bool migrate();
    bool fail(const QString &error);

    QString m_path;
    QString m_connection;
    QString m_error;
    bool m_open = false;
};

// The history file in the user's data folder.
QString defaultHistoryPath();

// Keeps one look-up whose reply carried an activation record. Texts in code page 936; `values`
// as cut out of the reply (empty when the pattern did not match), `reportRead` whether the
// pattern matched. Returns the entry's id, 0 when it could not be kept.
qint64 recordLookup(HistoryStore &store, std::string_view key, const ReportValues &values,
                    std::string_view decodedReply, bool reportRead,
                    const QDateTime &time = QDateTime::currentDateTimeUtc());

} // namespace ftq
