// A window held by the flows that run in it: a close hides it at once and destroys it only after
// the last of them, from inside nested event loops as the program's waits run them.
#include "app/window_in_use.h"
#include "app/window_loader.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <optional>

using namespace std::chrono_literals;

namespace {

class RefusesToClose : public QWidget
{
protected:
    void closeEvent(QCloseEvent *event) override { event->ignore(); }
};

// Runs events for `time`, as a flow's wait does; the window may be closed meanwhile.
void waitWithEvents(std::chrono::milliseconds time)
{
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

class WindowInUseTest : public QObject
{
    Q_OBJECT

    ftq::WindowLoader m_windows;
    const QString m_id = QStringLiteral("test");

    // A window as the program loads it: shown, destroyed on close.
    QWidget *load(std::function<QWidget *()> make = [] { return new QWidget; })
    {
        m_windows.define(m_id, std::move(make), {});
        return m_windows.load(m_id, ftq::LoadMode::NoParent);
    }

private Q_SLOTS:
    void cleanup() { m_windows.destroyAll(); }

    // Flows nested in each other's waits, the window closed in the innermost: it goes from the
    // screen at once and from memory only once the outermost flow has returned to its loop.
    void closedInNestedFlows_destroyedAfterTheOutermost()
    {
        const QPointer<QWidget> window = load();
        auto *keyBox = new QLineEdit(window);
        bool innerSawClosed = false;
        bool aliveAfterInner = false;
        bool aliveAfterOuter = false;
        QTimer::singleShot(0, keyBox, [&] {
            {
                const ftq::WindowInUse outer(*keyBox); // a control holds its window
                QTimer::singleShot(20ms, window, [&] {
                    const ftq::WindowInUse inner(*window);
                    QTimer::singleShot(20ms, window, [&] { window->close(); });
                    waitWithEvents(100ms);
                    innerSawClosed = inner.closed();
                });
                waitWithEvents(300ms);
                aliveAfterInner = window && !window->isVisible() && outer.closed();
            }
            waitWithEvents(50ms); // a later wait in the same handler
            aliveAfterOuter = !window.isNull();
        });

        QTRY_VERIFY(!window);
        QVERIFY(innerSawClosed);
        QVERIFY(aliveAfterInner);
        QVERIFY(aliveAfterOuter);
        QVERIFY(!m_windows.find(m_id)); // a new load makes a new window meanwhile
    }

    // What a hold does not change: a refused close, a window that only hides on close, one
    // destroyed outright, and a close after the last hold, which Qt carries out as usual.
    void closesAroundAHold()
    {
        QPointer<QWidget> refusing = load([] { return new RefusesToClose; });
        {
            const ftq::WindowInUse inUse(*refusing);
            QVERIFY(!refusing->close());
            QVERIFY(!inUse.closed());
            QVERIFY(refusing->isVisible());
        }
        QTest::qWait(10);
        QVERIFY(refusing);
        delete refusing.data();

        QWidget plain;
        plain.show();
        {
            const ftq::WindowInUse inUse(plain);
            plain.close();
            QVERIFY(inUse.closed());
        }
        QTest::qWait(10); // stays: it was never to be destroyed

        QPointer<QWidget> window = load();
        std::optional<ftq::WindowInUse> held(std::in_place, *window);
        delete window.data();
        QVERIFY(held->closed());
        held.reset();

        window = load();
        {
            const ftq::WindowInUse earlier(*window);
        }
        window->close();
        QTRY_VERIFY(!window);
    }
};

QTEST_MAIN(WindowInUseTest)
#include "window_in_use_test.moc"
