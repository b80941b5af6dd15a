#pragma once

#include "flows/history/lookup_entry.h"

#include <QAbstractTableModel>

#include <vector>

// The list of the history window: entries newest first, and the filter over them. Each entry
// is held once, as lists show it; the filter keeps positions, so that filtering, clearing the
// filter and a new entry each take one pass at most.
namespace ftq {

class HistoryModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { TimeColumn, ModelColumn, SerialColumn, FaceTimeColumn, KeyColumn, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    // Every entry, newest first; the filter stays.
    void setEntries(std::vector<ListedEntry> newestFirst);
    // One more entry, in its place by time: one row, and only when the filter keeps it.
    void addEntry(ListedEntry entry);
    void removeEntries(const std::vector<qint64> &ids);

    // Keeps the entries whose model, serial or IMEI, FaceTime number or key hold `text`.
    void setFilterText(const QString &text);
    bool isFiltered() const { return m_filtered; }

    // Entries in all, shown or not.
    int entryCount() const { return static_cast<int>(m_entries.size()); }
    const ListedEntry &entryAt(int row) const { return m_entries[indexOf(row)]; }
    // The row showing `entry`, or -1 when it is not shown.
    int rowOf(const ListedEntry &entry) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::size_t indexOf(int row) const;
    void refilter(bool narrowing);

    std::vector<ListedEntry> m_entries; // oldest first: a new entry goes at the end
    std::vector<int> m_shown;           // positions in m_entries, ascending, while filtered
    bool m_filtered = false;
    QString m_filter; // trimmed
};

} // namespace ftq
