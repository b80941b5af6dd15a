/*
 * Writes entries as CSV: a byte order mark, a header row from the program's texts, then one
 * CRLF-ended row per entry. Each field passes the formula guard before quoting, so the apostrophe
 * lands inside any quotes.
 */
#include "flows/history/history_csv.h"

#include "flows/history/export_columns.h"

#include <algorithm>

namespace ftq {
namespace {

void appendField(QByteArray &out, const QString &field)
{
    const QByteArray utf8 = csvSafeField(field).toUtf8();
    // Quoting is needed only for a comma, quote, CR or LF, and a quote inside is doubled: a"b is
    // written as "a""b".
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

void appendLine(QByteArray &out, const std::array<QString, exportColumnCount> &fields)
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
    // A plus followed only by digits, such as +8613800138000, stays as typed; a lone "+" has size
    // 1 and is still guarded.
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
    std::array<QString, exportColumnCount> names;
    std::transform(exportHeaders.begin(), exportHeaders.end(), names.begin(), fromProgramText);
    appendLine(out, names);
    for (const LookupEntry &entry : entries) {
        std::array<QString, exportColumnCount> texts = exportTexts(entry);
        // exportTexts leaves column 0 empty, and the CSV fills it with the local time.
        texts[0] = csvTime(entry.time);
        appendLine(out, texts);
    }
    return out;
}

} // namespace ftq
