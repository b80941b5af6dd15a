#include "flows/history/history_csv.h"

#include "flows/history/history_texts.h"

#include <algorithm>

namespace ftq {
namespace {

constexpr const char *headers[] = {
    historyText::time,
    historyText::key,
    historyText::model,
    historyText::serial,
    historyText::firstActivation,
    historyText::lastRestore,
    historyText::faceTimeNumber,
    historyText::lookupsLeft,
    historyText::reportRead,
};

void appendField(QByteArray &out, const QString &field)
{
    const QByteArray utf8 = csvSafeField(field).toUtf8();
    const bool quoted =
        utf8.contains(',') || utf8.contains('"') || utf8.contains('\r') || utf8.contains('\n');
    if (!quoted) {
        out += utf8;
        return;
    }
    out += '"';
    out += QByteArray(utf8).replace('"', "\"\"");
    out += '"';
}

void appendLine(QByteArray &out, const QStringList &fields)
{
    bool first = true;
    for (const QString &field : fields) {
        if (!first)
            out += ',';
        first = false;
        appendField(out, field);
    }
    out += "\r\n";
}

} // namespace

bool readsAsFormula(QStringView field)
{
    if (field.isEmpty())
        return false;
    const QChar first = field.front();
    if (first == u'+' && field.size() > 1 &&
        std::all_of(field.begin() + 1, field.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return false;
    return first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' ||
           first == u'\r';
}

QString csvSafeField(const QString &field)
{
    return readsAsFormula(field) ? QLatin1Char('\'') + field : field;
}

QString csvTime(const QDateTime &time)
{
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QByteArray historyCsv(std::span<const LookupEntry> entries)
{
    QByteArray out("\xEF\xBB\xBF");
    QStringList names;
    for (const char *header : headers)
        names << fromProgramText(header);
    appendLine(out, names);
    for (const LookupEntry &entry : entries)
        appendLine(out, {csvTime(entry.time), maskedKey(entry.key), entry.model, entry.serial,
                         entry.firstActivation, entry.lastRestore, entry.faceTimeNumber,
                         entry.lookupsLeft,
                         fromProgramText(entry.reportRead ? historyText::yes : historyText::no)});
    return out;
}

} // namespace ftq
