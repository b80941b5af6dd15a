/*
 * Reports, for a shown window, text that does not fit its control, controls a screen reader would
 * announce without a name, and the order that Tab visits controls next to the reading order.
 * Labels are first measured with their font metrics, and drawn onto an image only when the metrics
 * say the text does not fit, so an overflowing advance with no ink outside is not reported.
 * Buttons and edit fields are measured against the rectangle their style draws contents into.
 * `misfit` turns each measurement into one message line. `tabOrder` starts from `readingOrder` and
 * needs the window to become active before it presses Tab.
 */
#include "window_checks.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <climits>

namespace windowChecks {
namespace {

QString nameOf(const QWidget *control)
{
    // Falls back to the class name, so a control without an object name still shows in a message,
    // e.g. as "QLabel".
    return control->objectName().isEmpty() ? QString::fromLatin1(control->metaObject()->className())
                                           : control->objectName();
}

QList<QWidget *> shownControls(const QWidget &window)
{
    QList<QWidget *> shown;
    // findChildren reaches every descendant, not only direct children. isVisibleTo keeps those
    // that show whenever the window does, whether or not the window is on screen now.
    for (QWidget *control : window.findChildren<QWidget *>())
        if (control->isVisibleTo(&window))
            shown << control;
    return shown;
}

QString misfit(const QWidget *control, QSize needed, QSize room)
{
    // An empty string means it fits in both directions; callers test isEmpty. E.g. needs 120x16 in
    // 100x20 gives "... text needs 120x16, has 100x20", with the text cut to 20 characters.
    if (needed.width() <= room.width() && needed.height() <= room.height())
        return {};
    return QStringLiteral("%1 \"%2\": text needs %3x%4, has %5x%6")
        .arg(nameOf(control), control->property("text").toString().left(20))
        .arg(needed.width())
        .arg(needed.height())
        .arg(room.width())
        .arg(room.height());
}

// Whether the text, drawn unclipped into `room`, leaves ink outside it. A line's advance can be
// wider than its ink (a full-width colon is blank on its right half), and only ink is lost.
bool inkLeaves(const QWidget *control, QRect room, int flags, const QString &text)
{
    // The pad of four line heights on every side is where overflowing ink lands; ink beyond the
    // pad falls off the canvas and is not seen.
    const int pad = control->fontMetrics().height() * 4;
    const qreal ratio = control->devicePixelRatioF();
    // Sized in device pixels so the ink is sampled as the screen shows it. Example: room 100x20,
    // line height 16 (pad 64), ratio 2 gives a canvas of 456x296, and `inside` at (128,128)
    // measuring 200x40.
    QImage canvas(((room.size() + QSize(2 * pad, 2 * pad)).toSizeF() * ratio).toSize(),
                  QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(ratio);
    // On a transparent start, any pixel with nonzero alpha, an antialiased edge included, is ink.
    canvas.fill(Qt::transparent);
    const QRect at(QPoint(pad, pad), room.size());
    {
        QPainter painter(&canvas);
        painter.setFont(control->font());
        painter.setPen(Qt::black);
        // TextDontClip lets the text spill past `at` into the pad, where the scan below finds it.
        painter.drawText(at, flags | Qt::TextDontClip, text);
    }
    const QRect inside(at.topLeft() * ratio, at.size() * ratio);
    for (int y = 0; y < canvas.height(); ++y) {
        // The format stores one 32-bit QRgb per pixel, so a scan line can be read as an array of
        // them.
        const auto *line = reinterpret_cast<const QRgb *>(canvas.constScanLine(y));
        for (int x = 0; x < canvas.width(); ++x)
            if (qAlpha(line[x]) != 0 && !inside.contains(x, y))
                return true;
    }
    return false;
}

QString labelMisfit(const QLabel *label)
{
    if (label->text().isEmpty())
        return {};
    // The label's margin is taken off every side of its contents rectangle.
    const QRect room = label->contentsRect().marginsRemoved(
        QMargins(label->margin(), label->margin(), label->margin(), label->margin()));
    const QFontMetrics metrics = label->fontMetrics();
    // The label's alignment and wrapping are passed on, so the measurement wraps where the label
    // does.
    const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
    // Blank lines at the end show nothing, so they may fall outside.
    QString text = label->text();
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    // The height is left unbounded so wrapped lines grow downward; the height comparison then
    // tells whether they fit.
    const QRect needed = metrics.boundingRect(QRect(0, 0, room.width(), INT_MAX), flags, text);
    const QString problem = misfit(label, needed.size(), room.size());
    // Drawing is done only when the metrics already report a misfit, and the message is kept only
    // if ink really leaves the room.
    if (problem.isEmpty() || inkLeaves(label, room, flags, text))
        return problem;
    return {};
}

QString buttonMisfit(const QAbstractButton *button)
{
    // An icon-only tool button (a field's clear button) has a text for screen readers alone.
    const auto *tool = qobject_cast<const QToolButton *>(button);
    if (button->text().isEmpty() || (tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly))
        return {};
    // TextShowMnemonic treats '&' as a shortcut marker, so it adds no width.
    const QSize text = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
    QRect room;
    if (const auto *push = qobject_cast<const QPushButton *>(button)) {
        QStyleOptionButton option;
        option.initFrom(push);
        option.text = push->text();
        // The style's contents sub-element leaves out the button's bevel and padding.
        room = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push);
    } else if (const auto *check = qobject_cast<const QCheckBox *>(button)) {
        QStyleOptionButton option;
        option.initFrom(check);
        option.text = check->text();
        // For a check box, the contents area is the part beside the indicator.
        room = check->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, check);
    } else {
        // Any other button, e.g. a tool button that shows its text.
        room = button->contentsRect();
    }
    return misfit(button, text, room.size());
}

QString editMisfit(const QLineEdit *edit)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    // A frame of one pixel is taken out of the contents rectangle when the field has one.
    option.lineWidth = edit->hasFrame() ? 1 : 0;
    const QRect room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    // The field scrolls sideways, so only a line's height must fit.
    return misfit(edit, QSize(0, edit->fontMetrics().height()), room.size());
}

} // namespace

