#pragma once

#include "flows/history/lookup_entry.h"

#include <QDate>
#include <QString>

#include <span>

// Exporting kept look-ups to a file the user chose: an Excel workbook (the default) or CSV.
namespace ftq {

enum class ExportFormat { Workbook, Csv };

struct ExportTarget
{
    QString path;
    ExportFormat format = ExportFormat::Workbook;

    bool operator==(const ExportTarget &) const = default;
};

// The name an export is offered under: 查询记录-2026-03-02.xlsx for that day and a workbook.
QString suggestedExportName(QDate day, ExportFormat format);

// What a chosen name asks for: a name ending in .xlsx or .csv (in any case) is that format; any
// other name is the chosen format, its ending added.
ExportTarget exportTarget(const QString &chosenPath, ExportFormat chosenFormat);

// Writes the entries to the target, replacing whatever file stood there. The file is readable by
// its owner only from its first moment (the values are serials, IMEIs and phone numbers) and
// takes the place of the old one only once it is whole. False when it could not be written; the
// old file is then untouched.
bool exportHistory(const ExportTarget &target, std::span<const LookupEntry> entries);

} // namespace ftq
