#include "flows/history/history_model.h"

#include "flows/history/history_texts.h"

namespace ftq {

void HistoryModel::setEntries(std::vector<LookupEntry> entries)
{
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
}

int HistoryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

int HistoryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant HistoryModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    const LookupEntry &entry = entryAt(index.row());
    switch (index.column()) {
    case TimeColumn:
        return entry.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    case ModelColumn:
        return entry.model;
    case SerialColumn:
        return entry.serial;
    case FaceTimeColumn:
        return entry.faceTimeNumber;
    case KeyColumn:
        return maskedKey(entry.key);
    default:
        return {};
    }
}

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char *const titles[ColumnCount] = {historyText::time, historyText::model,
                                                    historyText::serial,
                                                    historyText::faceTimeNumber, historyText::key};
    if (section < 0 || section >= ColumnCount)
        return {};
    return fromProgramText(titles[section]);
}

void HistoryFilter::setFilterText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    invalidateRowsFilter();
}

bool HistoryFilter::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    const auto *model = static_cast<const HistoryModel *>(sourceModel());
    return matchesFilter(model->entryAt(sourceRow), m_text);
}

} // namespace ftq
