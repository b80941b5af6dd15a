#pragma once

#include "flows/history/lookup_entry.h"

#include <QByteArray>
#include <QString>

#include <span>

// Entries as a CSV file for other tools: UTF-8 with a byte order mark, so that programs set up
// for Chinese do not read it as code page 936; fields quoted as RFC 4180 asks; lines end in
// CR LF. The key is masked as in the lists, since exported files get passed around. A field a
// spreadsheet would run as a formula is written with a leading apostrophe: what a user typed
// into the binding window comes back in the report, and "=HYPERLINK(...)" would otherwise become
// a live link that carries other cells away.
namespace ftq {

// 查询时间 (local time), Key, the six values, 报告可读 (是 or 否). The replies are left out.
QByteArray historyCsv(std::span<const LookupEntry> entries);

// How a CSV file shows a time: local time to the second.
QString csvTime(const QDateTime &time);

// Whether a spreadsheet would read `field` as a formula: it starts with "=", "+", "-", "@", a
// tab or a carriage return, and is not a plain phone number ("+" and digits only, such as
// "+8613800138000").
bool readsAsFormula(QStringView field);

// The field as the CSV holds it: with a leading apostrophe when it reads as a formula.
QString csvSafeField(const QString &field);

} // namespace ftq
