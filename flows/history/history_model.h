#pragma once

#include "flows/history/lookup_entry.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>

#include <vector>

// The list of the history window: entries newest first, and the filter over them.
namespace ftq {

class HistoryModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { TimeColumn, ModelColumn, SerialColumn, FaceTimeColumn, KeyColumn, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    void setEntries(std::vector<LookupEntry> entries);
    const LookupEntry &entryAt(int row) const { return m_entries[static_cast<std::size_t>(row)]; }
    const std::vector<LookupEntry> &entries() const { return m_entries; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<LookupEntry> m_entries;
};

// Keeps the rows whose model, serial or IMEI, FaceTime number or key hold the filter text.
class HistoryFilter : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    void setFilterText(const QString &text);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QString m_text;
};

} // namespace ftq
