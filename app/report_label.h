#pragma once

#include <QLabel>

class QAccessibleInterface;

namespace ftq {

// The main window's report area (透明标签1): drawn, selected and copied exactly as a label, and
// read by assistive tools as read-only text, which a plain label in this Qt cannot offer.
//
// It declares no Q_OBJECT on purpose: to the meta-object system, and so to everything that finds
// the report area by name and class, it is the QLabel it has always been.
class ReportLabel : public QLabel
{
public:
    explicit ReportLabel(QWidget *parent = nullptr);

    // Shows `report` and then tells assistive tools, once, that the area's text is new.
    void showReport(const QString &report);

    // Lays a newly set text out now rather than at the next paint. A selectable label fills its
    // inner document only when laid out and reports each step as a text change of its own (the
    // old text gone as blanks, the new one, the new one again); these are kept from assistive
    // tools, which hear of a new report from showReport alone.
    void layOutText();
    bool isLayingOut() const { return m_layingOut; }

private:
    bool m_layingOut = false;
};

// The label's interface for assistive tools; Qt owns it once handed over.
QAccessibleInterface *makeReportAccessible(ReportLabel &label);

} // namespace ftq
