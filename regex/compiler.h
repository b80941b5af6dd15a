#pragma once

#include "regex/program.h"

#include <optional>
#include <string_view>

namespace ftq::regex {

// Compiles an ECMAScript pattern (the language outside Unicode mode, with the web browsers'
// extensions that scripts rely on: octal and partial escapes, quantified lookaheads, literal
// braces). Empty when ECMAScript would throw a SyntaxError, or for lookbehind and named groups.
std::optional<Program> compilePattern(std::u16string_view pattern, bool ignoreCase, bool multiline);

} // namespace ftq::regex
