#pragma once

class QLabel;
class QString;

namespace ftq {

// Lets the user select the label's text by mouse and keyboard and copy the selection with
// Ctrl+C, and gives it a context menu with `copyAllEntry`, which copies the whole text. The text
// is shown as plain text, so what is copied is exactly what the label shows.
void makeCopyable(QLabel &label, const QString &copyAllEntry);

} // namespace ftq
