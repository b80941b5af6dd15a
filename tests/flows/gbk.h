#pragma once

#include "text/codepage.h"

#include <string>
#include <string_view>

// Expected texts are written readable in the test and compared as the program's code page 936.
inline std::string gbk(std::string_view utf8Text)
{
    return ftq::fromUtf16(ftq::toUtf16(utf8Text, ftq::codepage::utf8), ftq::codepage::gbk);
}
