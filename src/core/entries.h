#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>

// Folder and file entries of the three lists.
//   folder entry: "07-/home/ann/Music/Jazz/"  (number, "-", path ending in "/")
//   file entry:   "07-Take Five.mp3"           (number, "-", bare file name)
namespace tunvaro {

// Folder numbers run from 1 to 98; 99 is refused when it comes up. Only
// the folders of another program's playlist go past it, since such a
// playlist is never written with two-digit numbers.
inline constexpr int MaxFolderNumber = 98;

// A file of a list: the number of its folder in the folder registry and its
// bare file name. Its text "07-Take Five.mp3" is what the lists show and
// what a ".plt" line holds; it is made from the entry, never parsed back
// from a list.
struct Entry {
    int folder = 0;
    QString name;

    friend bool operator==(const Entry &, const Entry &) = default;
    friend size_t qHash(const Entry &entry, size_t seed = 0) noexcept
    {
        return qHashMulti(seed, entry.folder, entry.name);
    }
};

// The number in at least two decimal digits, more as it needs: 7 -> "07",
// 131 -> "131".
QString FolderNumberText(int number);

// "07-Take Five.mp3"; "131-06.mp3" past the 99th folder.
QString TextOfEntry(const Entry &entry);

// The entry of a two-digit entry text (a ".plt" line's): {7, "Take Five.mp3"}
// of "07-Take Five.mp3".
Entry EntryOfText(const QString &text);

// "07" of "07-Take Five.mp3" (the first two characters; shorter text as it is).
QString EntryFolderTag(const QString &entry);

// Folder number of an entry as a number: "07-..." -> 7; no number -> 0.
int EntryFolderNumber(const QString &entry);

// "Take Five.mp3" of "07-Take Five.mp3": everything from the fourth character
// on; empty for entries shorter than that.
QString EntryName(const QString &entry);

} // namespace tunvaro
