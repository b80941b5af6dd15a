/*
 * Runs the history window: a table over HistoryModel, a filter box, a detail pane for a single
 * selected entry, and buttons that copy, export, delete, clear and set the file aside. The list is
 * filled from HistoryStore::listedEntries, while copies, exports and the detail pane fetch full
 * entries by id, without replies. Deleting and clearing only ask the store; the model changes when
 * the store's added, removed, cleared and reopened signals arrive. The show* methods recompute
 * labels and button states from the store and the model after each change.
 */
#include "flows/history/history_window.h"

#include "app/accessibility.h"
#include "app/notice_box.h"
#include "app/widget_text.h"
#include "app/window_in_use.h"
#include "app/window_loader.h"
#include "flows/history/history_csv.h"
#include "flows/history/history_export.h"
#include "flows/history/history_model.h"
#include "flows/history/history_store.h"
#include "flows/history/history_texts.h"
#include "text/shown_part.h"
#include "ui_history_window.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStandardPaths>

#include <algorithm>
#include <optional>

namespace ftq {
namespace {

// The detail pane shows each of the report's values within a few rows: a value of megabytes
// from a hostile reply would stall the window; 复制报告 copies it whole.
constexpr ShownSize detailShows{8192, 32, 512};

// Line breaks as the platform's clipboard and text boxes expect them.
QString withPlainLineEnds(QString text)
{
    // Turns each CRLF pair into a single LF; a lone CR stays as it is.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

ExportPathAsker &exportPathAsker()
{
    // Empty until setExportPathAsker sets it; while it is empty, askExportTarget shows the file
    // dialog.
    static ExportPathAsker asker;
    return asker;
}

// Offers today's name in the user's documents folder (the home folder when there is none),
// as a workbook unless the user picks CSV.
ExportTarget askExportTarget(QWidget *parent)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!QFileInfo(folder).isDir())
        folder = QDir::homePath();
    const QString suggested =
        QDir(folder).filePath(suggestedExportName(QDate::currentDate(), ExportFormat::Workbook));
    if (exportPathAsker())
        return exportPathAsker()(parent, suggested);
    const QString workbook = toUiText(historyText::workbookFilter);
    const QString csv = toUiText(historyText::csvFilter);
    // Preselected, and left as the workbook filter unless the user picks the CSV one; a cancelled
    // dialog gives an empty path.
    QString chosenFilter = workbook;
    const QString path =
        QFileDialog::getSaveFileName(parent, toUiText(historyText::exportTitle), suggested,
                                     workbook + QStringLiteral(";;") + csv, &chosenFilter);
    return {path, chosenFilter == csv ? ExportFormat::Csv : ExportFormat::Workbook};
}

} // namespace

void setExportPathAsker(ExportPathAsker asker)
{
    exportPathAsker() = std::move(asker);
}

