#pragma once

#include "core/entries.h"
#include "core/entrylist.h"
#include "core/folderregistry.h"
#include "core/pathbounds.h"
#include "core/worklane.h"

#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>

class QIODevice;

// The playlist file (".plt"): one record a line, each line ended by CR LF,
// each line opening with a two-character tag:
//   "@ 02-track07.mp3"    the header: folder number and name of the file last
//                         played ("@ 02-" when the name is not kept)
//   "# 01-/home/ann/Music/"  one folder line per used folder, as in the
//                         folder list
//   "$ 01-intro.wav"      one entry line per playlist entry, in play order
// Written in UTF-8. Read in UTF-8, a line that is not valid UTF-8 as
// Windows-1252, so playlists written on Windows open too; LF and a CR alone end a
// line as well as CR LF. The folder numbers in a file are those of the run
// that wrote it; the reader gives the folders this run's numbers.
namespace tunvaro {

// Lines longer than this many bytes are skipped whole: no system names a
// folder or a file that long, and the line is never held in memory.
inline constexpr qsizetype MaxPlaylistLineBytes = 65536;

// Folder lines past this many are passed over unread: far fewer folders can
// ever be numbered.
inline constexpr qsizetype MaxPlaylistFolderLines = 100000;

// How reading the lines of a playlist file ended.
enum class LinesRead {
    Complete, // every line up to the end of the file
    Failed, // the device reported an error; its errorString() says why
    Stopped, // the token was cancelled
};

// Reads every header, folder and entry line of device (open for reading)
// into lines, decoded as the format says, without their line ends; lines
// with any other opening (or none) are skipped unread. CR LF, LF and a CR
// alone each end a line. A UTF-8 byte order mark at the start is dropped; a
// file that opens with a UTF-16 byte order mark (either order) is read whole
// as UTF-16; a last line without a line end counts. token is looked at
// before every read and every line: once it is cancelled the reading ends
// with Stopped, keeping the lines read before.
// No more than MaxPlaylistEntries entry lines are kept, the rest counted in
// entriesPast (when given), and no more than MaxPlaylistFolderLines folder
// lines.
LinesRead readPlaylistLines(QIODevice &device, QStringList &lines, const CancelToken &token = CancelToken(),
    qsizetype *entriesPast = nullptr);

// One line's bytes (without its line end) as text: UTF-8 when valid, else
// Windows-1252.
QString playlistLineText(QByteArrayView bytes);

// Whether a file or folder name (or a whole path) can stand in a playlist
// line and read back as the same text: false when it holds a control
// character (U+0000..U+001F, among them the line breaks, U+007F, or the C1
// range U+0080..U+009F) or a lone surrogate (text that no valid UTF-8
// spells). An empty text can be held.
bool playlistLineCanHold(QStringView text);

// text on one line for a message: every character playlistLineCanHold
// refuses is shown as an escape ("\n", "\r", "\t", else "\xHH" below
// U+0100 and "\uHHHH" for a lone surrogate, in capitals); everything else
// as it is.
QString withControlsShown(QStringView text);

// What a playlist file adds to the player, in this run's folder numbers.
struct PlaylistLoad {
    // The paths of the folders the file names that are not in use yet, to
    // be registered in this order after the folders in use.
    QStringList newFolders;
    // The file's entries in file order, renumbered; entries whose folder
    // number no earlier folder line gave are left out.
    EntryList entries;
    // The header's text after "@ " as read ("02-track07.mp3"); empty without
    // a header line and for the header "@ -".
    QString header;
    // The header renumbered into an entry ({5, "track07.mp3"}); its number
    // as read when no folder line has it; none when there is no header or
    // its folder was refused.
    std::optional<Entry> restartEntry;
    // A folder would have got the number 99 or more: it and every later new
    // folder were refused and their entries left out.
    bool folderRefused = false;
    // The highest folder number in use afterwards, 0 with no folders.
    int folderCount = 0;
    // Entries left out because no file here can have their name or path
    // (pathFitsHere), with those of a folder whose own path is too long.
    qsizetype leftOut = 0;
    // Entries past the room the playlist had left, not taken.
    qsizetype pastLimit = 0;
    // Entries taken whose name or folder holds a character no playlist line
    // can hold (playlistLineCanHold): a file may have such a name, so they
    // are listed, but a playlist written now would leave them out.
    qsizetype unwritable = 0;
    // The lines held a header, a folder or an entry line: the file is a
    // playlist, even one with no entries ("@ -" alone). A file without any
    // is refused, never taken for an empty playlist.
    bool givesPlaylist = false;
};

// Whether the lines hold a header ("@ -" among them), a folder or an entry
// line that readPlaylist takes apart: the file is a playlist, perhaps an
// empty one.
bool linesGivePlaylist(const QStringList &lines);

// Reads the lines of a playlist file against the folders already in use
// and the folder count. A folder line whose
// path (compared as exact text) is in use keeps that folder's number; a new
// one is numbered on after the folders in use, and refused once
// folderCount, advanced for every new one, passes the limit. Lines shorter than four characters
// are ignored, except "@ -", the header of a playlist saved before anything
// was played; lines with another tag are ignored; a second header line is
// ignored; a folder line after entry lines is taken as usual (it serves the
// entry lines after it); any number of folder lines is taken. A folder
// whose path, or an entry whose name or whole path, cannot be a file here
// (pathFitsHere) is left out and counted; entries past room (the entries
// the playlist can still take) are counted as pastLimit.
PlaylistLoad readPlaylist(const QStringList &lines, FolderRegistry foldersInUse, int folderCount,
    qsizetype room = MaxPlaylistEntries);

// The folder number Save writes into the header, for the file last played
// (currentFile, a bare file name). Taken from the current entry when its
// name is currentFile, else from the first entry named currentFile, else
// from the first entry whose text ends with currentFile (an empty
// currentFile gives the first entry's number); folderTag when no entry
// qualifies, an empty playlist among them.
QString headerFolderTag(const EntryList &entries, qsizetype currentIndex, const QString &currentFile,
    const QString &folderTag);

// The bytes of a playlist file: the header "@ " + folderTag + "-" + name,
// then "# " + every folder entry, then "$ " + every playlist entry, each
// line ended by CR LF, in UTF-8. No line is written that would read back
// differently: a folder that playlistLineCanHold refuses is left out with
// every entry of its number, and so is an entry it refuses; a refused name
// in the header is written as no name ("@ 02-"). Lines longer than
// MaxPlaylistLineBytes are left out the same way.
QByteArray playlistFileBytes(
    const QString &folderTag, const QString &name, const QStringList &folders, const QStringList &entries);

} // namespace tunvaro
