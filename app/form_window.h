#pragma once

#include <QSize>

class QLabel;
class QWidget;

// What the program's designed windows share: their outer size, transparent labels and the
// always-on-top setting.
namespace ftq {

// Called from a window's show event: the client area takes what the platform's frame leaves of
// `outerSize`. Without a known frame (offscreen) the designer's client size stays.
void fitOuterSize(QWidget &window, QSize outerSize);

// The label paints no background of its own, so the skin shows through.
void makeTransparent(QLabel *label);

// Changes the setting in place; a shown window stays shown where it is.
void setAlwaysOnTop(QWidget &window, bool onTop);

} // namespace ftq
