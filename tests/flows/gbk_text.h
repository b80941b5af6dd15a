#pragma once

#include "text/codepage.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

// Test texts are written in UTF-8 and compared as the program holds them, in code page 936. The
// conversion is checked, so that a character 936 lacks can never pass as "?".
inline std::string gbk(std::string_view utf8)
{
    const std::u16string wide = ftq::toUtf16(utf8, ftq::codepage::utf8);
    std::string text = ftq::fromUtf16(wide, ftq::codepage::gbk);
    if (ftq::toUtf16(text, ftq::codepage::gbk) != wide) {
        std::fprintf(stderr, "not in code page 936: %.*s\n", int(utf8.size()), utf8.data());
        std::abort();
    }
    return text;
}
