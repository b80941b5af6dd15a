#pragma once

#include "text/shown_part.h"

#include <string_view>

class QLabel;
class QString;

namespace ftq {

// Lets the user select the label's text by mouse and keyboard and copy the selection with
// Ctrl+C, and gives it a context menu with `copyAllEntry`, which copies the whole text. The text
// is shown as plain text, so what is copied is exactly what the label shows, or, after
// showCopyable, the whole text it was given.
void makeCopyable(QLabel &label, const QString &copyAllEntry);

// Shows `gbkText` in a copyable label as far as `size` allows, while its copy entry copies all of
// it: a window shows what it can, and the user keeps the whole.
void showCopyable(QLabel &label, std::string_view gbkText, const ShownSize &size);

} // namespace ftq
