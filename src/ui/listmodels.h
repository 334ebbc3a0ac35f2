#pragma once

#include "core/entries.h"
#include "core/entrylist.h"
#include "core/folderregistry.h"
#include "core/playorder.h"

#include <QAbstractListModel>
#include <QList>

// The three lists of the main window as models over plain values: the
// playlist and the candidates are lists of entries, the used folders the
// folder registry. Each row shows its entry's text ("07-Take Five.mp3",
// "07-/home/ann/Jazz/"), made when it is drawn; nothing reads a row's text
// back. A bulk change is one insertion or one reset, so a view lays out and
// a screen reader hears of a million rows once; a row moved is announced as
// a move.
namespace tunvaro {

class EntryListModel : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    int count() const { return static_cast<int>(m_entries.size()); }
    Entry at(int row) const { return m_entries.at(row); }
    const EntryList &entries() const { return m_entries; }
    // Row of the first entry equal to entry from row from on; -1 when none.
    int indexOf(const Entry &entry, int from = 0) const;

    // Appends entries at the end, as one insertion.
    void append(const EntryList &entries);
    // Replaces every entry, as one reset.
    void setEntries(EntryList entries);
    void clear();
    // Takes row out (a row outside the list changes nothing).
    void removeAt(int row);
    // Moves the entry of row from to row to, those between closing up, as
    // one move of a row: a persistent index of it, and a list kept beside
    // the rows (core/rowchanges.h), follow it. Rows outside the list, or the
    // same row twice, change nothing.
    void move(int from, int to);

    // Rows in queue show their place in it before their text ("[1] "); the
    // queue lives as long as the model. queueChanged() redraws the rows.
    void showQueue(const PlayQueue *queue) { m_queue = queue; }
    void queueChanged();

private:
    EntryList m_entries;
    const PlayQueue *m_queue = nullptr;
};

class FolderListModel : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    const FolderRegistry &registry() const { return m_registry; }
    int count() const { return m_registry.count(); }
    // Registers every folder in order, as one insertion; the number the
    // first one gets is count() + 1.
    void append(const QStringList &folders);
    // Registers folder and returns its number.
    int add(const QString &folder);
    void clear();

private:
    FolderRegistry m_registry;
};

} // namespace tunvaro
