#pragma once

#include "ui/listmodels.h"

#include <QAbstractListModel>
#include <QList>

namespace tunvaro {

// The matches of "Jump to Song" as a model over playlist rows: a row shows
// its entry as "12. - Café del Mar.mp3" (its place in the playlist from 1,
// then the file name), made when it is drawn. New matches replace the old
// in one reset, so 100,000 of them cost what ten do. A match whose row the
// playlist no longer has (the playlist shrank and the matches are not yet
// made again) shows nothing.
class MatchListModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit MatchListModel(const EntryListModel &playlist, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    int count() const { return static_cast<int>(m_rows.size()); }
    // The playlist row of match; -1 outside the matches.
    int playlistRow(int match) const;
    const QList<int> &rows() const { return m_rows; }
    // Shows rows (ascending playlist rows) in place of the matches shown.
    void setRows(QList<int> rows);

private:
    const EntryListModel &m_playlist;
    QList<int> m_rows;
};

} // namespace tunvaro
