#pragma once

#include <QList>
#include <QStringList>

class QWidget;

// Checks that hold for every window of the program, whatever its controls: give each a shown
// top-level window. Each returns what it found wrong, one line per control, so a failure names
// the control.
namespace windowChecks {

// Controls (labels, buttons, check boxes, edit fields) whose text does not fit inside them as
// they are drawn now.
QStringList clippedTexts(const QWidget &window);

// Controls that a screen reader would announce without a name.
QStringList unnamedControls(const QWidget &window);

// The controls that take the focus by Tab, in reading order: line by line from the top, left
// to right within a line; a control belongs to the line whose first control its middle lies in.
QList<QWidget *> readingOrder(const QWidget &window);

// The controls the focus visits when the user presses Tab, starting at the first in reading
// order, until it comes back round.
QList<QWidget *> tabOrder(QWidget &window);

// "name, name, ..." for messages.
QString namesOf(const QList<QWidget *> &controls);

} // namespace windowChecks
