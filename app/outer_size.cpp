/*
 * Sets a shown window's fixed client size to the outer size less the frame its platform window
 * reports.
 */
#include "app/outer_size.h"

#include <QWidget>
#include <QWindow>

namespace ftq {

void fitToOuterSize(QWidget &window, QSize outerSize)
{
    const QWindow *handle = window.windowHandle();
    const QMargins frame = handle ? handle->frameMargins() : QMargins();
    if (!frame.isNull())
        window.setFixedSize(outerSize.shrunkBy(frame));
}

} // namespace ftq