HistoryWindow::HistoryWindow(HistoryStore &store, QWidget *parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::HistoryWindow>()), m_store(store),
      m_model(new HistoryModel(this))
{
    installAccessibility();
    m_ui->setupUi(this);
    // Qt leaves the filter's clear button without a name; its button takes the action's text.
    if (auto *clear =
            m_ui->编辑框1->findChild<QAction *>(QStringLiteral("_q_qlineeditclearaction")))
        clear->setText(toUiText(historyText::clearFilter));
    QTableView *list = m_ui->超级列表框1;
    list->setModel(m_model);
    // Fixed widths and heights: fitting them to 100,000 rows would cost more than the list.
    list->setColumnWidth(HistoryModel::TimeColumn, 112);
    list->setColumnWidth(HistoryModel::ModelColumn, 140);
    list->setColumnWidth(HistoryModel::SerialColumn, 120);
    list->setColumnWidth(HistoryModel::FaceTimeColumn, 124);
    list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    // The list's own menu and keys do what the buttons do.
    for (QPushButton *button : {m_ui->按钮1, m_ui->按钮2, m_ui->按钮4}) {
        // Owned by the list and named after the button; triggering it clicks the button, which
        // ignores the click while disabled.
        auto *action = new QAction(button->text(), list);
        connect(action, &QAction::triggered, button, &QPushButton::click);
        list->addAction(action);
        if (button == m_ui->按钮1) {
            action->setShortcut(QKeySequence::Copy);
            // Widget context: the Copy keys act only while the list has focus, so the filter and
            // detail boxes keep their own copy.
            action->setShortcutContext(Qt::WidgetShortcut);
        }
    }
    list->setContextMenuPolicy(Qt::ActionsContextMenu);

    connect(m_ui->编辑框1, &QLineEdit::textChanged, this, &HistoryWindow::filter);
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &HistoryWindow::showSelected);
    connect(m_ui->按钮1, &QPushButton::clicked, this, &HistoryWindow::copyReports);
    // 按钮2 exports the selection; 按钮3 exports every stored entry, whatever the filter.
    connect(m_ui->按钮2, &QPushButton::clicked, this, [this] { exportEntries(selectedEntries()); });
    connect(m_ui->按钮3, &QPushButton::clicked, this, [this] { exportEntries(m_store.entries()); });
    connect(m_ui->按钮4, &QPushButton::clicked, this, &HistoryWindow::deleteSelected);
    connect(m_ui->按钮5, &QPushButton::clicked, this, &HistoryWindow::clearAll);
    connect(m_ui->按钮6, &QPushButton::clicked, this, &HistoryWindow::setAside);
    connect(&m_store, &HistoryStore::added, this, &HistoryWindow::onAdded);
    connect(&m_store, &HistoryStore::removed, this, &HistoryWindow::onRemoved);
    // A clearing and a reopened file both refill the list from the store.
    connect(&m_store, &HistoryStore::cleared, this, &HistoryWindow::reload);
    connect(&m_store, &HistoryStore::reopened, this, &HistoryWindow::reload);
    reload();
}

HistoryWindow::~HistoryWindow() = default;

QString HistoryWindow::reportText(const LookupEntry &entry)
{
    return withPlainLineEnds(toUiText(activationReport(reportValues(entry))));
}

void HistoryWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Cancel))
        close();
    else
        QWidget::keyPressEvent(event);
}

void HistoryWindow::reload()
{
    // The model's reset leaves no selection, so the newest row is selected again below.
    m_model->setEntries(m_store.listedEntries());
    // The newest entry, ready to be read.
    if (m_model->rowCount() > 0)
        m_ui->超级列表框1->selectionModel()->setCurrentIndex(
            m_model->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_ui->超级列表框1->scrollToTop();
    showSelected();
    showState();
}

void HistoryWindow::onAdded(const ListedEntry &entry)
{
    QTableView *list = m_ui->超级列表框1;
    QScrollBar *bar = list->verticalScrollBar();
    // Taken before the add: the first row in view, and whether the list was empty.
    const int top = list->rowAt(0);
    const int rows = m_model->rowCount();
    m_model->addEntry(entry);
    // A row above the first one in view pushes the view down; what the user reads stays put. At
    // the very top the new entry comes into view instead.
    const int row = m_model->rowOf(entry);
    // Example: per-item scrolling with row 40 at the top and a new row 0 moves the bar from 40 to
    // 41, where the entry that was row 40 now is. An empty list or a bar at 0 is left alone.
    if (row >= 0 && rows > 0 && row <= top && bar->value() > 0) {
        const int value = bar->value();
        list->doItemsLayout(); // the scroll bar's range takes the new row now, not later
        const bool perItem = list->verticalScrollMode() == QAbstractItemView::ScrollPerItem;
        bar->setValue(value + (perItem ? 1 : list->rowHeight(row)));
    }
    showCount();
    showButtons();
}

void HistoryWindow::onRemoved(const std::vector<qint64> &ids)
{
    // Restored after the model's reset so the view stays near where it was; the scroll bar keeps
    // the value within its new range.
    const int scrolled = m_ui->超级列表框1->verticalScrollBar()->value();
    m_model->removeEntries(ids);
    m_ui->超级列表框1->verticalScrollBar()->setValue(scrolled);
    // The reset leaves no selection, so this empties the detail pane.
    showSelected();
    showCount();
}

void HistoryWindow::filter(const QString &text)
{
    // Taken as entries, not rows, since the filter's reset renumbers the rows.
    const std::vector<ListedEntry> selected = selectedListed();
    const QModelIndex current = m_ui->超级列表框1->currentIndex();
    std::optional<ListedEntry> currentEntry;
    if (current.isValid())
        currentEntry = m_model->entryAt(current.row());
    m_model->setFilterText(text);
    // Entries the new filter hides drop out of the selection, and a hidden current entry is not
    // restored.
    select(selected, currentEntry ? &*currentEntry : nullptr);
    showCount();
}

void HistoryWindow::select(const std::vector<ListedEntry> &entries, const ListedEntry *current)
{
    std::vector<int> rows;
    for (const ListedEntry &entry : entries)
        if (const int row = m_model->rowOf(entry); row >= 0)
            rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    QItemSelection selection;
    const int last = m_model->columnCount() - 1;
    // Joins runs of consecutive rows into one range across all columns: rows 2, 3, 4 and 7 give
    // two ranges, 2 to 4 and 7.
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t j = i + 1;
        while (j < rows.size() && rows[j] == rows[j - 1] + 1)
            ++j;
        selection.select(m_model->index(rows[i], 0), m_model->index(rows[j - 1], last));
        i = j;
    }
    QTableView *list = m_ui->超级列表框1;
    QItemSelectionModel *model = list->selectionModel();
    const int currentRow = current ? m_model->rowOf(*current) : -1;
    if (currentRow >= 0)
        model->setCurrentIndex(m_model->index(currentRow, 0), QItemSelectionModel::NoUpdate);
    model->select(selection, QItemSelectionModel::ClearAndSelect);
    if (currentRow >= 0)
        list->scrollTo(m_model->index(currentRow, 0));
    showSelected();
}

