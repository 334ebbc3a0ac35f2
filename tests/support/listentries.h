#pragma once

#include "ui/listmodels.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QListView>
#include <QString>
#include <QStringList>

// The main window's lists as a test sees and fills them: by the texts their
// rows show ("07-Take Five.mp3", "07-/home/ann/Jazz/").
namespace tunvaro::test {

// What each row of model shows, top to bottom.
inline QStringList shown(const QAbstractItemModel &model)
{
    QStringList texts;
    texts.reserve(model.rowCount());
    for (int row = 0; row < model.rowCount(); ++row)
        texts.append(model.index(row, 0).data().toString());
    return texts;
}

inline QString shownAt(const QAbstractItemModel &model, int row)
{
    return model.index(row, 0).data().toString();
}

// Appends entries given by their two-digit texts ("01-a.mp3").
inline void addEntries(EntryListModel &model, const QStringList &texts)
{
    EntryList entries;
    for (const QString &text : texts)
        entries.append(EntryOfText(text));
    model.append(entries);
}

inline void addEntries(EntryListModel &model, const QString &text)
{
    addEntries(model, QStringList { text });
}

// Registers folders given by their two-digit texts ("01-/music/"); the
// numbers they get are the registry's next ones.
inline void addFolders(FolderListModel &model, const QStringList &texts)
{
    QStringList paths;
    for (const QString &text : texts)
        paths.append(text.mid(3));
    model.append(paths);
}

inline void addFolders(FolderListModel &model, const QString &text)
{
    addFolders(model, QStringList { text });
}

// The row a click on row would select and make current (-1: none).
inline void selectRow(QListView *view, int row)
{
    QItemSelectionModel *selection = view->selectionModel();
    if (row < 0)
        selection->clear();
    else
        selection->setCurrentIndex(view->model()->index(row, 0), QItemSelectionModel::ClearAndSelect);
}

inline int currentRow(const QListView *view)
{
    const QModelIndex current = view->selectionModel()->currentIndex();
    return current.isValid() ? current.row() : -1;
}

} // namespace tunvaro::test
