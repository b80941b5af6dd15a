#pragma once

#include <string_view>

class QLabel;
class QString;

namespace ftq {

// Lets the user select the label's text by mouse and keyboard and copy the selection with
// Ctrl+C, and gives it a context menu with `copyAllEntry`, which copies the whole text. The text
// is shown as plain text, so what is copied is exactly what the label shows, or, after
// keepWholeText, the whole text the label shows a part of.
void makeCopyable(QLabel &label, const QString &copyAllEntry);

// Makes `gbkText` what a copyable label's copy entry copies, while the label shows what it can of
// it: a window shows a part, and the user keeps the whole.
void keepWholeText(QLabel &label, std::string_view gbkText);

} // namespace ftq
