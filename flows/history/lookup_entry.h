#pragma once

#include "flows/history/activation_report.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <string_view>

// One kept look-up. Texts are held as Unicode here and stored as UTF-8; they come from and go
// back to the program's code page 936 through the text layer.
namespace ftq {

struct LookupEntry
{
    qint64 id = 0; // given by the store
    QDateTime time;
    QString key;
    QString model;
    QString serial;
    QString firstActivation;
    QString lastRestore;
    QString faceTimeNumber;
    QString lookupsLeft;
    QByteArray reply; // the decoded reply, its code page 936 bytes exactly as received
    bool reportRead = false;
    // A reply longer than replyKeptLimit keeps only the part around its record: where that part
    // began in the whole reply, and the whole reply's size. Both 0 when it was kept whole.
    qint64 replyKeptFrom = 0;
    qint64 replyWholeSize = 0;

    bool replyCut() const { return replyWholeSize != 0; }

    bool operator==(const LookupEntry &) const = default;
};

// What lists show and filter on: an entry less the rest of its report and its reply.
struct ListedEntry
{
    qint64 id = 0;
    qint64 time = 0; // milliseconds since 1970, UTC
    QString key;
    QString model;
    QString serial;
    QString faceTimeNumber;

    bool operator==(const ListedEntry &) const = default;
};

ListedEntry listedEntry(const LookupEntry &entry);

// What a list holds and shows of a value: a value cut out of a hostile reply may run to
// megabytes, and a cell lays it out whole. Longer values keep their start and a "…".
inline constexpr qsizetype listedValueChars = 64;
QString listedValue(QString value);

// Replies are a few hundred bytes; a hostile one may run to megabytes, every look-up.
inline constexpr qsizetype replyKeptLimit = 256 * 1024;

// The entry of one look-up whose reply carried an activation record. Texts in code page 936;
// `values` as cut out of the reply (empty when the pattern did not match), `reportRead` whether
// the pattern matched. A reply over replyKeptLimit keeps the whole characters within the limit
// around its record's marker.
LookupEntry lookupEntry(std::string_view key, const ReportValues &values,
                        std::string_view decodedReply, bool reportRead, const QDateTime &time);

QString fromProgramText(std::string_view gbkText);
std::string toProgramText(QStringView text);

// An entry's values as the program's texts, and the other way round.
ReportValues reportValues(const LookupEntry &entry);
void setReportValues(LookupEntry &entry, const ReportValues &values);

// The key as lists show it: up to a quarter at each end kept, the rest starred.
QString maskedKey(QStringView key);

// Whether `filter` occurs, ignoring case, in the model, serial or IMEI, FaceTime number or key.
// Blanks around the filter are ignored; an empty filter matches every entry.
bool matchesFilter(const LookupEntry &entry, QStringView filter);
bool matchesFilter(const ListedEntry &entry, QStringView filter);

} // namespace ftq
