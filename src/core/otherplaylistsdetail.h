#pragma once

#include "core/otherplaylists.h"

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <vector>

// What reading and writing the playlists of other programs share between
// otherplaylists.cpp (reading, writing anew) and otherplaylistswriteback.cpp
// (writing back what a file held). Not for any other file.
namespace tunvaro::playlistdetail {

// One line of a playlist's bytes: its text without its line end, where the
// text starts and where the next line starts.
struct Line {
    QByteArrayView text;
    qsizetype start = 0;
    qsizetype next = 0;
};

// Calls take for every line of bytes (ended by CR LF, LF or a lone CR; a
// UTF-8 byte order mark at the start is no line's), until take answers
// false.
void forEachLine(QByteArrayView bytes, const std::function<bool(const Line &)> &take);

// How an entry's text is read.
enum class EntryText {
    Path, // M3U and PLS: a path as it stands, or a URL
    UriReference, // XSPF: a URI, relative ones against the playlist's folder
};

// The absolute, cleaned path an entry names, or empty when it is left out.
QString resolveEntry(const QString &text, EntryText kind, const QString &folder);

// A track as it is written.
struct Written {
    QString path; // cleaned
    QString title; // the title, or the file's name
    QString artist; // may be empty
    QString label; // "artist - title", or the title alone
    int seconds; // -1 when unknown
};

// The tracks as written, those whose paths would not read back left out.
std::vector<Written> writable(const QList<PlaylistTrack> &tracks);

} // namespace tunvaro::playlistdetail
