#pragma once

#include "flows/history/history_export.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace Ui {
class HistoryWindow;
}

// The look-up history: kept reports newest first, a filter, the report of the selected entry,
// copying, export (an Excel workbook or CSV), deleting and clearing. Its controls carry designer
// names (编辑框1 the filter, 超级列表框1 the list, 编辑框2 the report, 按钮1 to 按钮5 copy, export
// selected, export all, delete, clear; 标签2 the count).
namespace ftq {

class HistoryFilter;
class HistoryModel;
class HistoryStore;
struct LookupEntry;

class HistoryWindow : public QWidget
{
    Q_OBJECT
    Q_CLASSINFO("accessibleRole", "frame")

public:
    explicit HistoryWindow(HistoryStore &store, QWidget *parent = nullptr);
    ~HistoryWindow() override;

    Ui::HistoryWindow &form() { return *m_ui; }

    // The report of an entry as the window shows and copies it: the main window's six lines.
    static QString reportText(const LookupEntry &entry);

private:
    void keyPressEvent(QKeyEvent *event) override;

    void reload();
    void showSelected();
    void showCount();
    std::vector<qint64> selectedIds() const; // in list order
    std::vector<LookupEntry> selectedEntries() const;
    void copyReports();
    void exportEntries(const std::vector<LookupEntry> &entries);
    void deleteSelected();
    void clearAll();

    std::unique_ptr<Ui::HistoryWindow> m_ui;
    HistoryStore &m_store;
    HistoryModel *m_model;
    HistoryFilter *m_filter;
};

// Asks where to write an export and as what: the chosen path (empty when the user cancels) and
// the format of the chosen file type; `suggestedPath` is what the dialog offers first.
// Replaceable so tests answer it instead of a file dialog; empty restores the dialog.
using ExportPathAsker = std::function<ExportTarget(QWidget *parent, const QString &suggestedPath)>;
void setExportPathAsker(ExportPathAsker asker);

// Opens the history window on `store` without a parent, or brings the open one forward.
QWidget *openHistoryWindow(HistoryStore &store);

// The history window's identity in programWindows().
inline const QString historyWindowId = QStringLiteral("HistoryWindow");

} // namespace ftq
