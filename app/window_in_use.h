#pragma once

#include <QPointer>

class QEvent;
class QObject;
class QWidget;

// A flow that waits (for a reply, a notice, a write) holds its window in use. Closing the window
// meanwhile hides it at once, as the user expects, but destroys it only once the last flow on it
// has returned: no window or control goes while code of its own is on the stack below a wait.
namespace ftq {

class WindowKeeper;

class WindowInUse
{
public:
    // Holds the window that `widget` belongs to; a control thereby holds its window.
    explicit WindowInUse(QWidget &widget);
    // The last hold on a window closed meanwhile destroys it once control is back in the event
    // loop that ran the flow's handler.
    ~WindowInUse();

    WindowInUse(const WindowInUse &) = delete;
    WindowInUse &operator=(const WindowInUse &) = delete;

    // Whether the window was closed (or destroyed outright) since the hold began: the user has
    // left it, and the flow ends without showing anything more there.
    bool closed() const;

private:
    QPointer<QWidget> m_window;
    QPointer<WindowKeeper> m_keeper;
    int m_closesAtStart = 0;
};

// For an event filter that sees `event`, a Close on `watched`: lets the window decide first and
// returns its verdict. The filter steps aside while the window decides; false also when the
// window went meanwhile.
bool closeAccepted(QObject &filter, QObject &watched, QEvent &event);

} // namespace ftq