void HistoryWindow::showState()
{
    const bool open = m_store.isOpen();
    const bool writable = m_store.isWritable();
    if (open && writable) {
        m_ui->标签3->hide();
    } else {
        // Open but not writable means entries can be read but not kept; closed means nothing can
        // be read.
        const std::string state = open ? historyText::readOnly : historyText::cannotOpen;
        m_ui->标签3->setText(
            toUiText(state + problemText(m_store.problem()) + historyText::notKeptAdvice));
        m_ui->标签3->show();
    }
    m_ui->按钮6->setVisible(m_store.canSetAside());
    // The filter box is usable only while entries can be read.
    m_ui->编辑框1->setEnabled(open);
    showCount();
    showButtons();
}

void HistoryWindow::showCount()
{
    if (!m_store.isOpen()) {
        m_ui->标签2->clear();
        return;
    }
    const int all = m_model->entryCount();
    const int shown = m_model->rowCount();
    m_ui->标签2->setText(!m_model->isFiltered()
                             ? toUiText(historyText::countAll).arg(all)
                             : toUiText(historyText::countFiltered).arg(shown).arg(all));
}

void HistoryWindow::showButtons()
{
    const bool selected = m_ui->超级列表框1->selectionModel()->hasSelection();
    // Export all needs only an open store with entries; deleting and clearing also need a writable
    // one.
    const bool any = m_store.isOpen() && m_model->entryCount() > 0;
    m_ui->按钮1->setEnabled(selected);
    m_ui->按钮2->setEnabled(selected);
    m_ui->按钮3->setEnabled(any);
    m_ui->按钮4->setEnabled(selected && m_store.isWritable());
    m_ui->按钮5->setEnabled(any && m_store.isWritable());
}

std::vector<ListedEntry> HistoryWindow::selectedListed() const
{
    QModelIndexList rows = m_ui->超级列表框1->selectionModel()->selectedRows();
    // selectedRows follows the selection's ranges; sorting by row puts the newest entry first.
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    std::vector<ListedEntry> entries;
    entries.reserve(static_cast<std::size_t>(rows.size()));
    for (const QModelIndex &row : rows)
        entries.push_back(m_model->entryAt(row.row()));
    return entries;
}

std::vector<qint64> HistoryWindow::selectedIds() const
{
    std::vector<qint64> ids;
    for (const ListedEntry &entry : selectedListed())
        ids.push_back(entry.id);
    return ids;
}

