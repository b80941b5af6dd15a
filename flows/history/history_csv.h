#pragma once

#include "flows/history/lookup_entry.h"

#include <QByteArray>
#include <QString>

#include <span>

// Entries as a CSV file for spreadsheet programs: UTF-8 with a byte order mark, so that programs
// set up for Chinese do not read it as code page 936; fields quoted as RFC 4180 asks; lines end
// in CR LF. The key is masked as in the lists, since exported files get passed around.
namespace ftq {

// 查询时间 (local time), Key, the six values, 报告可读 (是 or 否). The replies are left out.
QByteArray historyCsv(std::span<const LookupEntry> entries);

// How a CSV file shows a time: local time to the second.
QString csvTime(const QDateTime &time);

} // namespace ftq
