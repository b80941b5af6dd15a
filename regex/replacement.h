#pragma once

#include "regex/match_list.h"

#include <optional>
#include <string>
#include <string_view>

namespace ftq::regex {

// `subject` with each of `matches` replaced by `replacement` in ECMAScript's replacement syntax:
// $$, $&, $`, $', and $1..$99 (two digits when that group exists, else one; a group that took no
// part gives nothing; anything else after $ stays as written). Empty when the result would
// exceed `mostUnits`: $` and $' repeat the subject once per match.
std::optional<std::u16string> replaceMatches(std::u16string_view subject, const MatchList &matches,
                                             std::u16string_view replacement, size_t mostUnits);

} // namespace ftq::regex
