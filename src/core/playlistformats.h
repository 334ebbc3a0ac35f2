#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

// Playlists other programs write and read: M3U (".m3u", ".m3u8"), PLS and
// XSPF, beside our own ".plt" (playlistformat.h). From these we take only
// the local files they name, as absolute paths; we write them with absolute
// paths, each line ended by LF alone (as these programs write them), in
// UTF-8.
namespace tunvaro {

enum class PlaylistType { Plt, M3u, M3u8, Pls, Xspf };

// The type a playlist's file name gives by its extension, letter case
// ignored: ".m3u", ".m3u8", ".pls", ".xspf"; Plt for every other name
// (".plt" and no extension among them).
PlaylistType playlistTypeOf(const QString &path);

// What a playlist of another program gives us.
struct PlaylistFiles {
    // The local files it names, in playlist order, absolute and cleaned
    // ("/m/./a/../b.mp3" -> "/m/b.mp3"); whether they exist is not looked at.
    QStringList paths;
    // Entries not taken: stream addresses and other URLs than file:// on
    // this machine, Windows drive paths ("C:\..."), names playlistLineCanHold
    // refuses or whose bytes are not valid UTF-8, lines longer than
    // MaxPlaylistLineBytes; in XSPF a track without a usable location.
    qsizetype leftOut = 0;
    // Empty when the whole file was read. Otherwise why the rest was not (an
    // XSPF file that is not well-formed XML, with its line; a .plt file
    // given to this reader); paths and leftOut then hold what came before.
    QString error;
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
//        folder.
// Blanks around a path belong to it (a name may end with one). The work is
// one pass over the bytes, and nothing is kept but the entries.
PlaylistFiles readPlaylistFiles(PlaylistType type, QByteArrayView bytes, const QString &folder);

// One entry of a playlist to write.
struct PlaylistTrack {
    QString path; // absolute
    QString title; // empty: the file's name without its extension is written
    QString artist; // may be empty
    int seconds = -1; // length; -1 or 0 when unknown
};

// The bytes of a playlist of type M3u or M3u8 (the same UTF-8 text), Pls or
// Xspf; empty for Plt, which playlistFileBytes writes. Lines end with LF.
//   M3U:  "#EXTM3U", then per track "#EXTINF:<seconds>,<artist> - <title>"
//         (just the title without an artist; -1 seconds when unknown) and
//         its path.
//   PLS:  "[playlist]", then per track FileN, TitleN (as M3U's title) and
//         LengthN (-1 when unknown), N from 1; "NumberOfEntries=<count>",
//         "Version=2".
//   XSPF: <playlist version="1" xmlns="http://xspf.org/ns/0/"> with a
//         <trackList> of <track>s: <location> (a fully encoded file:// URL),
//         <title>, <creator> (when there is an artist), <duration> in
//         milliseconds (when known).
// Paths are written cleaned (as readPlaylistFiles gives them back). A track
// whose path is not absolute, is refused by playlistLineCanHold or is
// longer than MaxPlaylistLineBytes - 32 bytes is left out, so that every
// path written reads back as the same text. In titles and artists,
// characters no line or XML text can hold (control characters, lone
// surrogates, U+FFFE, U+FFFF) are written as spaces.
QByteArray playlistBytes(PlaylistType type, const QList<PlaylistTrack> &tracks);

} // namespace tunvaro
