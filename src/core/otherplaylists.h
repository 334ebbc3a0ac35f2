#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <limits>

// Playlists other programs write and read: M3U (".m3u", ".m3u8"), PLS and
// XSPF, beside our own ".plt" (pltfile.h), and cue sheets (".cue"), which are
// only read (otherplayliststracks.h). From these we take the
// local files they name, as absolute paths, and keep where each entry
// stands, so that a playlist written back to its file keeps what it held. A
// new file is written with absolute paths, each line ended by LF alone (as
// these programs write them), in UTF-8.
namespace tunvaro {

enum class PlaylistType { Plt, M3u, M3u8, Pls, Xspf, Cue };

// The type a playlist's file name gives by its extension, letter case
// ignored: ".m3u", ".m3u8", ".pls", ".xspf"; Plt for every other name
// (".plt" and no extension among them).
PlaylistType playlistTypeOf(const QString &path);

// A part of a playlist's bytes (or, for XSPF, of its text). Kept for every
// entry of playlists of a million entries, so in 32 bits: a file whose text
// goes past MaxKeptBytes is not kept (readPlaylistFiles).
struct KeptSpan {
    quint32 start = 0;
    quint32 size = 0;
};
inline constexpr qsizetype MaxKeptBytes = std::numeric_limits<quint32>::max();

// What one entry of another program's playlist held around the file it
// names, where it stands in KeptPlaylist::bytes.
struct KeptEntry {
    // M3U: the lines since the entry before ("#EXTINF:...", options,
    // comments), line ends included. PLS: the blank lines just before its
    // FileN key. XSPF: the text between the track before (or the opening
    // <trackList>) and this <track>.
    KeptSpan lead;
    // M3U: the entry's line with its line end. PLS: the value of its FileN
    // key. XSPF: the whole <track> element.
    KeptSpan text;
    // PLS: where its TitleN and LengthN keys stand in KeptPlaylist::keys;
    // -1 when it has neither.
    qint32 keys = -1;
};

// PLS: the values of an entry's TitleN and LengthN keys, when it has them.
struct KeptKeys {
    KeptSpan title;
    KeptSpan length;
    bool hasTitle = false;
    bool hasLength = false;
};

// What an open keeps of another program's playlist, so that writing the
// playlist back to that file keeps what it held: the entries' own texts
// (relative paths stay relative), their titles and the lines we pass over.
struct KeptPlaylist {
    PlaylistType type = PlaylistType::Plt;
    QString folder; // where the file stands, as given to the reader
    // M3U and PLS: the file's bytes, which the spans point into.
    QByteArray bytes;
    // XSPF: the file's text, which the spans point into (UTF-16 units).
    QString text;
    // The file's first line end, for the lines written anew.
    QByteArray lineEnd = "\n";
    // What comes before the first entry and after the last one. PLS: the
    // lines before the first and after the last FileN, TitleN or LengthN
    // key; XSPF: up to the end of <trackList ...>, and from the last track on.
    KeptSpan head;
    KeptSpan tail;
    // PLS: the value of "NumberOfEntries=", rewritten with the new count.
    KeptSpan numberOfEntries;
    bool hasNumberOfEntries = false;
    // XSPF: the text opened with a UTF-8 byte order mark.
    bool byteOrderMark = false;
    // XSPF: the namespace prefix of the <track> elements ("" for none).
    QString prefix;
    // One per entry taken, in the order of PlaylistFiles::paths.
    QList<KeptEntry> entries;
    // PLS: the title and length keys of the entries that have them.
    QList<KeptKeys> keys;
    // The keys of entry; none when it has none.
    KeptKeys keysOf(const KeptEntry &entry) const
    {
        return entry.keys < 0 ? KeptKeys {} : keys.at(entry.keys);
    }
    QStringList paths;
    // Writing back can keep everything the file held: nothing was left out,
    // and nothing stands where it could not be kept in place (PLS keys
    // between the entries that are no entry's, an XSPF in another encoding
    // than UTF-8).
    bool whole = false;
};

// What a playlist of another program gives us.
struct PlaylistFiles {
    // The local files it names, in playlist order, absolute and cleaned
    // ("/m/./a/../b.mp3" -> "/m/b.mp3"); whether they exist is not looked at.
    // A cue track's location keeps its track number as written
    // ("/m/Album.cue?3", also of "file:///m/Album.cue?3"; trackLocationOf).
    QStringList paths;
    // Entries not taken: stream addresses and other URLs than file:// on
    // this machine, Windows drive paths ("C:\..."), names playlistLineCanHold
    // refuses or whose bytes are not valid UTF-8, lines longer than
    // MaxPlaylistLineBytes, names and paths no file here can have
    // (pathFitsHere); in XSPF a track with a location that is not taken.
    qsizetype leftOut = 0;
    // Entries past MaxPlaylistEntries, not taken.
    qsizetype pastLimit = 0;
    // Empty when the whole file was read. Otherwise why the rest was not (an
    // XSPF file that is not well-formed XML, with its line; a .plt file
    // given to this reader; the reading was stopped); paths and leftOut
    // then hold what came before. An XSPF with a DTD is refused whole: no
    // paths, and this says why.
    QString error;
    // What writing it back needs.
    KeptPlaylist kept;
};

// Reads the bytes of a playlist of type M3u, M3u8, Pls or Xspf that stands
// in folder (absolute; relative entries are taken from there). Bytes are
// read as UTF-8, except that each line of an M3u that is not valid UTF-8 is
// read as Windows-1252 (as playlistLineText does); XSPF follows its own XML
// declaration. A UTF-8 byte order mark is dropped; CR LF, LF and CR alone
// all end a line.
//   M3U: every line that is not blank and does not open with "#" (so
//        "#EXTM3U", "#EXTINF:..." and comments are skipped) names a file:
//        a path, absolute or relative, or a file:// URL.
//   PLS: every "FileN=" key (letter case ignored, N any digits), ordered by
//        N, gaps allowed; the value taken as an M3U line is. Other keys and
//        section lines are ignored.
//   XSPF: the first <location> of each <track> in <trackList> under
//        <playlist> that names a local file, matched on the elements' local
//        names (any namespace prefix); a URI, relative ones taken from
//        folder. A DTD refuses the file (its entities could grow it without
//        end).
//   Cue sheets are not read here (sheetPlaylistAt): a Cue type gives an
//   error.
// Blanks around a path belong to it (a name may end with one). No more than
// MaxPlaylistEntries entries are taken. The work is one pass over the bytes;
// the entries are kept with where their texts stand (KeptPlaylist), the
// bytes themselves shared, not copied. keepGoing, when given, is asked
// between entries; false stops the reading with an error.
PlaylistFiles readPlaylistFiles(PlaylistType type, const QByteArray &bytes, const QString &folder,
    const std::function<bool()> &keepGoing = {});

// One entry of a playlist to write.
struct PlaylistTrack {
    QString path; // absolute
    QString title; // empty: the file's name without its extension is written
    QString artist; // may be empty
    int seconds = -1; // length; -1 or 0 when unknown
};

// The bytes of a playlist of type M3u or M3u8 (the same UTF-8 text), Pls or
// Xspf; empty for Plt, which playlistFileBytes writes, and for Cue, which is
// never written. Lines end with LF.
//   M3U:  "#EXTM3U", then per track "#EXTINF:<seconds>,<artist> - <title>"
//         (just the title without an artist; -1 seconds when unknown) and
//         its path.
//   PLS:  "[playlist]", then per track FileN, TitleN (as M3U's title) and
//         LengthN (-1 when unknown), N from 1; "NumberOfEntries=<count>",
//         "Version=2".
//   XSPF: <playlist version="1" xmlns="http://xspf.org/ns/0/"> with a
//         <trackList> of <track>s: <location> (a fully encoded file:// URL;
//         a cue track's "?" and number follow it unescaped,
//         "file:///m/Album.cue?3"),
//         <title>, <creator> (when there is an artist), <duration> in
//         milliseconds (when known).
// Paths are written cleaned (as readPlaylistFiles gives them back). A track
// whose path is not absolute, is refused by playlistLineCanHold or
// pathFitsHere, or is longer than MaxPlaylistLineBytes - 32 bytes is left
// out, so that every
// path written reads back as the same text. In titles and artists,
// characters no line or XML text can hold (control characters, lone
// surrogates, U+FFFE, U+FFFF) are written as spaces.
QByteArray playlistBytes(PlaylistType type, const QList<PlaylistTrack> &tracks);

// Whether writing tracks as type to a file in folder can keep what kept
// holds: the same type and folder, and kept is whole.
bool canWriteBack(const KeptPlaylist &kept, PlaylistType type, const QString &folder);

// The bytes of tracks as a playlist of type standing in folder (absolute,
// as given to the reader), keeping what kept holds. Each track is matched to
// the first entry of kept with its path not matched yet, so a moved entry
// takes its own lines along. When canWriteBack: the head, the tail and the
// lines we passed over stay in place, matched entries keep their text, lead
// lines and titles (a file left unchanged is written byte for byte as it
// was; a PLS gets its keys numbered anew, each entry's FileN first, and
// keeps the blank lines before a FileN key), and a new entry is written with
// a path relative to folder when it lies under it, and its title line as
// the file's others are. Otherwise as playlistBytes writes them, with the
// titles matched entries had.
QByteArray playlistBytesKeeping(
    PlaylistType type, const QString &folder, const QList<PlaylistTrack> &tracks, const KeptPlaylist &kept);

} // namespace tunvaro
