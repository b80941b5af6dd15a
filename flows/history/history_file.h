#pragma once

#include "flows/history/history_problem.h"
#include "flows/history/sqlite_db.h"

#include <QDateTime>
#include <QString>

// The history's file on the disk: how it is opened, brought up to date and set aside.
namespace ftq {

// The schema this build writes; files of an older version are brought up to it on opening.
inline constexpr int historySchemaVersion = 3;

struct HistoryFile
{
    sqlite::Db reader; // for lists and single entries; read-only
    sqlite::Db writer; // for new entries, deletions and clearing; closed when writing is refused
    int version = 0;   // the file's schema version: older ones stay so when they cannot be written
    // Why writing is refused (none when it is not), or why the file cannot be opened at all
    // when `reader` is closed.
    HistoryProblem problem = HistoryProblem::none;
    // What setting the file aside would rename: the file, or its folder when that is the link.
    QString refused;
    QString error; // SQLite's or the system's words for the failure, for tests and logs
};

// Opens the history at `path`, made readable by its owner only; its folder is made for the owner
// alone when missing. Neither the file nor its folder is followed when it is a symbolic link; a
// file that cannot be written is opened read-only; a file that is no history, is damaged or comes
// from a newer build is left as it is. Folders above the history's own are taken as they are.
HistoryFile openHistoryFile(const QString &path);

// The name a refused file or folder gets beside itself: "history.sqlite3" becomes
// "history.old-20260301-090000.sqlite3", and "-2", "-3" ... follow the time when that is taken.
QString setAsideName(const QString &name, const QDateTime &time, int attempt);

// Renames `refused` beside itself, its SQLite companions (-wal, -shm, -journal) first, under
// the first name no file holds yet; nothing is copied and nothing deleted. Returns the new path,
// or empty with the reason in `problem`.
QString setAsideHistoryFile(const QString &refused, const QDateTime &time, HistoryProblem *problem);

} // namespace ftq
