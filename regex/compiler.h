#pragma once

#include "regex/limits.h"
#include "regex/program.h"

#include <memory>
#include <string_view>

namespace ftq::regex {

// Compiles an ECMAScript pattern (the language outside Unicode mode, with the web browsers'
// extensions that scripts rely on: octal and partial escapes, quantified lookaheads, literal
// braces), spending from `work` and `budget`; or takes it from the recently compiled ones, as
// every look-up runs the same pattern. Null, with the reason in `failure`, when ECMAScript would
// throw a SyntaxError (`rejected`; also for lookbehind and named groups), or when the limits end
// the compilation.
std::shared_ptr<const Program> compiledPattern(std::u16string_view pattern, bool ignoreCase,
                                               bool multiline, Work &work, Budget &budget,
                                               Failure &failure);

} // namespace ftq::regex
