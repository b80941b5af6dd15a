#include "app/accessibility.h"

#include "app/busy_picture.h"
#include "app/report_label.h"

#include <QAccessibleWidget>
#include <QMetaClassInfo>
#include <QWidget>

#include <cstring>
#include <optional>

namespace ftq {
namespace {

// A top-level window as a screen reader expects one: its role, and whether it is active, modal
// and busy. Qt presents a plain QWidget window as a mere "filler" and leaves these states out.
class WindowAccessible : public QAccessibleWidget
{
public:
    WindowAccessible(QWidget *window, QAccessible::Role role) : QAccessibleWidget(window, role) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        const QWidget *window = widget();
        state.active = window->isActiveWindow();
        state.modal = window->isModal();
        state.busy = window->property("busy").toBool();
        return state;
    }
};

// The role a window class declares with Q_CLASSINFO("accessibleRole", ...). While a window is
// being destroyed its class is plain QWidget again, so a dying window is left to Qt.
std::optional<QAccessible::Role> declaredRole(const QObject &object)
{
    const QMetaObject &meta = *object.metaObject();
    const int index = meta.indexOfClassInfo("accessibleRole");
    if (index < 0)
        return std::nullopt;
    const char *role = meta.classInfo(index).value();
    if (std::strcmp(role, "frame") == 0)
        return QAccessible::Window;
    if (std::strcmp(role, "dialog") == 0)
        return QAccessible::Dialog;
    return std::nullopt;
}

// Asked before Qt's own factory, once for each class from the object's own up to QObject; the
// first interface returned is kept for the object's life.
QAccessibleInterface *accessibleFor(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (className == u"QWidget") {
        if (const std::optional<QAccessible::Role> role = declaredRole(*widget))
            return new WindowAccessible(widget, *role);
        return nullptr;
    }
    if (className == u"QMessageBox")
        return new WindowAccessible(widget, QAccessible::AlertMessage);
    if (className == u"QDialog")
        return new WindowAccessible(widget, QAccessible::Dialog);
    if (className == u"QLabel") {
        if (auto *report = dynamic_cast<ReportLabel *>(widget))
            return makeReportAccessible(*report);
        return nullptr;
    }
    if (className == QLatin1StringView(BusyPicture::staticMetaObject.className()))
        return new QAccessibleWidget(widget, QAccessible::Animation);
    return nullptr;
}

} // namespace

void installAccessibility()
{
    // Qt keeps each factory once and asks the latest first, before its own.
    QAccessible::installFactory(&accessibleFor);
}

void announceBusy(QWidget &window)
{
    QAccessible::State changed;
    changed.busy = true;
    QAccessibleStateChangeEvent event(&window, changed);
    QAccessible::updateAccessibility(&event);
}

} // namespace ftq
