#include "flows/history/history_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace ftq {
namespace {

// Schema step n brings a file of version n - 1 to version n. Steps are only ever appended: a
// file written by any earlier build is brought up to date by the steps it has not had.
const std::vector<std::vector<const char *>> schemaSteps = {
    {"CREATE TABLE lookups ("
     " id INTEGER PRIMARY KEY,"
     " looked_up_at INTEGER NOT NULL," // milliseconds since 1970, UTC
     " key TEXT NOT NULL,"
     " model TEXT NOT NULL,"
     " serial TEXT NOT NULL,"
     " first_activation TEXT NOT NULL,"
     " last_restore TEXT NOT NULL,"
     " facetime_number TEXT NOT NULL,"
     " lookups_left TEXT NOT NULL,"
     " reply BLOB NOT NULL,"
     " report_read INTEGER NOT NULL)"},
    // Replies apart, so that listing reads only the short columns; lists come newest first.
    {"CREATE TABLE replies (id INTEGER PRIMARY KEY, reply BLOB NOT NULL)",
     "INSERT INTO replies (id, reply) SELECT id, reply FROM lookups",
     "ALTER TABLE lookups DROP COLUMN reply",
     "CREATE INDEX lookups_newest_first ON lookups (looked_up_at DESC, id DESC)"},
    // A long reply keeps only the part around its record: where that part began in the whole
    // reply and how long the whole was (0: kept whole).
    {"ALTER TABLE replies ADD COLUMN kept_from INTEGER NOT NULL DEFAULT 0",
     "ALTER TABLE replies ADD COLUMN whole_size INTEGER NOT NULL DEFAULT 0"},
};
static_assert(historySchemaVersion == 3, "one schema step per version");

constexpr const char *companions[] = {"-wal", "-shm", "-journal"};

bool isLink(const QByteArray &path, struct stat *info = nullptr)
{
    struct stat own;
    struct stat &s = info ? *info : own;
    return ::lstat(path.constData(), &s) == 0 && S_ISLNK(s.st_mode);
}

bool exists(const QByteArray &path)
{
    struct stat s;
    return ::lstat(path.constData(), &s) == 0;
}

// Never over an existing file, also where the file system cannot say so in one call.
int renameNoReplace(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL)
        return -1;
    if (exists(to)) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from.constData(), to.constData());
}

// The file closed, with the reason; what is kept of it is moved out of `file`.
HistoryFile refuse(HistoryFile &file, HistoryProblem problem, const QString &refused,
                   const QString &error)
{
    file.reader.close();
    file.writer.close();
    file.problem = problem;
    file.refused = refused;
    file.error = error;
    return std::move(file);
}

HistoryFile refuseErrno(HistoryFile &file, int error, const QString &refused, const QString &what)
{
    return refuse(file, historyProblemOfErrno(error), refused,
                  what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)));
}

HistoryFile refuseSqlite(HistoryFile &file, sqlite::Failure failure, const QString &refused)
{
    const HistoryProblem problem = historyProblem(failure.code, failure.systemError);
    return refuse(file, problem == HistoryProblem::none ? HistoryProblem::diskError : problem,
                  refused, QString::fromStdString(failure.message));
}

// The file's own folder: made for the owner alone when missing, refused when it is a link.
// Returns the errno of a failure, or -1 when the folder is a link or no folder.
int ensureFolder(const QByteArray &folder)
{
    struct stat info;
    if (::lstat(folder.constData(), &info) != 0) {
        if (errno != ENOENT)
            return errno;
        if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
            return errno;
        if (::lstat(folder.constData(), &info) != 0)
            return errno;
    }
    return S_ISDIR(info.st_mode) ? 0 : -1;
}

bool migrate(sqlite::Db &db, int version)
{
    for (int next = version + 1; next <= historySchemaVersion; ++next) {
        bool ok = db.exec("BEGIN IMMEDIATE");
        for (const char *statement : schemaSteps[static_cast<std::size_t>(next - 1)])
            ok = ok && db.exec(statement);
        const std::string stamp = "PRAGMA user_version = " + std::to_string(next);
        ok = ok && db.exec(stamp.c_str()) && db.exec("COMMIT");
        if (!ok) {
            // The failure stays the one to report: a rollback that works records none.
            db.exec("ROLLBACK");
            return false;
        }
    }
    return true;
}

} // namespace

