#pragma once

#include <QSize>

class QWidget;

namespace ftq {

// The designer's sizes are outer sizes, frame included. Where the platform reports the frame of
// the shown `window`, its client area takes what the frame leaves of `outerSize`; otherwise (no
// frame known) it keeps the client size it has.
void fitToOuterSize(QWidget &window, QSize outerSize);

} // namespace ftq
