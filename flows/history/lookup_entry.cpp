#include "flows/history/lookup_entry.h"

#include "text/codepage.h"

namespace ftq {

QString fromProgramText(std::string_view gbkText)
{
    const std::u16string wide = toUtf16(gbkText, codepage::gbk);
    return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
}

std::string toProgramText(QStringView text)
{
    return fromUtf16(std::u16string_view(reinterpret_cast<const char16_t *>(text.utf16()),
                                         static_cast<std::size_t>(text.size())),
                     codepage::gbk);
}

ReportValues reportValues(const LookupEntry &entry)
{
    return {toProgramText(entry.model),           toProgramText(entry.serial),
            toProgramText(entry.firstActivation), toProgramText(entry.lastRestore),
            toProgramText(entry.faceTimeNumber),  toProgramText(entry.lookupsLeft)};
}

void setReportValues(LookupEntry &entry, const ReportValues &values)
{
    entry.model = fromProgramText(values.model);
    entry.serial = fromProgramText(values.serial);
    entry.firstActivation = fromProgramText(values.firstActivation);
    entry.lastRestore = fromProgramText(values.lastRestore);
    entry.faceTimeNumber = fromProgramText(values.faceTimeNumber);
    entry.lookupsLeft = fromProgramText(values.lookupsLeft);
}

QString maskedKey(QStringView key)
{
    const qsizetype kept = std::min<qsizetype>(key.size() / 4, 4);
    return key.left(kept) + QString(key.size() - 2 * kept, QLatin1Char('*')) + key.right(kept);
}

bool matchesFilter(const LookupEntry &entry, QStringView filter)
{
    filter = filter.trimmed();
    if (filter.isEmpty())
        return true;
    for (const QString *field : {&entry.model, &entry.serial, &entry.faceTimeNumber, &entry.key})
        if (field->contains(filter, Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace ftq
