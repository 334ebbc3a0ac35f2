#include "core/playlistformats.h"

#include "core/playlistformat.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <functional>
#include <vector>

namespace tunvaro {

namespace {

const QString XspfNamespace = QStringLiteral("http://xspf.org/ns/0/");

// Room for the longest key in front of a path ("File4294967295=").
constexpr qsizetype LongestPathBytes = MaxPlaylistLineBytes - 32;

// Calls take for every line of bytes, without its line end (CR LF, LF or a
// lone CR) and without a UTF-8 byte order mark at the start.
void forEachLine(QByteArrayView bytes, const std::function<void(QByteArrayView)> &take)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    qsizetype start = 0;
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char c = bytes[i];
        if (c != '\n' && c != '\r')
            continue;
        take(bytes.sliced(start, i - start));
        if (c == '\r' && i + 1 < size && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        take(bytes.sliced(start));
}

bool isAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isBlank(QByteArrayView line)
{
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// The scheme's length when text opens with "scheme:" (RFC 3986 letters),
// else 0.
qsizetype schemeLength(QStringView text)
{
    if (text.isEmpty() || !isAsciiLetter(text[0].unicode()))
        return 0;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u':')
            return i;
        if (!isAsciiLetter(c) && !(c >= u'0' && c <= u'9') && c != u'+' && c != u'-' && c != u'.')
            return 0;
    }
    return 0;
}

// How an entry's text is read.
enum class EntryText {
    Path, // M3U and PLS: a path as it stands, or a URL
    UriReference, // XSPF: a URI, relative ones against the playlist's folder
};

// The local file a file:// URL names; empty for anything else, a file on
// another host and a path whose bytes are not UTF-8.
QString localFileOf(QUrl url)
{
    if (!url.isValid() || url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0)
        return {};
    if (!url.host().isEmpty() && url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
        return {};
    // Decoded here rather than by toLocalFile: QUrl keeps an escape that is
    // not UTF-8 ("%E9") as it stands, and turns noncharacters ("%EF%BF%BE",
    // U+FFFE) into replacement characters, so the path would name another
    // file. A path that is not UTF-8 names no file we could name again.
    const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (!bytes.isValidUtf8() || !bytes.startsWith('/'))
        return {};
    return QString::fromUtf8(bytes);
}

// The absolute, cleaned path an entry names, or empty when it is left out.
QString resolveEntry(const QString &text, EntryText kind, const QString &folder)
{
    if (text.isEmpty() || !playlistLineCanHold(text))
        return {};
    const qsizetype scheme = schemeLength(text);
    if (scheme == 1)
        return {}; // a Windows drive ("C:\Music\a.mp3")
    // In a path, "Artist: Title.mp3" is a file name, not a URL.
    const bool isUrl = scheme > 1
        && (kind == EntryText::UriReference || scheme + 1 == text.size()
            || text.at(scheme + 1) != QLatin1Char(' '));
    QString path;
    if (isUrl) {
        path = localFileOf(QUrl(text, QUrl::TolerantMode));
    } else if (kind == EntryText::UriReference) {
        const QUrl base
            = QUrl::fromLocalFile(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
        path = localFileOf(base.resolved(QUrl(text, QUrl::TolerantMode)));
    } else {
        // Not QDir: it would take ":name" for one of Qt's resources.
        path = text.startsWith(QLatin1Char('/')) ? text : folder + QLatin1Char('/') + text;
    }
    if (path.isEmpty())
        return {};
    path = QDir::cleanPath(path);
    // An escape may spell a line break ("%0A").
    return playlistLineCanHold(path) ? path : QString();
}

class Collector {
public:
    Collector(PlaylistFiles &files, const QString &folder)
        : m_files(files)
        , m_folder(folder)
    {
    }

    // The path text names, or empty when it is left out.
    QString resolve(const QString &text, EntryText kind) const { return resolveEntry(text, kind, m_folder); }

    void take(const QString &text, EntryText kind)
    {
        const QString path = resolve(text, kind);
        if (path.isEmpty())
            leaveOut();
        else
            add(path);
    }

    void add(const QString &path) { m_files.paths.append(path); }
    void leaveOut() { ++m_files.leftOut; }

private:
    PlaylistFiles &m_files;
    const QString &m_folder;
};

void readM3u(PlaylistType type, QByteArrayView bytes, Collector &out)
{
    forEachLine(bytes, [&](QByteArrayView line) {
        if (isBlank(line) || line.trimmed().startsWith('#'))
            return;
        if (line.size() > MaxPlaylistLineBytes)
            out.leaveOut();
        else if (type == PlaylistType::M3u)
            out.take(playlistLineText(line), EntryText::Path);
        else if (line.isValidUtf8())
            out.take(QString::fromUtf8(line), EntryText::Path);
        else
            out.leaveOut();
    });
}

// "FileN" of a PLS key, in any letter case; N is returned without its
// leading zeros ("0" for all zeros), or empty when key is another key.
QByteArrayView plsFileNumber(QByteArrayView key)
{
    if (key.size() < 5 || QByteArrayView(key.first(4)).compare("file", Qt::CaseInsensitive) != 0)
        return {};
    QByteArrayView number = key.sliced(4);
    if (!std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return {};
    while (number.size() > 1 && number.front() == '0')
        number = number.sliced(1);
    return number;
}

void readPls(QByteArrayView bytes, Collector &out)
{
    struct Entry {
        QByteArrayView number; // digits without leading zeros
        QByteArrayView value; // a view into bytes: nothing is copied
    };
    std::vector<Entry> entries;
    forEachLine(bytes, [&](QByteArrayView line) {
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            return;
        const QByteArrayView number = plsFileNumber(line.first(equals).trimmed());
        if (!number.isEmpty())
            entries.push_back({ number, line.sliced(equals + 1) });
    });
    // Numbers of any length compare as numbers: the shorter is less.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        return a.number.size() != b.number.size() ? a.number.size() < b.number.size()
                                                  : a.number.compare(b.number) < 0;
    });
    for (const Entry &entry : entries) {
        if (entry.value.size() > MaxPlaylistLineBytes || !entry.value.isValidUtf8())
            out.leaveOut();
        else
            out.take(QString::fromUtf8(entry.value), EntryText::Path);
    }
}

QString readXspf(QByteArrayView bytes, Collector &out)
{
    static const QString Chain[]
        = { QStringLiteral("playlist"), QStringLiteral("trackList"), QStringLiteral("track") };
    QXmlStreamReader xml(QByteArray::fromRawData(bytes.data(), bytes.size()));
    int depth = 0; // elements open
    int matched = 0; // how many of them, from the root, follow Chain
    bool trackTaken = false;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            if (matched == depth && depth < 3 && xml.name() == Chain[depth]) {
                ++matched;
                trackTaken = false;
            } else if (matched == 3 && depth == 3 && xml.name() == QLatin1String("location")) {
                const QString text = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
                if (!trackTaken) {
                    const QString path = out.resolve(text, EntryText::UriReference);
                    if (!path.isEmpty()) {
                        trackTaken = true;
                        out.add(path);
                    }
                }
                continue; // its end element has been read
            }
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            if (matched > depth) {
                if (matched == 3 && !trackTaken)
                    out.leaveOut();
                matched = depth;
            }
            break;
        default: break;
        }
    }
    if (!xml.hasError())
        return {};
    return QStringLiteral("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString());
}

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

struct Written {
    QString path; // cleaned
    QString title; // the title, or the file's name
    QString artist; // may be empty
    QString label; // "artist - title", or the title alone
    int seconds; // -1 when unknown
};

// The tracks as written, those whose paths would not read back left out.
std::vector<Written> writable(const QList<PlaylistTrack> &tracks)
{
    std::vector<Written> kept;
    kept.reserve(tracks.size());
    for (const PlaylistTrack &track : tracks) {
        if (!track.path.startsWith(QLatin1Char('/')) || !playlistLineCanHold(track.path))
            continue;
        const QString path = QDir::cleanPath(track.path);
        if (path.toUtf8().size() > LongestPathBytes)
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

QByteArray m3uBytes(const std::vector<Written> &tracks)
{
    QByteArray bytes("#EXTM3U\n");
    for (const Written &track : tracks) {
        bytes += "#EXTINF:" + QByteArray::number(track.seconds) + ',' + track.label.toUtf8() + '\n';
        bytes += track.path.toUtf8() + '\n';
    }
    return bytes;
}

QByteArray plsBytes(const std::vector<Written> &tracks)
{
    QByteArray bytes("[playlist]\n");
    qsizetype n = 0;
    for (const Written &track : tracks) {
        const QByteArray number = QByteArray::number(++n);
        bytes += "File" + number + '=' + track.path.toUtf8() + '\n';
        bytes += "Title" + number + '=' + track.label.toUtf8() + '\n';
        bytes += "Length" + number + '=' + QByteArray::number(track.seconds) + '\n';
    }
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
    for (const Written &track : tracks) {
        xml.writeStartElement(XspfNamespace, QStringLiteral("track"));
        xml.writeTextElement(XspfNamespace, QStringLiteral("location"),
            QString::fromLatin1(QUrl::fromLocalFile(track.path).toEncoded(QUrl::FullyEncoded)));
        xml.writeTextElement(XspfNamespace, QStringLiteral("title"), track.title);
        if (!track.artist.isEmpty())
            xml.writeTextElement(XspfNamespace, QStringLiteral("creator"), track.artist);
        if (track.seconds > 0)
            xml.writeTextElement(
                XspfNamespace, QStringLiteral("duration"), QString::number(qint64(track.seconds) * 1000));
        xml.writeEndElement();
    }
    xml.writeEndDocument(); // closes trackList and playlist
    return bytes;
}

} // namespace

PlaylistType playlistTypeOf(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("m3u"))
        return PlaylistType::M3u;
    if (suffix == QLatin1String("m3u8"))
        return PlaylistType::M3u8;
    if (suffix == QLatin1String("pls"))
        return PlaylistType::Pls;
    if (suffix == QLatin1String("xspf"))
        return PlaylistType::Xspf;
    return PlaylistType::Plt;
}

PlaylistFiles readPlaylistFiles(PlaylistType type, QByteArrayView bytes, const QString &folder)
{
    PlaylistFiles files;
    Collector out(files, folder);
    switch (type) {
    case PlaylistType::Plt: files.error = QStringLiteral("a .plt playlist is read with its folders"); break;
    case PlaylistType::M3u:
    case PlaylistType::M3u8: readM3u(type, bytes, out); break;
    case PlaylistType::Pls: readPls(bytes, out); break;
    case PlaylistType::Xspf: files.error = readXspf(bytes, out); break;
    }
    return files;
}

QByteArray playlistBytes(PlaylistType type, const QList<PlaylistTrack> &tracks)
{
    switch (type) {
    case PlaylistType::Plt: return {};
    case PlaylistType::M3u:
    case PlaylistType::M3u8: return m3uBytes(writable(tracks));
    case PlaylistType::Pls: return plsBytes(writable(tracks));
    case PlaylistType::Xspf: return xspfBytes(writable(tracks));
    }
    return {};
}

} // namespace tunvaro
