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
#include "ui_history_window.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QStandardPaths>

#include <algorithm>

namespace ftq {
namespace {

ExportPathAsker &exportPathAsker()
{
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
      m_model(new HistoryModel(this)), m_filter(new HistoryFilter(this))
{
    installAccessibility();
    m_ui->setupUi(this);
    // Qt leaves the filter's clear button without a name; its button takes the action's text.
    if (auto *clear =
            m_ui->编辑框1->findChild<QAction *>(QStringLiteral("_q_qlineeditclearaction")))
        clear->setText(toUiText(historyText::clearFilter));
    m_filter->setSourceModel(m_model);
    QTableView *list = m_ui->超级列表框1;
    list->setModel(m_filter);
    // Fixed widths: fitting them to 10,000 rows would cost more than the whole list.
    list->setColumnWidth(HistoryModel::TimeColumn, 112);
    list->setColumnWidth(HistoryModel::ModelColumn, 140);
    list->setColumnWidth(HistoryModel::SerialColumn, 120);
    list->setColumnWidth(HistoryModel::FaceTimeColumn, 124);

    // The list's own menu and keys do what the buttons do.
    for (QPushButton *button : {m_ui->按钮1, m_ui->按钮2, m_ui->按钮4}) {
        auto *action = new QAction(button->text(), list);
        connect(action, &QAction::triggered, button, &QPushButton::click);
        list->addAction(action);
        if (button == m_ui->按钮1) {
            action->setShortcut(QKeySequence::Copy);
            action->setShortcutContext(Qt::WidgetShortcut);
        }
    }
    list->setContextMenuPolicy(Qt::ActionsContextMenu);

    connect(m_ui->编辑框1, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_filter->setFilterText(text);
        showCount();
    });
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &HistoryWindow::showSelected);
    connect(m_ui->按钮1, &QPushButton::clicked, this, &HistoryWindow::copyReports);
    connect(m_ui->按钮2, &QPushButton::clicked, this, [this] { exportEntries(selectedEntries()); });
    connect(m_ui->按钮3, &QPushButton::clicked, this, [this] { exportEntries(m_store.entries()); });
    connect(m_ui->按钮4, &QPushButton::clicked, this, &HistoryWindow::deleteSelected);
    connect(m_ui->按钮5, &QPushButton::clicked, this, &HistoryWindow::clearAll);
    connect(&m_store, &HistoryStore::changed, this, &HistoryWindow::reload);
    reload();
}

HistoryWindow::~HistoryWindow() = default;

QString HistoryWindow::reportText(const LookupEntry &entry)
{
    QString text = toUiText(activationReport(reportValues(entry)));
    // Line breaks as the platform's clipboard and text boxes expect them.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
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
    m_model->setEntries(m_store.entries(HistoryStore::Detail::Listed));
    m_ui->按钮3->setEnabled(m_store.isOpen() && !m_model->entries().empty());
    m_ui->按钮5->setEnabled(m_store.isOpen() && !m_model->entries().empty());
    showSelected();
    showCount();
}

void HistoryWindow::showCount()
{
    if (!m_store.isOpen()) {
        m_ui->标签2->setText(toUiText(historyText::cannotOpen));
        return;
    }
    const int all = m_model->rowCount();
    const int shown = m_filter->rowCount();
    m_ui->标签2->setText(shown == all ? toUiText(historyText::countAll).arg(all)
                                      : toUiText(historyText::countFiltered).arg(shown).arg(all));
}

std::vector<qint64> HistoryWindow::selectedIds() const
{
    QModelIndexList rows = m_ui->超级列表框1->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    std::vector<qint64> ids;
    for (const QModelIndex &row : rows)
        ids.push_back(m_model->entryAt(m_filter->mapToSource(row).row()).id);
    return ids;
}

std::vector<LookupEntry> HistoryWindow::selectedEntries() const
{
    std::vector<LookupEntry> entries;
    for (const qint64 id : selectedIds())
        if (std::optional<LookupEntry> entry = m_store.entry(id))
            entries.push_back(std::move(*entry));
    return entries;
}

void HistoryWindow::showSelected()
{
    const std::vector<qint64> selected = selectedIds();
    m_ui->按钮1->setEnabled(!selected.empty());
    m_ui->按钮2->setEnabled(!selected.empty());
    m_ui->按钮4->setEnabled(!selected.empty());
    const std::optional<LookupEntry> entry =
        selected.size() == 1 ? m_store.entry(selected.front()) : std::nullopt;
    if (!entry) {
        m_ui->编辑框2->clear();
        return;
    }
    QString text = fromProgramText(historyText::time) + QStringLiteral("  ") +
                   csvTime(entry->time) + QStringLiteral("\nKey  ") + maskedKey(entry->key) +
                   QStringLiteral("\n\n") + reportText(*entry);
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
    QGuiApplication::clipboard()->setText(reports.join(QString()));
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
    m_store.remove(selectedIds());
}

void HistoryWindow::clearAll()
{
    const WindowInUse inUse(*this);
    // Clearing cannot be undone: Enter answers 否.
    if (NoticeBox(historyText::confirmClear, noticeStyle::yesNo | noticeStyle::defaultSecond) != 5)
        return;
    m_store.clear();
}

QWidget *openHistoryWindow(HistoryStore &store)
{
    WindowLoader &windows = programWindows();
    if (!windows.find(historyWindowId))
        windows.define(historyWindowId, [&store] { return new HistoryWindow(store); }, {});
    return windows.load(historyWindowId, LoadMode::NoParent);
}

} // namespace ftq
