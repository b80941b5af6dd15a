#include "flows/history/sqlite_db.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>

namespace ftq::sqlite {
namespace {

thread_local int systemError = 0;

// The system's VFS with every file wrapped, so that a failed call leaves its errno behind.
constexpr char vfsName[] = "ftq-history";
sqlite3_vfs *systemVfs = nullptr;
sqlite3_vfs wrappingVfs;
sqlite3_io_methods wrappingMethods;

struct WrappedFile
{
    sqlite3_file base;
    sqlite3_file *inner; // right behind this struct, in SQLite's allocation
};

sqlite3_file *inner(sqlite3_file *file)
{
    return reinterpret_cast<WrappedFile *>(file)->inner;
}

// The unix VFS keeps the errno of a failure with the file; the thread's errno may have moved on.
int noted(sqlite3_file *file, int rc)
{
    if (rc == SQLITE_OK || rc == SQLITE_IOERR_SHORT_READ || rc == SQLITE_BUSY ||
        rc == SQLITE_NOTFOUND)
        return rc;
    int error = 0;
    sqlite3_file *f = inner(file);
    if (f->pMethods->xFileControl(f, SQLITE_FCNTL_LAST_ERRNO, &error) != SQLITE_OK || error == 0)
        error = errno;
    systemError = error;
    return rc;
}

int wrappedOpen(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags)
{
    auto *wrapped = reinterpret_cast<WrappedFile *>(file);
    wrapped->inner = reinterpret_cast<sqlite3_file *>(wrapped + 1);
    errno = 0;
    const int rc = systemVfs->xOpen(systemVfs, name, wrapped->inner, flags, outFlags);
    if (rc != SQLITE_OK)
        systemError = errno;
    // SQLite closes a file whose methods are set, even after a failed open.
    wrapped->base.pMethods = wrapped->inner->pMethods ? &wrappingMethods : nullptr;
    return rc;
}

template <auto method, typename... Args> int forward(sqlite3_file *file, Args... args)
{
    sqlite3_file *f = inner(file);
    return noted(file, (f->pMethods->*method)(f, args...));
}

template <auto method, typename... Args> auto pass(sqlite3_file *file, Args... args)
{
    sqlite3_file *f = inner(file);
    return (f->pMethods->*method)(f, args...);
}

void registerVfs()
{
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_initialize();
        systemVfs = sqlite3_vfs_find(nullptr);
        wrappingVfs = *systemVfs;
        wrappingVfs.pNext = nullptr;
        wrappingVfs.zName = vfsName;
        wrappingVfs.szOsFile =
            static_cast<int>(sizeof(WrappedFile) + 7) / 8 * 8 + systemVfs->szOsFile;
        wrappingVfs.xOpen = wrappedOpen;
        using M = sqlite3_io_methods;
        wrappingMethods.iVersion = 3;
        wrappingMethods.xClose = [](sqlite3_file *f) { return pass<&M::xClose>(f); };
        wrappingMethods.xRead = [](sqlite3_file *f, void *data, int amount, sqlite3_int64 at) {
            return forward<&M::xRead>(f, data, amount, at);
        };
        wrappingMethods.xWrite = [](sqlite3_file *f, const void *data, int amount,
                                    sqlite3_int64 at) {
            return forward<&M::xWrite>(f, data, amount, at);
        };
        wrappingMethods.xTruncate = [](sqlite3_file *f, sqlite3_int64 size) {
            return forward<&M::xTruncate>(f, size);
        };
        wrappingMethods.xSync = [](sqlite3_file *f, int flags) {
            return forward<&M::xSync>(f, flags);
        };
        wrappingMethods.xFileSize = [](sqlite3_file *f, sqlite3_int64 *size) {
            return forward<&M::xFileSize>(f, size);
        };
        wrappingMethods.xLock = [](sqlite3_file *f, int lock) {
            return forward<&M::xLock>(f, lock);
        };
        wrappingMethods.xUnlock = [](sqlite3_file *f, int lock) {
            return forward<&M::xUnlock>(f, lock);
        };
        wrappingMethods.xCheckReservedLock = [](sqlite3_file *f, int *out) {
            return forward<&M::xCheckReservedLock>(f, out);
        };
        wrappingMethods.xFileControl = [](sqlite3_file *f, int op, void *arg) {
            return pass<&M::xFileControl>(f, op, arg);
        };
        wrappingMethods.xSectorSize = [](sqlite3_file *f) { return pass<&M::xSectorSize>(f); };
        wrappingMethods.xDeviceCharacteristics = [](sqlite3_file *f) {
            return pass<&M::xDeviceCharacteristics>(f);
        };
        wrappingMethods.xShmMap = [](sqlite3_file *f, int region, int size, int extend,
                                     void volatile **at) {
            return forward<&M::xShmMap>(f, region, size, extend, at);
        };
        wrappingMethods.xShmLock = [](sqlite3_file *f, int offset, int n, int flags) {
            return pass<&M::xShmLock>(f, offset, n, flags);
        };
        wrappingMethods.xShmBarrier = [](sqlite3_file *f) { pass<&M::xShmBarrier>(f); };
        wrappingMethods.xShmUnmap = [](sqlite3_file *f, int remove) {
            return pass<&M::xShmUnmap>(f, remove);
        };
        wrappingMethods.xFetch = [](sqlite3_file *f, sqlite3_int64 at, int amount, void **out) {
            return pass<&M::xFetch>(f, at, amount, out);
        };
        wrappingMethods.xUnfetch = [](sqlite3_file *f, sqlite3_int64 at, void *data) {
            return pass<&M::xUnfetch>(f, at, data);
        };
        sqlite3_vfs_register(&wrappingVfs, 0);
    });
}

} // namespace

