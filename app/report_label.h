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

    // While Qt lays out a new text, the label's own steps of it are kept from assistive tools.
    bool isLayingOut() const { return m_layingOut; }

private:
    bool m_layingOut = false;
};

// The label's interface for assistive tools; Qt owns it once handed over.
QAccessibleInterface *makeReportAccessible(ReportLabel &label);

} // namespace ftq