HistoryFile openHistoryFile(const QString &path)
{
    HistoryFile file;
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    const QString above = QFileInfo(folder).absolutePath();
    errno = 0;
    if (!QDir().mkpath(above))
        return refuseErrno(file, errno ? errno : EACCES, {}, above);
    // Links above the history's own folder are the user's own arrangement; resolved once here,
    // so that SQLite, which follows none, sees a path without any.
    const QByteArray realAbove = QFile::encodeName(QFileInfo(above).canonicalFilePath());
    const QByteArray folderPath = realAbove + '/' + QFile::encodeName(QFileInfo(folder).fileName());
    const QByteArray filePath = folderPath + '/' + QFile::encodeName(info.fileName());

    if (const int error = ensureFolder(folderPath); error != 0) {
        if (error > 0)
            return refuseErrno(file, error, folder, folder);
        return refuse(file,
                      isLink(folderPath) ? HistoryProblem::symbolicLink : HistoryProblem::damaged,
                      folder, folder + QStringLiteral(" is no folder"));
    }

    // Created here, readable by its owner only from its first moment; SQLite gives its
    // companions the same permissions. Never through a link, never blocking on a pipe.
    constexpr int never = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    bool readOnly = false;
    int fd = ::open(filePath.constData(), O_RDWR | O_CREAT | never, 0600);
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        const int denied = errno;
        fd = ::open(filePath.constData(), O_RDONLY | never);
        readOnly = fd >= 0;
        if (fd < 0 && errno == ENOENT)
            errno = denied; // there is none, and none can be made
    }
    if (fd < 0)
        return refuseErrno(file, errno, path, path);
    struct stat stat;
    if (::fstat(fd, &stat) != 0 || !S_ISREG(stat.st_mode)) {
        ::close(fd);
        return refuse(file, HistoryProblem::damaged, path, path + QStringLiteral(" is no file"));
    }
    if ((stat.st_mode & 077) != 0 && ::fchmod(fd, stat.st_mode & 0700) != 0)
        readOnly = true; // not ours to close to others: read, but never written into
    // Closed before SQLite opens it: closing any descriptor of a file drops the process's locks
    // on it, SQLite's included.
    ::close(fd);
    const bool folderWritable =
        ::faccessat(AT_FDCWD, folderPath.constData(), W_OK | X_OK, AT_EACCESS) == 0;
    if (!folderWritable && !readOnly) {
        readOnly = true;
        file.problem = historyProblemOfErrno(errno);
    }
    if (readOnly && file.problem == HistoryProblem::none)
        file.problem = HistoryProblem::noPermission;

    sqlite::Failure failure;
    constexpr int flags = SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX;
    if (!readOnly) {
        file.writer =
            sqlite::Db::open(filePath.toStdString(), SQLITE_OPEN_READWRITE | flags, &failure);
        if (!file.writer)
            return refuseSqlite(file, failure, path);
    }
    sqlite::Db &first = readOnly ? file.reader : file.writer;
    if (readOnly) {
        // Without a folder to write in, SQLite cannot make the index of a journal it does not
        // need: the file alone holds every entry once no journal is left beside it.
        QByteArray address = "file:" + filePath.toPercentEncoding("/") + "?mode=ro";
        if (!folderWritable && !exists(filePath + "-wal") && !exists(filePath + "-journal"))
            address += "&immutable=1";
        first = sqlite::Db::open(address.toStdString(),
                                 SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | flags, &failure);
        if (!first)
            return refuseSqlite(file, failure, path);
    }
    first.exec("PRAGMA busy_timeout = 2000");

    // Also the first read of the file: one that is not a database fails here, untouched.
    file.version = static_cast<int>(first.integer("PRAGMA user_version", -1));
    if (file.version < 0)
        return refuseSqlite(file, first.failure(), path);
    if (file.version > historySchemaVersion)
        return refuse(file, HistoryProblem::newerVersion, path,
                      QStringLiteral("history written by a newer version (%1)").arg(file.version));
    if (file.version == 0 && first.integer("SELECT count(*) FROM sqlite_master", -1) != 0)
        return refuse(file, HistoryProblem::damaged, path,
                      QStringLiteral("a database, but no history"));

    if (!readOnly) {
        // A journal written ahead: a commit appends to it and syncs it once, and readers never
        // wait for a writer. The file's header keeps the mode for every later opening.
        sqlite::Statement mode(file.writer, "PRAGMA journal_mode = WAL");
        const bool wal = mode && mode.step() == SQLITE_ROW &&
                         mode.text(0).compare(QStringLiteral("wal"), Qt::CaseInsensitive) == 0;
        mode = {};
        if (!wal || !migrate(file.writer, file.version))
            return refuseSqlite(file, file.writer.failure(), path);
        file.version = historySchemaVersion;
        file.reader =
            sqlite::Db::open(filePath.toStdString(), SQLITE_OPEN_READONLY | flags, &failure);
        if (!file.reader)
            return refuseSqlite(file, failure, path);
        file.reader.exec("PRAGMA busy_timeout = 2000");
    }
    return file;
}

QString setAsideName(const QString &name, const QDateTime &time, int attempt)
{
    const qsizetype dot = name.indexOf(QLatin1Char('.'), 1);
    const QString stem = dot < 0 ? name : name.left(dot);
    const QString suffix = dot < 0 ? QString() : name.mid(dot);
    QString mark = QStringLiteral(".old-") + time.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (attempt > 1)
        mark += QLatin1Char('-') + QString::number(attempt);
    return stem + mark + suffix;
}

QString setAsideHistoryFile(const QString &refused, const QDateTime &time, HistoryProblem *problem)
{
    const QFileInfo info(refused);
    const QByteArray from = QFile::encodeName(info.absoluteFilePath());
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const QString name = info.dir().filePath(setAsideName(info.fileName(), time, attempt));
        const QByteArray to = QFile::encodeName(name);
        bool taken = exists(to);
        for (const char *companion : companions)
            taken = taken || exists(to + companion);
        if (taken)
            continue;
        // Companions first: a journal left behind would be taken for the fresh history's own.
        for (const char *companion : companions) {
            if (exists(from + companion) &&
                renameNoReplace(from + companion, to + companion) != 0) {
                *problem = historyProblemOfErrno(errno);
                return {};
            }
        }
        if (renameNoReplace(from, to) != 0) {
            if (errno == EEXIST)
                continue;
            *problem = historyProblemOfErrno(errno);
            return {};
        }
        return name;
    }
    *problem = HistoryProblem::diskError;
    return {};
}

} // namespace ftq