int lastSystemError()
{
    return systemError;
}

void clearSystemError()
{
    systemError = 0;
}

Db::Db(Db &&other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_failure(std::move(other.m_failure))
{}

Db &Db::operator=(Db &&other) noexcept
{
    if (this != &other) {
        close();
        m_db = std::exchange(other.m_db, nullptr);
        m_failure = std::move(other.m_failure);
    }
    return *this;
}

Db::~Db()
{
    close();
}

void Db::close()
{
    // Every statement is finalised by its owner first; v2 copes should one be left.
    sqlite3_close_v2(std::exchange(m_db, nullptr));
}

Db Db::open(const std::string &path, int flags, Failure *failure)
{
    registerVfs();
    clearSystemError();
    Db db;
    const int rc = sqlite3_open_v2(path.c_str(), &db.m_db, flags | SQLITE_OPEN_EXRESCODE, vfsName);
    if (rc != SQLITE_OK) {
        if (failure) {
            failure->code = rc;
            failure->systemError = lastSystemError();
            failure->message = db.m_db ? sqlite3_errmsg(db.m_db) : sqlite3_errstr(rc);
        }
        db.close();
    }
    return db;
}

const Failure &Db::fail()
{
    m_failure.code = sqlite3_extended_errcode(m_db);
    if (m_failure.code == SQLITE_OK)
        m_failure.code = SQLITE_ERROR;
    m_failure.systemError = lastSystemError();
    m_failure.message = sqlite3_errmsg(m_db);
    return m_failure;
}

bool Db::exec(const char *sql)
{
    clearSystemError();
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    fail();
    return false;
}

qint64 Db::integer(const char *sql, qint64 fallback)
{
    Statement statement(*this, sql);
    return statement && statement.step() == SQLITE_ROW ? statement.integer(0) : fallback;
}

Statement::Statement(Db &db, const char *sql) : m_db(&db)
{
    clearSystemError();
    if (sqlite3_prepare_v3(db.handle(), sql, -1, SQLITE_PREPARE_PERSISTENT, &m_statement,
                           nullptr) != SQLITE_OK) {
        db.fail();
        m_statement = nullptr;
    }
}

Statement::Statement(Statement &&other) noexcept
    : m_db(other.m_db), m_statement(std::exchange(other.m_statement, nullptr))
{}

Statement &Statement::operator=(Statement &&other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(m_statement);
        m_db = other.m_db;
        m_statement = std::exchange(other.m_statement, nullptr);
    }
    return *this;
}

Statement::~Statement()
{
    sqlite3_finalize(m_statement);
}

Statement &Statement::bind(int index, qint64 value)
{
    sqlite3_bind_int64(m_statement, index, value);
    return *this;
}

Statement &Statement::bind(int index, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text64(m_statement, index, utf8.isNull() ? "" : utf8.constData(),
                        static_cast<sqlite3_uint64>(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
    return *this;
}

Statement &Statement::bind(int index, const QByteArray &blob)
{
    sqlite3_bind_blob64(m_statement, index, blob.isNull() ? "" : blob.constData(),
                        static_cast<sqlite3_uint64>(blob.size()), SQLITE_TRANSIENT);
    return *this;
}

int Statement::step()
{
    clearSystemError();
    const int rc = sqlite3_step(m_statement);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        m_db->fail();
    return rc;
}

bool Statement::run()
{
    int rc = SQLITE_ROW;
    while (rc == SQLITE_ROW)
        rc = step();
    reset();
    return rc == SQLITE_DONE;
}

void Statement::reset()
{
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

qint64 Statement::integer(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

QString Statement::text(int column) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(m_statement, column));
}

QByteArray Statement::blob(int column) const
{
    const auto *data = static_cast<const char *>(sqlite3_column_blob(m_statement, column));
    const int size = sqlite3_column_bytes(m_statement, column);
    return size > 0 ? QByteArray(data, size) : QByteArray("");
}

} // namespace ftq::sqlite
