#pragma once

#include <QByteArray>
#include <QString>

#include <string>

struct sqlite3;
struct sqlite3_stmt;

// A thin hold on SQLite's C interface: a connection, its statements, and what a failure was.
// Files are opened through a VFS that wraps the system's and remembers the error of the last
// failed system call on each thread, since SQLite reports a write past a file size limit or a
// quota as a bare I/O error.
namespace ftq::sqlite {

struct Failure
{
    int code = 0;        // extended result code; 0 for none
    int systemError = 0; // errno of the failed system call under it, 0 when none is known
    std::string message;

    explicit operator bool() const { return code != 0; }
};

class Db
{
public:
    Db() = default;
    Db(Db &&other) noexcept;
    Db &operator=(Db &&other) noexcept;
    ~Db();

    // `path` as sqlite3_open_v2 takes it (a "file:" address when `flags` allow addresses).
    // Extended result codes are on. A failure closes it again.
    static Db open(const std::string &path, int flags, Failure *failure);

    explicit operator bool() const { return m_db != nullptr; }
    sqlite3 *handle() const { return m_db; }

    // Runs statements that return no rows; false with the failure kept.
    bool exec(const char *sql);
    // Runs a statement that returns one integer; `fallback` when it fails.
    qint64 integer(const char *sql, qint64 fallback);

    const Failure &failure() const { return m_failure; }
    void clearFailure() { m_failure = {}; }
    // Takes the connection's last failure as this thread's latest one.
    const Failure &fail();
    void close();

private:
    sqlite3 *m_db = nullptr;
    Failure m_failure;
};

class Statement
{
public:
    Statement() = default;
    Statement(Db &db, const char *sql);
    Statement(Statement &&other) noexcept;
    Statement &operator=(Statement &&other) noexcept;
    ~Statement();

    explicit operator bool() const { return m_statement != nullptr; }

    Statement &bind(int index, qint64 value);
    Statement &bind(int index, const QString &text); // as UTF-8; empty, never null
    Statement &bind(int index, const QByteArray &blob);

    // SQLITE_ROW, SQLITE_DONE or a failure, which the connection keeps.
    int step();
    // Runs it to its end and resets it; false on a failure.
    bool run();
    void reset();

    qint64 integer(int column) const;
    QString text(int column) const;
    QByteArray blob(int column) const;

private:
    Db *m_db = nullptr;
    sqlite3_stmt *m_statement = nullptr;
};

// The errno of this thread's last failed file call inside SQLite; 0 when none since the last
// clear.
int lastSystemError();
void clearSystemError();

} // namespace ftq::sqlite
