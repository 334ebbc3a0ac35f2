/*
 * Implements the flat list models. Each keeps plain values, builds a row's text only in data(),
 * and wraps every change in the matching begin and end calls so that views follow it.
 */
#include "ui/listmodels.h"

#include <utility>

namespace tunvaro {

int EntryListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: only the invisible root has rows.
    return parent.isValid() ? 0 : count();
}

QVariant EntryListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    if (role != Qt::DisplayRole)
        return {};
    // A row with a place in the queue shows it first, so place 3 gives "[3] " before the entry's
    // text. With no queue, or a place of 0 or less, the text shows alone.
    if (const int place = m_queue ? m_queue->placeOf(index.row()) : 0; place > 0)
        return u'[' + QString::number(place) + QStringLiteral("] ") + TextOfEntry(m_entries.at(index.row()));
    return TextOfEntry(m_entries.at(index.row()));
}

void EntryListModel::queueChanged()
{
    // Any row's place in the queue may have changed, so every row is redrawn; an empty list has no
    // last index to name.
    if (count() > 0)
        emit dataChanged(index(0), index(count() - 1), { Qt::DisplayRole });
}

int EntryListModel::indexOf(const Entry &entry, int from) const
{
    return static_cast<int>(m_entries.indexOf(entry, from));
}

void EntryListModel::append(const EntryList &entries)
{
    if (entries.isEmpty())
        return;
    // With 5 rows, appending 3 announces rows 5 to 7 before they are added.
    beginInsertRows({}, count(), count() + static_cast<int>(entries.size()) - 1);
    // Into an empty list the entries are shared, not copied one by one.
    m_entries.append(entries);
    endInsertRows();
}

void EntryListModel::setEntries(EntryList entries)
{
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
}

void EntryListModel::clear()
{
    setEntries({});
}

void EntryListModel::removeAt(int row)
{
    if (row < 0 || row >= count())
        return;
    beginRemoveRows({}, row, row);
    m_entries.removeAt(row);
    endRemoveRows();
}

void EntryListModel::move(int from, int to)
{
    if (from < 0 || from >= count() || to < 0 || to >= count() || from == to)
        return;
    // The row goes before the row that stands at to + 1 when it moves down.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    m_entries.move(from, to);
    endMoveRows();
}

int FolderListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant FolderListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    if (role == Qt::DisplayRole)
        return FolderText(index.row() + 1, m_registry.folderOf(index.row() + 1));
    return {};
}

void FolderListModel::append(const QStringList &folders)
{
    if (folders.isEmpty())
        return;
    beginInsertRows({}, count(), count() + static_cast<int>(folders.size()) - 1);
    for (const QString &folder : folders)
        m_registry.add(folder);
    endInsertRows();
}

int FolderListModel::add(const QString &folder)
{
    append({ folder });
    // After the append, count() is the number the new folder got.
    return count();
}

void FolderListModel::clear()
{
    beginResetModel();
    m_registry.clear();
    endResetModel();
}

} // namespace tunvaro
