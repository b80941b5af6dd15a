#include "app/window_in_use.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace ftq {

// One per held window, its child: counts the holds and turns a close during them into a hide.
class WindowKeeper : public QObject
{
    Q_OBJECT

public:
    explicit WindowKeeper(QWidget &window) : QObject(&window), m_window(window)
    {
        window.installEventFilter(this);
    }

    static WindowKeeper &of(QWidget &window)
    {
        auto *keeper = window.findChild<WindowKeeper *>(QString(), Qt::FindDirectChildrenOnly);
        return keeper ? *keeper : *new WindowKeeper(window);
    }

    int closes() const { return m_closes; }

    void hold() { ++m_holds; }

    void release()
    {
        if (--m_holds > 0 || !m_destroyWhenFree)
            return;
        m_destroyWhenFree = false;
        // Posted from the flow's own frame, the deletion waits until the handler that ran the flow
        // has returned to its event loop (Qt's rule for deferred deletes).
        m_window.deleteLater();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Close || m_holds == 0)
            return false;
        if (!closeAccepted(*this, *watched, *event))
            return true;
        ++m_closes;
        // Qt destroys a window closed with this attribute right after the close event; the last
        // hold does it instead.
        if (m_window.testAttribute(Qt::WA_DeleteOnClose)) {
            m_window.setAttribute(Qt::WA_DeleteOnClose, false);
            m_destroyWhenFree = true;
        }
        return true;
    }

private:
    QWidget &m_window;
    int m_holds = 0;
    int m_closes = 0;
    bool m_destroyWhenFree = false;
};

WindowInUse::WindowInUse(QWidget &widget)
    : m_window(widget.window()), m_keeper(&WindowKeeper::of(*m_window))
{
    m_keeper->hold();
    m_closesAtStart = m_keeper->closes();
}

WindowInUse::~WindowInUse()
{
    if (m_keeper)
        m_keeper->release();
}

bool WindowInUse::closed() const
{
    return !m_window || !m_keeper || m_keeper->closes() != m_closesAtStart;
}

bool closeAccepted(QObject &filter, QObject &watched, QEvent &event)
{
    const QPointer<QObject> alive(&watched);
    const QPointer<QObject> filterAlive(&filter);
    watched.removeEventFilter(&filter);
    QCoreApplication::sendEvent(&watched, &event);
    if (!alive || !filterAlive)
        return false;
    watched.installEventFilter(&filter);
    return event.isAccepted();
}

} // namespace ftq

#include "window_in_use.moc"
