#pragma once

#include "core/otherplaylists.h"
#include "core/pathbounds.h"

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <vector>

class QXmlStreamWriter;

// What reading and writing the playlists of other programs share between
// otherplaylists.cpp (the paths of entries, the M3U and PLS readers),
// otherplaylistsxspf.cpp (the XSPF reader), otherplaylistswrite.cpp (writing
// anew) and otherplaylistswriteback.cpp (writing back what a file held). Not
// for any other file.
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

// The span from start up to end (not included).
KeptSpan spanOf(qsizetype start, qsizetype end);

// Gathers what a reader finds: the paths, the entries kept with them, what
// was left out, and whether to go on.
class Collector {
public:
    Collector(PlaylistFiles &files, const QString &folder, const std::function<bool()> &keepGoing)
        : m_files(files)
        , m_folder(folder)
        , m_keepGoing(keepGoing)
    {
    }

    // The path text names, or empty when it is left out.
    QString resolve(const QString &text, EntryText kind) const { return resolveEntry(text, kind, m_folder); }

    // Whether another entry may still be taken; past the limit each one is
    // counted instead.
    bool hasRoom()
    {
        if (m_files.paths.size() < MaxPlaylistEntries)
            return true;
        ++m_files.pastLimit;
        m_files.kept.whole = false;
        return false;
    }

    // Takes text as an entry kept as entry; false when it is left out.
    bool take(const QString &text, EntryText kind, const KeptEntry &entry)
    {
        const QString path = resolve(text, kind);
        if (path.isEmpty()) {
            leaveOut();
            return false;
        }
        add(path, entry);
        return true;
    }

    void add(const QString &path, const KeptEntry &entry)
    {
        m_files.paths.append(path);
        m_files.kept.entries.append(entry);
    }
    void leaveOut()
    {
        ++m_files.leftOut;
        m_files.kept.whole = false;
    }

    // Asked between entries: false once the reading is to stop, which is
    // then noted as the error.
    bool goOn()
    {
        if (!m_keepGoing || (++m_asked % 256 != 0) || m_keepGoing())
            return true;
        m_files.error = QStringLiteral("the reading was stopped");
        m_files.kept.whole = false;
        return false;
    }

private:
    PlaylistFiles &m_files;
    const QString &m_folder;
    const std::function<bool()> &m_keepGoing;
    quint32 m_asked = 0;
};

// Reads an XSPF from text (UTF-16, so that the offsets of the tokens are
// offsets into it) or, when text is null, from bytes in the encoding its
// declaration names (nothing is then kept). Each token starts where the
// token before it ended. A DTD sets refused. Returns why the text was not
// read to its end (a DTD, XML that is not well-formed); a stop is noted by
// out.
QString readXspf(
    const QString &text, QByteArrayView bytes, Collector &out, KeptPlaylist &kept, bool *refused);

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

// path as a URI's path, its UTF-8 bytes escaped but for the characters
// kept; a cue track's "?" and number stay as they are.
QString uriPathText(const QString &path, const QByteArray &kept);

// The file:// URL of an absolute path, its UTF-8 bytes escaped where a URL's
// path cannot hold them ("/m/a b.mp3" -> "file:///m/a%20b.mp3").
QString fileUrlOf(const QString &path);

// The M3U title line of track, "#EXTINF:<seconds>,<label>", with lineEnd.
QByteArray extinfLine(const Written &track, const QByteArray &lineEnd);

// The PLS keys of track as entry number: FileN (with fileText), TitleN and
// LengthN, each line with lineEnd.
QByteArray plsKeys(
    const QByteArray &number, const QString &fileText, const Written &track, const QByteArray &lineEnd);

// Writes track as an XSPF <track> with location, its elements named with
// prefix ("" for none, as in a file we write anew): <location>, <title>,
// <creator> when there is an artist, <duration> in milliseconds when known.
void writeXspfTrack(
    QXmlStreamWriter &xml, const QString &prefix, const QString &location, const Written &track);

} // namespace tunvaro::playlistdetail
