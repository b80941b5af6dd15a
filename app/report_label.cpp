#include "app/report_label.h"

#include "app/accessibility.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessibleWidget>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace ftq {
namespace {

// The report as a read-only, multi-line text, like the history window's report box. Name
// ("查询结果"), description and actions stay Qt's; the text, its selection and its geometry are the
// label's own.
class ReportAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit ReportAccessible(ReportLabel &label)
        : QAccessibleWidget(&label, QAccessible::EditableText)
    {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }

    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Value ? label().text() : QAccessibleWidget::text(kind);
    }

    // Qt's bridges pass a text event on only while its object offers a text: so the label's own
    // layout steps go unheard.
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface && !report().isLayingOut())
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // A label has one selection at most; its caret is its own and shows only as the selection's
    // end.
    void selection(int index, int *start, int *end) const override
    {
        *start = *end = 0;
        if (index != 0 || !label().hasSelectedText())
            return;
        *start = label().selectionStart();
        *end = *start + int(label().selectedText().size());
    }

    int selectionCount() const override { return label().hasSelectedText() ? 1 : 0; }

    void addSelection(int start, int end) override { setSelection(0, start, end); }

    void removeSelection(int index) override
    {
        if (index == 0 && label().hasSelectedText())
            label().setSelection(cursorPosition(), 0);
    }

    void setSelection(int index, int start, int end) override
    {
        if (index != 0)
            return;
        start = bounded(start);
        end = bounded(end);
        label().setSelection(start, end - start);
    }

    int cursorPosition() const override
    {
        int start = 0;
        int end = 0;
        selection(0, &start, &end);
        return end;
    }

    void setCursorPosition(int position) override { label().setSelection(bounded(position), 0); }

    QString text(int start, int end) const override
    {
        start = bounded(start);
        end = std::max(start, bounded(end));
        return label().text().mid(start, end - start);
    }

    int characterCount() const override { return int(label().text().size()); }

    QRect characterRect(int offset) const override
    {
        const QTextDocument *document = laidOutText();
        if (!document || offset < 0 || offset >= characterCount())
            return {};
        const QTextBlock block = document->findBlock(offset);
        const QRectF blockRect = document->documentLayout()->blockBoundingRect(block);
        const int inBlock = offset - block.position();
        const QTextLine line = block.layout()->lineForTextPosition(inBlock);
        if (!line.isValid())
            return {};
        const qreal left = line.cursorToX(inBlock);
        const qreal right = line.cursorToX(inBlock + 1);
        const QRectF rect(blockRect.x() + std::min(left, right), blockRect.y() + line.y(),
                          std::abs(right - left), line.height());
        return rect.translated(origin(*document))
            .toAlignedRect()
            .translated(label().mapToGlobal(QPoint()));
    }

    int offsetAtPoint(const QPoint &point) const override
    {
        const QTextDocument *document = laidOutText();
        if (!document)
            return -1;
        const QPointF inDocument = QPointF(label().mapFromGlobal(point)) - origin(*document);
        return document->documentLayout()->hitTest(inDocument, Qt::ExactHit);
    }

    // The label never scrolls: all of it is in view whenever it shows.
    void scrollToSubstring(int, int) override {}

    QString attributes(int, int *start, int *end) const override
    {
        *start = 0;
        *end = characterCount();
        return {};
    }

private:
    QLabel &label() const { return *static_cast<QLabel *>(widget()); }
    ReportLabel &report() const { return *static_cast<ReportLabel *>(widget()); }

    int bounded(int offset) const { return std::clamp(offset, 0, characterCount()); }

    // The document the selectable label lays its text out in and paints, brought up to date
    // with a text set since the last paint; null if it holds something else.
    QTextDocument *laidOutText() const
    {
        auto *document = label().findChild<QTextDocument *>();
        if (!document)
            return nullptr;
        report().layOutText();
        return document->toPlainText() == label().text() ? document : nullptr;
    }

    // Where the label puts the document's top left corner, as its painting does.
    QPointF origin(const QTextDocument &document) const
    {
        const int margin = label().margin();
        const QRectF area =
            QRectF(label().contentsRect()).adjusted(margin, margin, -margin, -margin);
        const qreal spare = std::max(area.height() - document.size().height(), 0.0);
        const Qt::Alignment align = label().alignment();
        const qreal down = align & Qt::AlignVCenter  ? spare / 2
                           : align & Qt::AlignBottom ? spare
                                                     : 0;
        return area.topLeft() + QPointF(0, down);
    }
};

} // namespace

ReportLabel::ReportLabel(QWidget *parent) : QLabel(parent)
{
    installAccessibility();
}

void ReportLabel::showReport(const QString &report)
{
    const QString before = text();
    setText(report);
    layOutText();
    show();
    QAccessibleTextUpdateEvent event(this, 0, before, report);
    QAccessible::updateAccessibility(&event);
}

void ReportLabel::layOutText()
{
    const QScopedValueRollback layingOut(m_layingOut, true);
    (void)sizeHint(); // a text set since the last layout is laid out for the size it needs
}

QAccessibleInterface *makeReportAccessible(ReportLabel &label)
{
    return new ReportAccessible(label);
}

} // namespace ftq
