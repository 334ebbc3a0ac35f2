#include "core/otherplaylists.h"

#include "core/otherplaylistsdetail.h"
#include "core/pltfile.h"

#include <QDir>
#include <QHash>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <limits>
#include <vector>

// Writing a playlist of another program back to the file it came from,
// keeping what the file held; or anew, with the titles its entries had.
namespace tunvaro {

using namespace playlistdetail;

namespace {

QByteArrayView slice(const QByteArray &bytes, KeptSpan span)
{
    return QByteArrayView(bytes).sliced(span.start, span.size);
}

QStringView slice(const QString &text, KeptSpan span)
{
    return QStringView(text).sliced(span.start, span.size);
}

// For each track, the index of the kept entry it takes, or -1: the first
// entry with its path not taken by a track before it.
std::vector<qsizetype> matchKept(const KeptPlaylist &kept, const std::vector<Written> &tracks)
{
    // The entries of each path chained in file order.
    QHash<QString, qsizetype> first;
    std::vector<qsizetype> nextSame(kept.paths.size(), -1);
    for (qsizetype i = kept.paths.size() - 1; i >= 0; --i) {
        const auto found = first.find(kept.paths.at(i));
        if (found == first.end()) {
            first.insert(kept.paths.at(i), i);
        } else {
            nextSame[i] = *found;
            *found = i;
        }
    }
    std::vector<qsizetype> origin;
    origin.reserve(tracks.size());
    for (const Written &track : tracks) {
        const auto found = first.find(track.path);
        if (found == first.end() || *found < 0) {
            origin.push_back(-1);
            continue;
        }
        origin.push_back(*found);
        *found = nextSame[*found];
    }
    return origin;
}

// The title (as other players show it, "artist - title" or the title) and
// length a kept entry gave, for writing it in another type.
struct KeptLabel {
    QString title;
    QString artist;
    int seconds = -1;
};

KeptLabel labelOf(const KeptPlaylist &kept, const KeptEntry &entry)
{
    KeptLabel label;
    switch (kept.type) {
    case PlaylistType::M3u:
    case PlaylistType::M3u8: {
        // The last "#EXTINF:<seconds>[ attributes],<title>" of its lead.
        QByteArrayView extinf;
        forEachLine(slice(kept.bytes, entry.lead), [&](const Line &line) {
            if (line.text.trimmed().startsWith("#EXTINF:"))
                extinf = line.text.trimmed().sliced(8);
            return true;
        });
        const qsizetype comma = extinf.indexOf(',');
        if (comma < 0)
            break;
        QByteArrayView number = extinf.first(comma);
        const qsizetype blank = number.indexOf(' ');
        if (blank >= 0)
            number = number.first(blank);
        bool ok = false;
        const int seconds = number.toByteArray().toInt(&ok);
        label.seconds = ok && seconds > 0 ? seconds : -1;
        label.title = kept.type == PlaylistType::M3u ? playlistLineText(extinf.sliced(comma + 1))
                                                     : QString::fromUtf8(extinf.sliced(comma + 1));
        break;
    }
    case PlaylistType::Pls: {
        const KeptKeys keys = kept.keysOf(entry);
        if (keys.hasTitle)
            label.title = QString::fromUtf8(slice(kept.bytes, keys.title));
        if (keys.hasLength) {
            bool ok = false;
            const int seconds = slice(kept.bytes, keys.length).trimmed().toByteArray().toInt(&ok);
            label.seconds = ok && seconds > 0 ? seconds : -1;
        }
        break;
    }
    case PlaylistType::Xspf: {
        // The track alone, its prefix undeclared: names taken as written.
        QXmlStreamReader xml(slice(kept.text, entry.text).toString());
        xml.setNamespaceProcessing(false);
        int depth = 0;
        while (!xml.atEnd()) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            if (token == QXmlStreamReader::EndElement)
                --depth;
            if (token != QXmlStreamReader::StartElement)
                continue;
            ++depth;
            if (depth != 2)
                continue;
            QStringView name = xml.qualifiedName();
            name = name.sliced(name.indexOf(QLatin1Char(':')) + 1);
            const bool wanted = name == QLatin1String("title") || name == QLatin1String("creator")
                || name == QLatin1String("duration");
            if (!wanted)
                continue;
            const QString value = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
            --depth;
            if (name == QLatin1String("title"))
                label.title = value;
            else if (name == QLatin1String("creator"))
                label.artist = value;
            else if (const qint64 ms = value.toLongLong(); ms > 0)
                label.seconds = int(std::min<qint64>((ms + 500) / 1000, std::numeric_limits<int>::max()));
        }
        break;
    }
    case PlaylistType::Plt:
    case PlaylistType::Cue: break;
    }
    return label;
}

// How a new entry's path is written in a playlist in folder: relative when
// it lies under the folder and reads back as the same path, else whole.
QString entryText(const QString &path, const QString &folder, EntryText kind)
{
    const QString dir = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    if (path.startsWith(dir) && path.size() > dir.size()) {
        const QString relative = path.mid(dir.size());
        const QString text = kind == EntryText::UriReference ? uriPathText(relative, "/") : relative;
        // An M3U line opening with "#" is a comment.
        if (!text.startsWith(QLatin1Char('#')) && resolveEntry(text, kind, folder) == path)
            return text;
    }
    return kind == EntryText::UriReference ? fileUrlOf(path) : path;
}

// Appends a line end when what stands so far ends in the middle of a line.
void endLine(QByteArray &out, const QByteArray &lineEnd)
{
    // A byte order mark alone is no line of its own.
    if (out.isEmpty() || out == "\xEF\xBB\xBF" || out.endsWith('\n') || out.endsWith('\r'))
        return;
    out += lineEnd;
}

QByteArray m3uBack(
    const KeptPlaylist &kept, const std::vector<Written> &tracks, const std::vector<qsizetype> &origin)
{
    QByteArray out = slice(kept.bytes, kept.head).toByteArray();
    QByteArrayView head = slice(kept.bytes, kept.head);
    if (head.startsWith("\xEF\xBB\xBF"))
        head = head.sliced(3);
    const bool extended = head.trimmed().startsWith("#EXTM3U");
    for (size_t i = 0; i < tracks.size(); ++i) {
        endLine(out, kept.lineEnd);
        if (origin[i] >= 0) {
            const KeptEntry &entry = kept.entries.at(origin[i]);
            out += slice(kept.bytes, entry.lead);
            out += slice(kept.bytes, entry.text);
            continue;
        }
        const Written &track = tracks[i];
        if (extended)
            out += extinfLine(track, kept.lineEnd);
        out += entryText(track.path, kept.folder, EntryText::Path).toUtf8() + kept.lineEnd;
    }
    if (kept.tail.size > 0) {
        endLine(out, kept.lineEnd);
        out += slice(kept.bytes, kept.tail);
    }
    // An entry whose line opens with the bytes of a byte order mark, moved
    // to the top of a file without one, would lose them to the reader: a
    // mark of the file's own goes before it.
    if (kept.head.size == 0 && out.startsWith("\xEF\xBB\xBF"))
        out.prepend("\xEF\xBB\xBF");
    return out;
}

QByteArray plsBack(
    const KeptPlaylist &kept, const std::vector<Written> &tracks, const std::vector<qsizetype> &origin)
{
    // The head and the tail as they stand, the count of entries put right.
    const auto part = [&](KeptSpan span) {
        QByteArray bytes = slice(kept.bytes, span).toByteArray();
        const KeptSpan count = kept.numberOfEntries;
        if (kept.hasNumberOfEntries && count.start >= span.start && count.start <= span.start + span.size) {
            bytes.replace(count.start - span.start, count.size, QByteArray::number(qsizetype(tracks.size())));
        }
        return bytes;
    };
    QByteArray out = part(kept.head);
    const QByteArray &end = kept.lineEnd;
    for (size_t i = 0; i < tracks.size(); ++i) {
        endLine(out, end);
        const QByteArray number = QByteArray::number(qsizetype(i + 1));
        if (origin[i] >= 0) {
            const KeptEntry &entry = kept.entries.at(origin[i]);
            const KeptKeys keys = kept.keysOf(entry);
            out += slice(kept.bytes, entry.lead);
            out += "File" + number + '=' + slice(kept.bytes, entry.text).toByteArray() + end;
            if (keys.hasTitle)
                out += "Title" + number + '=' + slice(kept.bytes, keys.title).toByteArray() + end;
            if (keys.hasLength)
                out += "Length" + number + '=' + slice(kept.bytes, keys.length).toByteArray() + end;
            continue;
        }
        out += plsKeys(number, entryText(tracks[i].path, kept.folder, EntryText::Path), tracks[i], end);
    }
    if (kept.tail.size > 0) {
        endLine(out, end);
        out += part(kept.tail);
    }
    return out;
}

QString xspfTrack(const KeptPlaylist &kept, const Written &track)
{
    QString text;
    QXmlStreamWriter xml(&text);
    writeXspfTrack(xml, kept.prefix, entryText(track.path, kept.folder, EntryText::UriReference), track);
    return text;
}

QByteArray xspfBack(
    const KeptPlaylist &kept, const std::vector<Written> &tracks, const std::vector<qsizetype> &origin)
{
    QString out = slice(kept.text, kept.head).toString();
    // New tracks stand as the last kept one does.
    QStringView lead = u"\n";
    if (!kept.entries.isEmpty())
        lead = slice(kept.text, kept.entries.back().lead);
    for (size_t i = 0; i < tracks.size(); ++i) {
        if (origin[i] >= 0) {
            const KeptEntry &entry = kept.entries.at(origin[i]);
            out += slice(kept.text, entry.lead);
            out += slice(kept.text, entry.text);
        } else {
            out += lead;
            out += xspfTrack(kept, tracks[i]);
        }
    }
    out += slice(kept.text, kept.tail);
    return (kept.byteOrderMark ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + out.toUtf8();
}

bool sameFolder(const QString &a, const QString &b)
{
    const auto clean = [](const QString &folder) { return QDir::cleanPath(folder); };
    return clean(a) == clean(b);
}

} // namespace

bool canWriteBack(const KeptPlaylist &kept, PlaylistType type, const QString &folder)
{
    return kept.whole && kept.type == type && type != PlaylistType::Plt && sameFolder(kept.folder, folder);
}

QByteArray playlistBytesKeeping(
    PlaylistType type, const QString &folder, const QList<PlaylistTrack> &tracks, const KeptPlaylist &kept)
{
    std::vector<Written> written = writable(tracks);
    const std::vector<qsizetype> origin = matchKept(kept, written);
    if (canWriteBack(kept, type, folder)) {
        switch (type) {
        case PlaylistType::M3u:
        case PlaylistType::M3u8: return m3uBack(kept, written, origin);
        case PlaylistType::Pls: return plsBack(kept, written, origin);
        case PlaylistType::Xspf: return xspfBack(kept, written, origin);
        case PlaylistType::Plt:
        case PlaylistType::Cue: break;
        }
        return {};
    }
    // Written anew: the titles and lengths the entries had go along.
    QList<PlaylistTrack> labelled;
    labelled.reserve(qsizetype(written.size()));
    for (size_t i = 0; i < written.size(); ++i) {
        PlaylistTrack track { written[i].path, written[i].title, written[i].artist, written[i].seconds };
        if (origin[i] >= 0) {
            const KeptLabel label = labelOf(kept, kept.entries.at(origin[i]));
            if (!label.title.isEmpty()) {
                track.title = label.title;
                track.artist = label.artist;
            }
            if (track.seconds <= 0)
                track.seconds = label.seconds;
        }
        labelled.append(track);
    }
    return playlistBytes(type, labelled);
}

} // namespace tunvaro
