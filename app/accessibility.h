#pragma once

class QWidget;

// What assistive tools (screen readers, magnifiers, test drivers) are told about the program's
// windows beyond what Qt tells them by itself.
//
// A window class declares how it is presented with Q_CLASSINFO("accessibleRole", "frame") or
// "dialog"; a window with a `busy` property is announced busy while it holds. Notices are alerts
// and, like every dialog, say when they are modal.
namespace ftq {

// Makes Qt ask this program first how to present its windows, notices and report area. Cheap
// and idempotent; every window calls it before it makes its first control, so no tool ever
// meets a window in another role.
void installAccessibility();

// Tells assistive tools that `window`'s busy property changed.
void announceBusy(QWidget &window);

} // namespace ftq