std::vector<LookupEntry> HistoryWindow::selectedEntries() const
{
    // Copies and exports leave the replies out; a hostile one may run to a quarter megabyte.
    std::vector<LookupEntry> entries;
    // Each id is read again from the file; one no longer there is skipped.
    for (const qint64 id : selectedIds())
        if (std::optional<LookupEntry> entry = m_store.entry(id, false))
            entries.push_back(std::move(*entry));
    return entries;
}

void HistoryWindow::showSelected()
{
    showButtons();
    const QModelIndexList rows = m_ui->超级列表框1->selectionModel()->selectedRows();
    // None or several selected rows show nothing, as does a row whose entry can no longer be read.
    const std::optional<LookupEntry> entry =
        rows.size() == 1 ? m_store.entry(m_model->entryAt(rows.front().row()).id, false)
                         : std::nullopt;
    if (!entry) {
        m_ui->编辑框2->clear();
        return;
    }
    // The key is masked, and the report is cut to detailShows before it reaches the pane.
    QString text = fromProgramText(historyText::time) + QStringLiteral("  ") +
                   csvTime(entry->time) + QStringLiteral("\nKey  ") + maskedKey(entry->key) +
                   QStringLiteral("\n\n") +
                   withPlainLineEnds(toUiText(
                       shownPart(activationReport(reportValues(*entry)), detailShows)));
    if (!entry->reportRead)
        text += toUiText(historyText::reportNotRead);
    m_ui->编辑框2->setPlainText(text);
}

void HistoryWindow::copyReports()
{
    QStringList reports;
    for (const LookupEntry &entry : selectedEntries())
        reports << reportText(entry);
    if (reports.isEmpty())
        return;
    // The reports are joined with no separator between them.
    QGuiApplication::clipboard()->setText(reports.join(QString()));
    // Replaces the count until the next showCount.
    m_ui->标签2->setText(toUiText(historyText::copied));
}

void HistoryWindow::exportEntries(const std::vector<LookupEntry> &entries)
{
    if (entries.empty())
        return;
    // The dialog and the notice run events; a close meanwhile takes effect once they are done.
    const WindowInUse inUse(*this);
    const ExportTarget chosen = askExportTarget(this);
    // The entries are the caller's copy; the window may have been closed while the dialog was up.
    if (inUse.closed() || chosen.path.isEmpty())
        return;
    // 10,000 entries take a few hundred milliseconds.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const bool written = exportHistory(exportTarget(chosen.path, chosen.format), entries);
    QGuiApplication::restoreOverrideCursor();
    NoticeBox(written ? historyText::exported : historyText::exportFailed);
}

void HistoryWindow::deleteSelected()
{
    // The list changes only when the store emits removed, which a failed removal never does.
    m_store.remove(selectedIds());
}

void HistoryWindow::clearAll()
{
    const WindowInUse inUse(*this);
    // Clearing cannot be undone: Enter answers 否.
    if (NoticeBox(historyText::confirmClear, noticeStyle::yesNo | noticeStyle::defaultSecond) != 5)
        return;
    // As with deleting, the list reloads when cleared arrives.
    m_store.clear();
}

void HistoryWindow::setAside()
{
    HistoryProblem problem = HistoryProblem::none;
    // On success the store has already emitted reopened, so the list has reloaded before the
    // notice shows.
    const QString aside = m_store.setAside(&problem);
    if (aside.isEmpty()) {
        NoticeBox(historyText::setAsideFailed + problemText(problem) + "\xA3\xA1"); // ！
        return;
    }
    NoticeBox(historyText::setAsideDone + fromUiText(QFileInfo(aside).fileName()) +
              historyText::setAsideDoneEnd);
}

QWidget *openHistoryWindow(HistoryStore &store)
{
    WindowLoader &windows = programWindows();
    // Defined only once; the factory keeps a reference to the first store it was given, so later
    // calls with another store still make windows on the first.
    if (!windows.find(historyWindowId))
        windows.define(historyWindowId, [&store] { return new HistoryWindow(store); }, {});
    QWidget *window = windows.load(historyWindowId, LoadMode::NoParent);
    if (window)
        bringForward(window); // a new window too: it is what the user asked for
    return window;
}

} // namespace ftq
