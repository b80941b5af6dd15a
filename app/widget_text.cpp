/*
 * Converts program texts between code page 936 bytes and QString through the text module's UTF-16
 * conversions.
 */
#include "app/widget_text.h"

#include "text/codepage.h"

namespace ftq {

QString toUiText(std::string_view gbkText)
{
    const std::u16string wide = toUtf16(gbkText, codepage::gbk);
    return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
}

std::string fromUiText(const QString &text)
{
    // QString's buffer is read as char16_t code units, and size() counts those units.
    return fromUtf16(std::u16string_view(reinterpret_cast<const char16_t *>(text.utf16()),
                                         static_cast<std::size_t>(text.size())),
                     codepage::gbk);
}

QString toShownText(std::string_view gbkText)
{
    // Only CRLF pairs change; a lone CR stays.
    return toUiText(gbkText).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace ftq
