#pragma once

#include "flows/history/lookup_entry.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTimeZone>

#include <sqlite3.h>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <initializer_list>
#include <string>
#include <vector>

// Entries and CSV reading shared by the history's tests and the writer process.
namespace ftq::testing {

// The store tells of finished writes and gives up a damaged file on its thread's event loop,
// which needs an application object. It lives as long as the test program, held here so that
// leak checkers see it.
inline void ensureApplication()
{
    static int argc = 1;
    static char name[] = "history_tests";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *const application =
        QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)application;
}

// Root passes every permission check. Without these capabilities the calling thread, and every
// thread it starts afterwards, meets read-only files and folders as users do.
inline void obeyFilePermissions()
{
    if (geteuid() != 0)
        return;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0)
        return;
    data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    syscall(SYS_capset, &header, data);
}

// Runs statements on the file through a connection of its own, as another program would; the
// text of the last one's first value, empty when it returns none; "error: ..." on a failure.
inline std::string onFile(const QString &path, std::initializer_list<const char *> statements)
{
    sqlite3 *db = nullptr;
    std::string value;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK) {
        value = std::string("error: ") + sqlite3_errmsg(db);
    } else {
        for (const char *statement : statements) {
            sqlite3_stmt *query = nullptr;
            value.clear();
            if (sqlite3_prepare_v2(db, statement, -1, &query, nullptr) != SQLITE_OK) {
                value = std::string("error: ") + sqlite3_errmsg(db);
                break;
            }
            int rc = sqlite3_step(query);
            if (rc == SQLITE_ROW && sqlite3_column_text(query, 0))
                value = reinterpret_cast<const char *>(sqlite3_column_text(query, 0));
            while (rc == SQLITE_ROW)
                rc = sqlite3_step(query);
            sqlite3_finalize(query);
            if (rc != SQLITE_DONE) {
                value = std::string("error: ") + sqlite3_errmsg(db);
                break;
            }
        }
    }
    sqlite3_close(db);
    return value;
}

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Entry `n` of a series: Chinese and ASCII values, a reply of `replySize` bytes that are not all
// valid code page 936, one second apart.
inline LookupEntry seriesEntry(int n, qsizetype replySize = 64)
{
    LookupEntry entry;
    entry.time = QDateTime(QDate(2026, 3, 1), QTime(9, 0), QTimeZone::utc()).addSecs(n);
    entry.key = QStringLiteral("KEY-%1-ABCDEFGH").arg(n);
    entry.model = QStringLiteral("iPhone 14 Pro 深空黑色 %1").arg(n);
    entry.serial = QStringLiteral("F2LXK%1HG7F").arg(n, 4, 10, QLatin1Char('0'));
    entry.firstActivation = QStringLiteral("2023-05-01 10:22:31");
    entry.lastRestore = QStringLiteral("2024-01-15 08:00:00");
    entry.faceTimeNumber = QStringLiteral("+86 138 0013 %1").arg(n, 4, 10, QLatin1Char('0'));
    entry.lookupsLeft = QString::number(97 - n % 97);
    entry.reply = QByteArray(replySize, '\0');
    for (qsizetype i = 0; i < replySize; ++i)
        entry.reply[i] = static_cast<char>((n * 31 + i * 7) % 256);
    entry.reportRead = n % 3 != 0;
    return entry;
}

// Rows of fields of an RFC 4180 file after its UTF-8 byte order mark; empty when the mark is
// missing or a quote is left open.
inline std::vector<QStringList> readCsv(const QByteArray &file)
{
    if (!file.startsWith("\xEF\xBB\xBF"))
        return {};
    const QString text = QString::fromUtf8(file.mid(3));
    std::vector<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += c;
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row << std::exchange(field, {});
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            row << std::exchange(field, {});
            rows.push_back(std::exchange(row, {}));
            ++i;
        } else {
            field += c;
        }
    }
    if (quoted || !field.isEmpty() || !row.isEmpty())
        return {};
    return rows;
}

} // namespace ftq::testing
