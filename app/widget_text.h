#pragma once

#include <QString>

#include <string>
#include <string_view>

// The program's texts are code page 936 bytes; widgets take UTF-16. These two are the boundary.
namespace ftq {

QString toUiText(std::string_view gbkText);
std::string fromUiText(const QString &text);

// A text for a label or a box: the program's line breaks are "\r\n", a label breaks on "\n".
QString toShownText(std::string_view gbkText);

} // namespace ftq
