/*
 * Turns one entry into an export row in exportHeaders order, with the key masked and the
 * report-read flag given as the yes or no text.
 */
#include "flows/history/export_columns.h"

namespace ftq {

std::array<QString, exportColumnCount> exportTexts(const LookupEntry &entry)
{
    return {QString(),
            maskedKey(entry.key),
            entry.model,
            entry.serial,
            entry.firstActivation,
            entry.lastRestore,
            entry.faceTimeNumber,
            entry.lookupsLeft,
            fromProgramText(entry.reportRead ? historyText::yes : historyText::no)};
}

} // namespace ftq
