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

    bool operator==(const LookupEntry &) const = default;
};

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

} // namespace ftq
