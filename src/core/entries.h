#pragma once

#include <QString>
#include <QStringList>

// Folder and file entries of the three lists.
//   folder entry: "07-/home/ann/Music/Jazz/"  (number, "-", path ending in "/")
//   file entry:   "07-Take Five.mp3"           (number, "-", bare file name)
namespace tunvaro {

// Folder numbers run from 1 to 98; 99 is refused when it comes up.
inline constexpr int MaxFolderNumber = 98;

// Two decimal digits with a leading zero: 7 -> "07".
QString FolderNumberText(int number);

// "07" of "07-Take Five.mp3" (the first two characters; shorter text as it is).
QString EntryFolderTag(const QString &entry);

// Folder number of an entry as a number: "07-..." -> 7; no number -> 0.
int EntryFolderNumber(const QString &entry);

// "Take Five.mp3" of "07-Take Five.mp3": everything from the fourth character
// on; empty for entries shorter than that.
QString EntryName(const QString &entry);

// "07-Take Five.mp3" from 7 and "Take Five.mp3".
QString MakeEntry(int folderNumber, const QString &name);

// Path of folder number k, read from the folder entries (item k - 1 without
// its first three characters); empty when there is no such folder.
QString FolderPath(const QStringList &folderEntries, int k);

} // namespace tunvaro
