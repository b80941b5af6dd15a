#pragma once

#include <optional>
#include <ostream>
#include <span>

// The program's own options, answered before anything else starts: no window, no display, no
// network, no file.
namespace ftq {

// `--help` (or `-h`) and `--version` print their text to `out` and give the exit code: 0, or 1
// when the text could not be written. Empty for any other command line: the arguments are Qt's
// (-platform offscreen, -style fusion ...) and the program starts. `arguments` is main's argv
// without argv[0]; an option's value and anything after "--" are never taken for an option.
std::optional<int> answerCommandLine(std::span<const char *const> arguments, std::ostream &out);

} // namespace ftq
