#include "core/otherplaylists.h"

#include "core/otherplaylistsdetail.h"
#include "core/otherplayliststracks.h"
#include "core/pathbounds.h"
#include "core/pltfile.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QXmlStreamWriter>

#include <vector>

// Writing a playlist of another program anew, with absolute paths.
namespace tunvaro {

namespace playlistdetail {

const QString XspfNamespace = QStringLiteral("http://xspf.org/ns/0/");

// Room for the longest key in front of a path ("File4294967295=").
constexpr qsizetype LongestPathBytes = MaxPlaylistLineBytes - 32;

// text on one line of a playlist or in XML: what neither can hold becomes a
// space.
QString lineText(const QString &text)
{
    QString line = text;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char16_t c = line[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < line.size()
            && QChar::isLowSurrogate(line[i + 1].unicode())) {
            ++i;
            continue;
        }
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || QChar::isSurrogate(c) || c == 0xFFFE || c == 0xFFFF)
            line[i] = QLatin1Char(' ');
    }
    return line;
}

// The tracks as written, those whose paths would not read back left out.
std::vector<Written> writable(const QList<PlaylistTrack> &tracks)
{
    std::vector<Written> kept;
    kept.reserve(tracks.size());
    for (const PlaylistTrack &track : tracks) {
        if (!track.path.startsWith(QLatin1Char('/')) || !playlistLineCanHold(track.path))
            continue;
        const QString path = QDir::cleanPath(track.path);
        if (path.toUtf8().size() > LongestPathBytes || !pathFitsHere(path))
            continue;
        Written out;
        out.path = path;
        out.title = lineText(track.title.isEmpty() ? QFileInfo(path).completeBaseName() : track.title);
        out.artist = lineText(track.artist);
        out.label = out.artist.isEmpty() ? out.title : out.artist + QStringLiteral(" - ") + out.title;
        out.seconds = track.seconds > 0 ? track.seconds : -1;
        kept.push_back(std::move(out));
    }
    return kept;
}

QString uriPathText(const QString &path, const QByteArray &kept)
{
    // A cue track's "?" and number stay as they are: they are the query
    // that names the track.
    if (const std::optional<TrackLocation> track = trackLocationOf(path))
        return uriPathText(track->path, kept) + path.sliced(track->path.size());
    return QString::fromLatin1(QUrl::toPercentEncoding(path, kept));
}

QString fileUrlOf(const QString &path)
{
    // Not QUrl::fromLocalFile: it spells a noncharacter past U+FFFF
    // (U+10FFFF) as a lone surrogate's bytes, which name no file. The
    // characters kept as they are are those QUrl keeps, so a path without
    // such a character is written as it always was.
    return QStringLiteral("file://") + uriPathText(path, "/!$&'()*+,;=:@[]");
}

QByteArray extinfLine(const Written &track, const QByteArray &lineEnd)
{
    return "#EXTINF:" + QByteArray::number(track.seconds) + ',' + track.label.toUtf8() + lineEnd;
}

QByteArray plsKeys(
    const QByteArray &number, const QString &fileText, const Written &track, const QByteArray &lineEnd)
{
    return "File" + number + '=' + fileText.toUtf8() + lineEnd + "Title" + number + '=' + track.label.toUtf8()
        + lineEnd + "Length" + number + '=' + QByteArray::number(track.seconds) + lineEnd;
}

void writeXspfTrack(
    QXmlStreamWriter &xml, const QString &prefix, const QString &location, const Written &track)
{
    const auto name = [&prefix](const char *local) {
        const QString plain = QString::fromLatin1(local);
        return prefix.isEmpty() ? plain : prefix + QLatin1Char(':') + plain;
    };
    xml.writeStartElement(name("track"));
    xml.writeTextElement(name("location"), location);
    xml.writeTextElement(name("title"), track.title);
    if (!track.artist.isEmpty())
        xml.writeTextElement(name("creator"), track.artist);
    if (track.seconds > 0)
        xml.writeTextElement(name("duration"), QString::number(qint64(track.seconds) * 1000));
    xml.writeEndElement();
}

QByteArray m3uBytes(const std::vector<Written> &tracks)
{
    const QByteArray lineEnd("\n");
    QByteArray bytes("#EXTM3U\n");
    for (const Written &track : tracks) {
        bytes += extinfLine(track, lineEnd);
        bytes += track.path.toUtf8() + lineEnd;
    }
    return bytes;
}

QByteArray plsBytes(const std::vector<Written> &tracks)
{
    QByteArray bytes("[playlist]\n");
    qsizetype n = 0;
    for (const Written &track : tracks)
        bytes += plsKeys(QByteArray::number(++n), track.path, track, "\n");
    bytes += "NumberOfEntries=" + QByteArray::number(n) + "\nVersion=2\n";
    return bytes;
}

QByteArray xspfBytes(const std::vector<Written> &tracks)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeDefaultNamespace(XspfNamespace);
    xml.writeStartElement(XspfNamespace, QStringLiteral("playlist"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
    xml.writeStartElement(XspfNamespace, QStringLiteral("trackList"));
    // The tracks in the default namespace declared above: no prefix.
    for (const Written &track : tracks)
        writeXspfTrack(xml, QString(), fileUrlOf(track.path), track);
    xml.writeEndDocument(); // closes trackList and playlist
    return bytes;
}

} // namespace playlistdetail

using namespace playlistdetail;

QByteArray playlistBytes(PlaylistType type, const QList<PlaylistTrack> &tracks)
{
    switch (type) {
    case PlaylistType::Plt:
    case PlaylistType::Cue: return {};
    case PlaylistType::M3u:
    case PlaylistType::M3u8: return m3uBytes(writable(tracks));
    case PlaylistType::Pls: return plsBytes(writable(tracks));
    case PlaylistType::Xspf: return xspfBytes(writable(tracks));
    }
    return {};
}

} // namespace tunvaro
