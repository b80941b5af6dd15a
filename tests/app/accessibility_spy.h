#pragma once

#include <QAccessible>
#include <QAccessibleEvent>
#include <QPointer>
#include <QWidget>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <vector>

// Turns Qt's accessibility on for its life, as a screen reader does, and keeps every event Qt
// would send to assistive tools, with what it carried. No bus or screen reader is needed: Qt's
// platform layer is switched on directly, as Qt's own tests do (link Qt6::GuiPrivate).
class AccessibilitySpy
{
public:
    struct Event
    {
        QAccessible::Event type = QAccessible::InvalidEvent;
        QPointer<QObject> object;
        bool shown = false; // whether the object showed on screen when the event came
        QString inserted;   // text events
        QString removed;
        int position = -1;
        // A text event reaches a screen reader only while its object offers its text (AT-SPI
        // drops the rest).
        bool textOffered = false;
        QAccessible::State changed; // state change events
    };

    AccessibilitySpy()
    {
        s_current = this;
        m_previous = QAccessible::installUpdateHandler(&record);
        if (QPlatformAccessibility *platform = platformAccessibility())
            platform->setActive(true);
    }
    ~AccessibilitySpy()
    {
        if (QPlatformAccessibility *platform = platformAccessibility())
            platform->setActive(false);
        QAccessible::installUpdateHandler(m_previous);
        s_current = nullptr;
    }
    AccessibilitySpy(const AccessibilitySpy &) = delete;
    AccessibilitySpy &operator=(const AccessibilitySpy &) = delete;

    // The events of `type` about `object`, oldest first; text events only as far as they reach
    // a screen reader.
    std::vector<Event> of(const QObject *object, QAccessible::Event type) const
    {
        std::vector<Event> found;
        for (const Event &event : events)
            if (event.object == object && event.type == type &&
                (!isText(type) || event.textOffered))
                found.push_back(event);
        return found;
    }

    std::vector<Event> events;

private:
    static QPlatformAccessibility *platformAccessibility()
    {
        return QGuiApplicationPrivate::platformIntegration()->accessibility();
    }

    static void record(QAccessibleEvent *event)
    {
        Event kept;
        kept.type = event->type();
        kept.object = event->object();
        if (const auto *widget = qobject_cast<const QWidget *>(event->object()))
            kept.shown = widget->isVisible();
        if (isText(event->type())) {
            QAccessibleInterface *accessible = event->accessibleInterface();
            kept.textOffered = accessible && accessible->textInterface();
        }
        switch (event->type()) {
        case QAccessible::TextInserted: {
            const auto *inserted = static_cast<QAccessibleTextInsertEvent *>(event);
            kept.inserted = inserted->textInserted();
            kept.position = inserted->changePosition();
            break;
        }
        case QAccessible::TextRemoved: {
            const auto *removed = static_cast<QAccessibleTextRemoveEvent *>(event);
            kept.removed = removed->textRemoved();
            kept.position = removed->changePosition();
            break;
        }
        case QAccessible::TextUpdated: {
            const auto *updated = static_cast<QAccessibleTextUpdateEvent *>(event);
            kept.inserted = updated->textInserted();
            kept.removed = updated->textRemoved();
            kept.position = updated->changePosition();
            break;
        }
        case QAccessible::StateChanged:
            kept.changed = static_cast<QAccessibleStateChangeEvent *>(event)->changedStates();
            break;
        default:
            break;
        }
        s_current->events.push_back(kept);
    }

    static bool isText(QAccessible::Event type)
    {
        return type == QAccessible::TextInserted || type == QAccessible::TextRemoved ||
               type == QAccessible::TextUpdated;
    }

    static inline AccessibilitySpy *s_current = nullptr;
    QAccessible::UpdateHandler m_previous = nullptr;
};
