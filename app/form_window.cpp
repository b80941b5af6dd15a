#include "app/form_window.h"

#include <QLabel>
#include <QWidget>
#include <QWindow>

namespace ftq {

void fitOuterSize(QWidget &window, QSize outerSize)
{
    const QWindow *handle = window.windowHandle();
    const QMargins frame = handle ? handle->frameMargins() : QMargins();
    if (!frame.isNull())
        window.setFixedSize(outerSize.shrunkBy(frame));
}

void makeTransparent(QLabel *label)
{
    label->setAutoFillBackground(false);
    label->setAttribute(Qt::WA_TranslucentBackground);
}

void setAlwaysOnTop(QWidget &window, bool onTop)
{
    const Qt::WindowFlags flags = window.windowFlags().setFlag(Qt::WindowStaysOnTopHint, onTop);
    if (flags == window.windowFlags())
        return;
    // setWindowFlags would hide the window and show it anew; the platform window takes the
    // changed hint as it is.
    window.overrideWindowFlags(flags);
    if (QWindow *handle = window.windowHandle())
        handle->setFlags(flags);
}

} // namespace ftq
