#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// Folder and file entries of the three lists.
//   folder entry: "07-/home/ann/Music/Jazz/"  (number, "-", path ending in "/")
//   file entry:   "07-Take Five.mp3"           (number, "-", bare file name)
namespace tunvaro {

// Folder numbers run from 1 to 98; 99 is refused when it comes up. Only
// the folders of another program's playlist go past it, since such a
// playlist is never written with two-digit numbers.
inline constexpr int MaxFolderNumber = 98;

// One song of an album kept as one sound file: the part of the file a cue
// sheet's track names, with what the sheet says of it.
struct SheetTrack {
    // The sheet's file name in the sound file's folder; empty when the sheet
    // is kept inside the sound file.
    QString sheet;
    int number = 0; // 1..999, as the sheet numbers it
    QString title;
    QString performer; // the sheet's when the track names none
    QString date; // REM DATE, the sheet's when the track has none
    // Where the song lies in the file, in milliseconds; endMs -1 = the end
    // of the file.
    qint64 startMs = 0;
    qint64 endMs = -1;
    std::optional<double> trackGain; // dB
    std::optional<double> albumGain; // dB

    bool operator==(const SheetTrack &) const = default;
};

// A file of a list: the number of its folder in the folder registry and its
// bare file name, and for a cue track the track. Its text "07-Take Five.mp3"
// is what the lists show and what a ".plt" line holds; it is made from the
// entry, never parsed back from a list.
struct Entry {
    Entry() = default;
    Entry(int folder, QString name, std::shared_ptr<const SheetTrack> track = nullptr)
        : folder(folder)
        , name(std::move(name))
        , track(std::move(track))
    {
    }

    int folder = 0;
    QString name; // the sound file
    // Null for a whole file. Shared: the track's values never change.
    std::shared_ptr<const SheetTrack> track;

    bool isTrack() const { return track != nullptr; }
    // Two entries are the same song when they name the same file and, for
    // tracks, the same track of the same sheet.
    friend bool operator==(const Entry &a, const Entry &b)
    {
        if (a.folder != b.folder || a.name != b.name || a.isTrack() != b.isTrack())
            return false;
        return !a.isTrack() || (a.track->number == b.track->number && a.track->sheet == b.track->sheet);
    }
    friend size_t qHash(const Entry &entry, size_t seed = 0) noexcept
    {
        return qHashMulti(seed, entry.folder, entry.name, entry.isTrack() ? entry.track->number : 0);
    }
};

// The entry of track of the sound file name in folder.
Entry TrackEntry(int folder, const QString &name, SheetTrack track);

// What a row shows after the folder number: the file name, and for a track
// the track after it ("Album.flac 03. Song Title").
QString ShownName(const Entry &entry);

// What a track's row shows after the file name: "03. Song Title" (the
// number in at least two digits), "03" for a track without a title; empty
// for a whole file.
QString TrackText(const Entry &entry);

// The number in at least two decimal digits, more as it needs: 7 -> "07",
// 131 -> "131".
QString FolderNumberText(int number);

// "07-Take Five.mp3"; "131-06.mp3" past the 99th folder; a track
// "07-Album.flac 03. Song Title".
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
