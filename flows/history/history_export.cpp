/*
 * Names, resolves and writes history exports. The ending of the chosen path picks the format. The
 * file is written through replaceOwnerOnlyFile, either as CSV bytes at once or as a workbook that
 * writeHistoryWorkbook writes by name into the file it provides.
 */
#include "flows/history/history_export.h"

#include "files/owner_file.h"
#include "flows/history/history_csv.h"
#include "flows/history/history_texts.h"
#include "flows/history/history_workbook.h"

namespace ftq {
namespace {

QString endingOf(ExportFormat format)
{
    return format == ExportFormat::Csv ? QStringLiteral(".csv") : QStringLiteral(".xlsx");
}

} // namespace

QString suggestedExportName(QDate day, ExportFormat format)
{
    return fromProgramText(historyText::exportName) + QLatin1Char('-') + day.toString(Qt::ISODate) +
           endingOf(format);
}

ExportTarget exportTarget(const QString &chosenPath, ExportFormat chosenFormat)
{
    // An ending already typed wins over the chosen format: "a.CSV" with Workbook chosen stays CSV,
    // while "a.txt" becomes "a.txt.xlsx".
    for (const ExportFormat format : {ExportFormat::Workbook, ExportFormat::Csv})
        if (chosenPath.endsWith(endingOf(format), Qt::CaseInsensitive))
            return {chosenPath, format};
    return {chosenPath + endingOf(chosenFormat), chosenFormat};
}

bool exportHistory(const ExportTarget &target, std::span<const LookupEntry> entries)
{
    if (target.format == ExportFormat::Csv)
        return replaceOwnerOnlyFile(target.path, historyCsv(entries));
    return replaceOwnerOnlyFile(target.path, [entries](QFile &file) {
        return writeHistoryWorkbook(file.fileName(), entries);
    });
}

} // namespace ftq
