/*
 * Gives tests one way to read a control's text: a QLabel, a QLineEdit or any QAbstractButton
 * through its own text(), a QStatusBar through a QLabel found among its children, and any other
 * widget as an empty string.
 */
#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>

// The text a form's control shows, whatever its kind.
inline QString textOf(QWidget *control)
{
    if (auto *label = qobject_cast<QLabel *>(control))
        return label->text();
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        return edit->text();
    if (auto *button = qobject_cast<QAbstractButton *>(control))
        return button->text();
    if (auto *bar = qobject_cast<QStatusBar *>(control))
        return bar->findChild<QLabel *>()->text();
    return {};
}
