/*
 * Scans main's arguments for the program's own help and version options before Qt sees them.
 * answerCommandLine walks the list left to right and, on the first match, prints through print and
 * returns its exit code. takesValue lets it skip the word after a Qt option that needs a value, so
 * in "-title --help" the "--help" is a title, not an option. A null entry or "--" ends the scan
 * with no answer.
 */
#include "app/command_line.h"

#include "app/build_constants.h"

#include <algorithm>
#include <string_view>

namespace ftq {
namespace {

constexpr char helpText[] = R"(Usage: ftquery [QT-OPTION]...
A desktop client for a paid look-up service: type a purchased key and it shows
the activation record of an iPhone in a six-line report (model, serial number or
IMEI, first activation, last restore, FaceTime number, look-ups left). It also
binds a key to a serial number or IMEI, checks for updates at every start,
remembers the key, keeps a history of look-ups and wears one of 33 skins.

Its own options:
  -h, --help        show this help and exit
      --version     show the version and exit

Every other option is Qt's, for instance:
  -platform NAME    the window system: xcb, wayland or offscreen
  -display DISPLAY  the X display to open (xcb)
  -style NAME       the widget style, such as fusion
  -stylesheet FILE  a style sheet applied over the skin
  -reverse          lay the windows out from right to left

The history, the skin choice and, for an installed program, the remembered key
are kept in the user's data and configuration folders; see ftquery(1).
)";

// Qt's options that take the next argument as their value (also spelt with "--").
constexpr std::string_view qtValueOptions[] = {
    "platform",    "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "display", "geometry",
    "style",       "stylesheet",         "name",          "title",
};

// Strips one or two leading dashes and looks the rest up in the table: "--style" and "-style" both
// match "style", while "---style" leaves "-style" and matches nothing.
bool takesValue(std::string_view argument)
{
    if (!argument.starts_with('-'))
        return false;
    argument.remove_prefix(argument.starts_with("--") ? 2 : 1);
    return std::find(std::begin(qtValueOptions), std::end(qtValueOptions), argument) !=
           std::end(qtValueOptions);
}

int print(std::ostream &out, std::string_view text)
{
    out << text << std::flush;
    // The stream's state after the flush decides the exit code, so output that could not be
    // written gives 1.
    return out ? 0 : 1;
}

} // namespace

std::optional<int> answerCommandLine(std::span<const char *const> arguments, std::ostream &out)
{
    // Stops at a null pointer as well as at the span's end, since argv ends with one.
    for (std::size_t i = 0; i < arguments.size() && arguments[i]; ++i) {
        const std::string_view argument = arguments[i];
        if (argument == "--")
            break;
        if (argument == "--help" || argument == "-h")
            return print(out, helpText);
        if (argument == "--version")
            return print(out, std::string("ftquery ") + programVersion + '\n');
        if (takesValue(argument))
            ++i;
    }
    return std::nullopt;
}

} // namespace ftq
