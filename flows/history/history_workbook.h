#pragma once

#include "flows/history/lookup_entry.h"

#include <QString>

#include <span>

// Entries as an Excel workbook, the export a spreadsheet reads right: every value is a text cell
// exactly as the history window shows it (a 15-digit IMEI, "0012", "+8613800138000" and
// "=1+1" stay what they are), the look-up time a date-time cell. Chinese headers, columns as wide
// as their contents, the header row frozen and filterable. The key is masked as in the lists.
namespace ftq {

// Writes the workbook to `path`, creating or truncating the file there. False when it could not
// be written whole.
bool writeHistoryWorkbook(const QString &path, std::span<const LookupEntry> entries);

} // namespace ftq
