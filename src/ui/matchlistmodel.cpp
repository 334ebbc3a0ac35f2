/*
 * Maps match rows to playlist rows, and builds each match's text from the playlist model only when
 * it is drawn.
 */
#include "ui/matchlistmodel.h"

#include "core/songmatch.h"

#include <utility>

namespace tunvaro {

MatchListModel::MatchListModel(const EntryListModel &playlist, QObject *parent)
    : QAbstractListModel(parent)
    , m_playlist(playlist)
{
}

int MatchListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant MatchListModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    const int row = playlistRow(index.row());
    // A stale row past the playlist's end gives an empty value, so the match shows blank.
    if (row < 0 || row >= m_playlist.count())
        return {};
    return MatchText(row, ShownName(m_playlist.at(row)));
}

int MatchListModel::playlistRow(int match) const
{
    // Any index outside the matches, including when there are none, gives -1, which callers treat
    // as no row.
    return match >= 0 && match < count() ? m_rows.at(match) : -1;
}

void MatchListModel::setRows(QList<int> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

} // namespace tunvaro