QStringList clippedTexts(const QWidget &window)
{
    QStringList clipped;
    for (QWidget *control : shownControls(window)) {
        QString problem;
        // Each control is checked as the first kind it matches, a label before a button before an
        // edit field; other kinds are never reported.
        if (const auto *label = qobject_cast<QLabel *>(control))
            problem = labelMisfit(label);
        else if (const auto *button = qobject_cast<QAbstractButton *>(control))
            problem = buttonMisfit(button);
        else if (const auto *edit = qobject_cast<QLineEdit *>(control))
            problem = editMisfit(edit);
        if (!problem.isEmpty())
            clipped << problem;
    }
    return clipped;
}

QStringList unnamedControls(const QWidget &window)
{
    QStringList unnamed;
    // Hidden controls are checked too. Controls without an object name are skipped.
    for (QWidget *control : window.findChildren<QWidget *>()) {
        // Qt's own parts of a control (a check box's indicator, a status bar's grip) are not
        // controls of the form.
        if (control->objectName().isEmpty() || control->objectName().startsWith(u"qt_"))
            continue;
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control);
        // A control with no accessible interface, or whose name is only whitespace, counts as
        // unnamed.
        if (!accessible || accessible->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << nameOf(control);
    }
    return unnamed;
}

QList<QWidget *> readingOrder(const QWidget &window)
{
    QList<QWidget *> controls;
    for (QWidget *control : shownControls(window))
        if ((control->focusPolicy() & Qt::TabFocus) && control->isEnabled())
            controls << control;
    // The vertical centre of a control, in window coordinates.
    const auto middle = [&](const QWidget *w) { return w->mapTo(&window, w->rect().center()).y(); };
    // A stable sort keeps findChildren order for controls at the same height.
    std::stable_sort(controls.begin(), controls.end(),
                     [&](auto *a, auto *b) { return middle(a) < middle(b); });

    QList<QWidget *> ordered;
    for (qsizetype start = 0; start < controls.size();) {
        const QRect first(controls[start]->mapTo(&window, QPoint()), controls[start]->size());
        qsizetype end = start + 1;
        // A control joins the line while its middle is not below the first control's bottom. E.g.
        // first at y 10 with height 20 (bottom 29): a middle at 25 joins, a middle at 35 starts
        // the next line.
        while (end < controls.size() && middle(controls[end]) <= first.bottom())
            ++end;
        QList<QWidget *> line = controls.mid(start, end - start);
        std::stable_sort(line.begin(), line.end(), [&](auto *a, auto *b) {
            return a->mapTo(&window, QPoint()).x() < b->mapTo(&window, QPoint()).x();
        });
        ordered << line;
        // `end` is always past `start`, so every pass takes at least one control.
        start = end;
    }
    return ordered;
}

QList<QWidget *> tabOrder(QWidget &window)
{
    const QList<QWidget *> reading = readingOrder(window);
    if (reading.isEmpty())
        return {};
    window.activateWindow();
    // Tab only moves focus in the active window; an empty list means it never became active.
    if (!QTest::qWaitForWindowActive(&window))
        return {};
    reading.front()->setFocus(Qt::TabFocusReason);
    // Starts from where the focus really is, which can differ from the first control if that one
    // would not take it.
    QList<QWidget *> visited{QApplication::focusWidget()};
    // Twice the number of controls ends a cycle that never comes back to the start.
    for (qsizetype step = 0; step < reading.size() * 2; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *now = QApplication::focusWidget();
        // Stops when the focus is lost or returns to the start; the start is not listed twice.
        if (!now || now == visited.front())
            break;
        visited << now;
    }
    return visited;
}

QString namesOf(const QList<QWidget *> &controls)
{
    QStringList names;
    for (const QWidget *control : controls)
        names << nameOf(control);
    return names.join(QStringLiteral(", "));
}

} // namespace windowChecks
