/*
 * Holds the history list's entries oldest first while showing them as rows newest first, with the
 * filter kept as ascending positions into that vector. Row r maps to position count − 1 − r, or
 * goes through m_shown while filtered, so indexOf and rowOf undo each other. setEntries and
 * removeEntries reset the whole model and rebuild the filter. addEntry inserts one entry in order
 * and reports at most one new row. setFilterText rescans only the shown positions when the new
 * filter contains the old one.
 */
#include "flows/history/history_model.h"

#include "flows/history/history_texts.h"

#include <algorithm>
#include <unordered_set>

namespace ftq {
namespace {

// The list's order, oldest first.
bool before(const ListedEntry &a, const ListedEntry &b)
{
    // Ties on time fall back to id, so two entries from the same millisecond still have one fixed
    // order for upper_bound and lower_bound.
    return a.time != b.time ? a.time < b.time : a.id < b.id;
}

} // namespace

void HistoryModel::setEntries(std::vector<ListedEntry> newestFirst)
{
    beginResetModel();
    m_entries = std::move(newestFirst);
    // Reversed into the oldest-first order that before() and every binary search here rely on.
    std::reverse(m_entries.begin(), m_entries.end());
    // A full rescan, since any stored position may now point at a different entry.
    refilter(false);
    endResetModel();
}

void HistoryModel::addEntry(ListedEntry entry)
{
    // upper_bound puts the entry after any entry equal to it; at is its position in the ascending
    // vector.
    const auto place = std::upper_bound(m_entries.begin(), m_entries.end(), entry, before);
    const int at = static_cast<int>(place - m_entries.begin());
    if (!m_filtered) {
        // Counted from the newest end, before the insert: with 3 entries and the new one newest,
        // at is 3 and row is 0.
        const int row = entryCount() - at;
        beginInsertRows({}, row, row);
        m_entries.insert(place, std::move(entry));
        endInsertRows();
        return;
    }
    const bool shown = matchesFilter(entry, m_filter);
    m_entries.insert(place, std::move(entry));
    // Entries after it moved up by one; their rows stay as they are.
    const auto firstAfter = std::lower_bound(m_shown.begin(), m_shown.end(), at);
    // Positions at or past at are shifted so they keep pointing at the same entries, whether or
    // not the new one is shown.
    for (auto it = firstAfter; it != m_shown.end(); ++it)
        ++*it;
    if (!shown)
        return;
    // The shown entries newer than it take the rows above it. Example: m_shown {0, 2, 5} and at 3
    // become {0, 2, 6}; one position follows, so row is 1, and after the insert {0, 2, 3, 6} maps
    // position 3 back to row 1.
    const int row = static_cast<int>(m_shown.end() - firstAfter);
    beginInsertRows({}, row, row);
    m_shown.insert(firstAfter, at);
    endInsertRows();
}

void HistoryModel::removeEntries(const std::vector<qint64> &ids)
{
    // Duplicate ids count once, and ids not in the list remove nothing.
    const std::unordered_set<qint64> gone(ids.begin(), ids.end());
    beginResetModel();
    std::erase_if(m_entries, [&gone](const ListedEntry &entry) { return gone.count(entry.id); });
    // Positions after each removed entry shift down, so the filter is rebuilt in full.
    refilter(false);
    endResetModel();
}

void HistoryModel::setFilterText(const QString &text)
{
    const QString filter = text.trimmed();
    // Compared after trimming, so spaces added around the same text change nothing.
    if (filter == m_filter)
        return;
    // A longer filter can only keep fewer entries: only the shown ones need a look.
    const bool narrowing = m_filtered && filter.contains(m_filter, Qt::CaseInsensitive);
    m_filter = filter;
    beginResetModel();
    // Example: going from "ab" to "abc" only drops shown entries; going back to "ab" rescans every
    // entry, since ones hidden by "abc" may match again.
    refilter(narrowing);
    endResetModel();
}

void HistoryModel::refilter(bool narrowing)
{
    // An empty filter shows every entry and leaves m_shown empty.
    m_filtered = !m_filter.isEmpty();
    if (!m_filtered) {
        m_shown = {};
        return;
    }
    if (narrowing) {
        // Erasing keeps the ascending order that addEntry and rowOf search.
        std::erase_if(m_shown, [this](int at) {
            return !matchesFilter(m_entries[static_cast<std::size_t>(at)], m_filter);
        });
        return;
    }
    m_shown.clear();
    for (std::size_t at = 0; at < m_entries.size(); ++at)
        if (matchesFilter(m_entries[at], m_filter))
            m_shown.push_back(static_cast<int>(at));
}

std::size_t HistoryModel::indexOf(int row) const
{
    // Counts from the last row: with 5 rows, row 0 is fromEnd 4, the newest shown entry.
    const auto fromEnd = static_cast<std::size_t>(rowCount() - 1 - row);
    return m_filtered ? static_cast<std::size_t>(m_shown[fromEnd]) : fromEnd;
}

int HistoryModel::rowOf(const ListedEntry &entry) const
{
    const auto place = std::lower_bound(m_entries.begin(), m_entries.end(), entry, before);
    // lower_bound lands on the first entry not before it; only an exact id match counts, so an
    // entry already removed gives -1.
    if (place == m_entries.end() || place->id != entry.id)
        return -1;
    const int at = static_cast<int>(place - m_entries.begin());
    if (!m_filtered)
        return entryCount() - 1 - at;
    // An entry that is stored but hidden by the filter has no row.
    const auto shown = std::lower_bound(m_shown.begin(), m_shown.end(), at);
    if (shown == m_shown.end() || *shown != at)
        return -1;
    // Shown positions after it are the rows above it: with m_shown {0, 2, 6} and at 2, one
    // follows, so the row is 1.
    return static_cast<int>(m_shown.end() - shown) - 1;
}

int HistoryModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return static_cast<int>(m_filtered ? m_shown.size() : m_entries.size());
}

int HistoryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant HistoryModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    const ListedEntry &entry = entryAt(index.row());
    switch (index.column()) {
    case TimeColumn:
        // Stored as milliseconds since the epoch, shown in local time to the minute.
        return QDateTime::fromMSecsSinceEpoch(entry.time, Qt::LocalTime)
            .toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    case ModelColumn:
        return entry.model;
    case SerialColumn:
        return entry.serial;
    case FaceTimeColumn:
        return entry.faceTimeNumber;
    case KeyColumn:
        return listedValue(maskedKey(entry.key));
    default:
        return {};
    }
}

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // Indexed by Column, so this order must follow the enum.
    static const char *const titles[ColumnCount] = {historyText::time, historyText::model,
                                                    historyText::serial,
                                                    historyText::faceTimeNumber, historyText::key};
    if (section < 0 || section >= ColumnCount)
        return {};
    return fromProgramText(titles[section]);
}

} // namespace ftq
