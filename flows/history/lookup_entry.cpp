/*
 * Turns look-up results into stored entries and back. A reply that is too long is cut on code page
 * 936 character boundaries, around its record marker. Texts are converted between the program's
 * code page 936 and Unicode, and values get shortened, masked and filterable forms for lists.
 */
#include "flows/history/lookup_entry.h"

#include "flows/query.h"
#include "text/codepage.h"

namespace ftq {
namespace {

// Where the character holding byte `at` of code page 936 text begins: a byte of 0x80 or above
// starts a two-byte character.
std::size_t characterStart(std::string_view text, std::size_t at)
{
    // Steps one character at a time from the start. For bytes "a", a two-byte character, "b" and
    // at = 2, start goes 0 → 1 and stops, since the next character begins at 3.
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t next = start + (static_cast<unsigned char>(text[start]) >= 0x80 ? 2 : 1);
        if (next > at)
            break;
        start = next;
    }
    return start;
}

bool anyFieldHolds(std::initializer_list<const QString *> fields, QStringView filter)
{
    filter = filter.trimmed();
    if (filter.isEmpty())
        return true;
    // A case-insensitive substring test, true on the first field that holds the filter.
    for (const QString *field : fields)
        if (field->contains(filter, Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

ListedEntry listedEntry(const LookupEntry &entry)
{
    // Model, serial and FaceTime number are shortened; the key is kept whole here.
    return {entry.id,
            entry.time.toMSecsSinceEpoch(),
            entry.key, // typed by the user; cut once masked
            listedValue(entry.model),
            listedValue(entry.serial),
            listedValue(entry.faceTimeNumber)};
}

QString listedValue(QString value)
{
    if (value.size() <= listedValueChars)
        return value;
    // A value of 70 characters keeps 63 plus "…", 64 in all. If the 63rd is a high surrogate it is
    // dropped as well, so a pair is never split.
    qsizetype kept = listedValueChars - 1;
    if (value.at(kept - 1).isHighSurrogate())
        --kept;
    value.truncate(kept);
    value.append(QChar(0x2026));
    // Frees the rest of what may have been a megabyte-sized buffer.
    value.squeeze();
    return value;
}

LookupEntry lookupEntry(std::string_view key, const ReportValues &values,
                        std::string_view decodedReply, bool reportRead, const QDateTime &time)
{
    LookupEntry entry;
    entry.time = time;
    entry.key = fromProgramText(key);
    setReportValues(entry, values);
    entry.reportRead = reportRead;
    std::string_view kept = decodedReply;
    if (decodedReply.size() > static_cast<std::size_t>(replyKeptLimit)) {
        // A quarter of the room before the marker, the rest after it.
        const std::size_t limit = static_cast<std::size_t>(replyKeptLimit);
        const std::size_t marker = decodedReply.find(recordMarker);
        // With limit 262144 (a quarter 65536) and a 1,000,000-byte reply: marker at 500,000 gives
        // from 434,464; marker at 900,000 gives min(834,464, 737,856), the last limit bytes. A
        // missing marker, or one before 65536, gives 0.
        std::size_t from = marker == std::string_view::npos || marker < limit / 4
                               ? 0
                               : std::min(marker - limit / 4, decodedReply.size() - limit);
        // Moved back to the start of its character, so the kept part does not begin mid-character.
        from = characterStart(decodedReply, from);
        const std::string_view rest = decodedReply.substr(from);
        // Ends before the character holding byte `limit`, so at most limit bytes of whole
        // characters are kept.
        kept = rest.substr(0, characterStart(rest, limit));
        // Both are byte offsets into the decoded reply.
        entry.replyKeptFrom = static_cast<qint64>(from);
        entry.replyWholeSize = static_cast<qint64>(decodedReply.size());
    }
    entry.reply = QByteArray(kept.data(), static_cast<qsizetype>(kept.size()));
    return entry;
}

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
    // Length is kept. For 20 characters, 4 stay at each end with 12 stars between; for 6
    // characters, 1 at each end; for 3 or fewer, every character is starred.
    const qsizetype kept = std::min<qsizetype>(key.size() / 4, 4);
    return key.left(kept) + QString(key.size() - 2 * kept, QLatin1Char('*')) + key.right(kept);
}

bool matchesFilter(const LookupEntry &entry, QStringView filter)
{
    return anyFieldHolds({&entry.model, &entry.serial, &entry.faceTimeNumber, &entry.key}, filter);
}

bool matchesFilter(const ListedEntry &entry, QStringView filter)
{
    return anyFieldHolds({&entry.model, &entry.serial, &entry.faceTimeNumber, &entry.key}, filter);
}

} // namespace ftq
