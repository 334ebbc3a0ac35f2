#include "core/otherplaylists.h"

#include "core/otherplaylistsdetail.h"
#include "core/otherplayliststracks.h"
#include "core/pathbounds.h"
#include "core/pltfile.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <vector>

// Reading the playlists of other programs: their type by extension, the
// paths their entries name, the line-based M3U and PLS readers, and
// readPlaylistFiles, which picks the reader.
namespace tunvaro {

// Shared with the XSPF reader (otherplaylistsxspf.cpp), the writing anew
// (otherplaylistswrite.cpp) and the writing back
// (otherplaylistswriteback.cpp) through otherplaylistsdetail.h; no other file
// uses them.
namespace playlistdetail {

// Calls take for every line of bytes (ended by CR LF, LF or a lone CR; a
// UTF-8 byte order mark at the start is no line's), until take answers
// false.
void forEachLine(QByteArrayView bytes, const std::function<bool(const Line &)> &take)
{
    qsizetype start = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    const qsizetype size = bytes.size();
    for (qsizetype i = start; i < size; ++i) {
        const char c = bytes[i];
        if (c != '\n' && c != '\r')
            continue;
        const QByteArrayView text = bytes.sliced(start, i - start);
        if (c == '\r' && i + 1 < size && bytes[i + 1] == '\n')
            ++i;
        if (!take({ text, start, i + 1 }))
            return;
        start = i + 1;
    }
    if (start < size)
        take({ bytes.sliced(start), start, size });
}

// The first line end of bytes, "\n" when there is none.
QByteArray firstLineEnd(QByteArrayView bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n')
            return QByteArray("\n");
        if (bytes[i] == '\r')
            return i + 1 < bytes.size() && bytes[i + 1] == '\n' ? QByteArray("\r\n") : QByteArray("\r");
    }
    return QByteArray("\n");
}

KeptSpan spanOf(qsizetype start, qsizetype end)
{
    // Both within the text kept, which readPlaylistFiles bounds by MaxKeptBytes.
    return { static_cast<quint32>(start), static_cast<quint32>(end - start) };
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
    const QString path = QString::fromUtf8(bytes);
    // A cue track's number follows its sheet's path as the query
    // ("file:///m/Album.cue?3"); any other query names nothing in a file.
    if (url.hasQuery()) {
        const QString track = path + QLatin1Char('?') + url.query(QUrl::FullyDecoded);
        if (trackLocationOf(track))
            return track;
    }
    return path;
}

// The absolute, cleaned path an entry names, or empty when it is left out.
QString resolveEntry(const QString &text, EntryText kind, const QString &folder)
{
    // Even fully escaped (three characters a byte) and with the longest
    // address in front, no longer text names a path that fits here; it is
    // never parsed.
    if (text.isEmpty() || text.size() > 3 * MaxPathBytes + 64 || !playlistLineCanHold(text))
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
    return playlistLineCanHold(path) && pathFitsHere(path) ? path : QString();
}

// Whether an M3U line opens with the tag of a track's own line.
bool isExtinf(QByteArrayView line)
{
    return line.trimmed().startsWith("#EXTINF");
}

void readM3u(PlaylistType type, QByteArrayView bytes, Collector &out, KeptPlaylist &kept)
{
    // The head reaches up to the first "#EXTINF" or entry line; each entry
    // keeps the lines since the entry before as its lead.
    qsizetype headEnd = -1;
    qsizetype leadStart = 0;
    forEachLine(bytes, [&](const Line &line) {
        if (isBlank(line.text) || line.text.trimmed().startsWith('#')) {
            if (headEnd < 0 && isExtinf(line.text))
                headEnd = leadStart = line.start;
            return true;
        }
        if (headEnd < 0) {
            headEnd = line.start;
            leadStart = line.start;
        }
        KeptEntry entry;
        entry.lead = spanOf(leadStart, line.start);
        entry.text = spanOf(line.start, line.next);
        leadStart = line.next;
        if (!out.hasRoom())
            return true;
        if (line.text.size() > MaxPlaylistLineBytes)
            out.leaveOut();
        else if (type == PlaylistType::M3u)
            out.take(playlistLineText(line.text), EntryText::Path, entry);
        else if (line.text.isValidUtf8())
            out.take(QString::fromUtf8(line.text), EntryText::Path, entry);
        else
            out.leaveOut();
        return out.goOn();
    });
    if (headEnd < 0)
        headEnd = leadStart = bytes.size();
    // A file of one entry line and nothing else.
    kept.head = spanOf(0, headEnd);
    kept.tail = spanOf(leadStart, bytes.size());
}

// The key of a PLS entry line: "File", "Title" or "Length" and its number
// (any letter case, digits without leading zeros, "0" for all zeros).
struct PlsKey {
    enum Kind { None, File, Title, Length } kind = None;
    QByteArrayView number;
};

PlsKey plsKey(QByteArrayView key)
{
    static const struct {
        const char *name;
        qsizetype size;
        PlsKey::Kind kind;
    } Names[]
        = { { "file", 4, PlsKey::File }, { "title", 5, PlsKey::Title }, { "length", 6, PlsKey::Length } };
    for (const auto &name : Names) {
        if (key.size() <= name.size
            || QByteArrayView(key.first(name.size)).compare(name.name, Qt::CaseInsensitive) != 0)
            continue;
        QByteArrayView number = key.sliced(name.size);
        if (!std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return {};
        while (number.size() > 1 && number.front() == '0')
            number = number.sliced(1);
        return { name.kind, number };
    }
    return {};
}

// Takes a PLS entry, its title and length keys kept beside it.
void takeWithKeys(
    const QString &path, KeptEntry entry, const KeptKeys &keys, Collector &out, KeptPlaylist &kept)
{
    const bool hasKeys = keys.hasTitle || keys.hasLength;
    if (hasKeys) {
        entry.keys = static_cast<qint32>(kept.keys.size());
        kept.keys.append(keys);
    }
    if (!out.take(path, EntryText::Path, entry) && hasKeys)
        kept.keys.removeLast();
}

void readPls(QByteArrayView bytes, Collector &out, KeptPlaylist &kept)
{
    struct Entry {
        QByteArrayView number; // digits without leading zeros
        qsizetype order = 0; // where its first key stood
        KeptEntry kept;
        KeptKeys keys;
        bool hasFile = false;
    };
    std::vector<Entry> entries;
    // Numbers of any length compare as numbers: the shorter is less.
    QHash<QByteArrayView, size_t> entryOf;
    qsizetype firstKey = -1; // where the first entry key's line starts
    qsizetype afterLastKey = 0; // where the line after the last one starts
    bool between = false; // a line that is no entry key after an entry key
    bool strayBetween = false; // such a line followed by another entry key
    qsizetype blanksStart = -1; // where the blank lines after an entry key start
    forEachLine(bytes, [&](const Line &line) {
        const qsizetype equals = line.text.indexOf('=');
        const PlsKey key = equals < 0 ? PlsKey {} : plsKey(line.text.first(equals).trimmed());
        if (key.kind == PlsKey::None) {
            const QByteArrayView name = equals < 0 ? QByteArrayView() : line.text.first(equals).trimmed();
            if (name.compare("NumberOfEntries", Qt::CaseInsensitive) == 0 && !kept.hasNumberOfEntries) {
                kept.hasNumberOfEntries = true;
                kept.numberOfEntries = spanOf(line.start + equals + 1, line.start + line.text.size());
            }
            if (firstKey < 0)
                return true;
            if (!isBlank(line.text)) {
                between = true;
                blanksStart = -1;
            } else if (blanksStart < 0) {
                blanksStart = line.start;
            }
            return true;
        }
        if (between)
            strayBetween = true;
        between = false;
        // Blank lines before a FileN key go along with its entry; elsewhere
        // between the keys they are not kept.
        const KeptSpan blanks = spanOf(blanksStart < 0 ? line.start : blanksStart, line.start);
        blanksStart = -1;
        if (firstKey < 0)
            firstKey = line.start;
        afterLastKey = line.next;
        const KeptSpan value = spanOf(line.start + equals + 1, line.start + line.text.size());
        auto found = entryOf.constFind(key.number);
        if (found == entryOf.cend()) {
            found = entryOf.insert(key.number, entries.size());
            entries.push_back({ key.number, qsizetype(entries.size()), {}, {}, false });
        }
        Entry &entry = entries[*found];
        switch (key.kind) {
        case PlsKey::File:
            if (entry.hasFile) {
                // A number given twice: the second file stands on its own.
                entries.push_back({ key.number, qsizetype(entries.size()), {}, {}, true });
                entries.back().kept.text = value;
                kept.whole = false;
                return true;
            }
            entry.hasFile = true;
            entry.kept.lead = blanks;
            entry.kept.text = value;
            break;
        case PlsKey::Title:
            entry.keys.title = value;
            entry.keys.hasTitle = true;
            break;
        case PlsKey::Length:
            entry.keys.length = value;
            entry.keys.hasLength = true;
            break;
        case PlsKey::None: break;
        }
        return true;
    });
    if (strayBetween)
        kept.whole = false;
    if (firstKey < 0)
        firstKey = afterLastKey = bytes.size();
    kept.head = spanOf(0, firstKey);
    kept.tail = spanOf(afterLastKey, bytes.size());
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        return a.number.size() != b.number.size() ? a.number.size() < b.number.size()
                                                  : a.number.compare(b.number) < 0;
    });
    for (const Entry &entry : entries) {
        if (!entry.hasFile) {
            // A title or length of no file: it could not be kept in place.
            kept.whole = false;
            continue;
        }
        if (!out.hasRoom())
            continue;
        const QByteArrayView value = bytes.sliced(entry.kept.text.start, entry.kept.text.size);
        if (value.size() > MaxPlaylistLineBytes || !value.isValidUtf8())
            out.leaveOut();
        else
            takeWithKeys(QString::fromUtf8(value), entry.kept, entry.keys, out, kept);
        if (!out.goOn())
            return;
    }
}

} // namespace playlistdetail

using namespace playlistdetail;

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
    if (suffix == QLatin1String("cue"))
        return PlaylistType::Cue;
    return PlaylistType::Plt;
}

PlaylistFiles readPlaylistFiles(
    PlaylistType type, const QByteArray &bytes, const QString &folder, const std::function<bool()> &keepGoing)
{
    PlaylistFiles files;
    KeptPlaylist &kept = files.kept;
    kept.type = type;
    kept.folder = folder;
    kept.whole = true;
    // Where the entries stand is kept in 32 bits.
    if (bytes.size() > MaxKeptBytes) {
        files.error = QStringLiteral("the file is larger than a playlist can be");
        kept.whole = false;
        return files;
    }
    Collector out(files, folder, keepGoing);
    switch (type) {
    case PlaylistType::Plt:
        files.error = QStringLiteral("a .plt playlist is read with its folders");
        kept.whole = false;
        break;
    case PlaylistType::Cue:
        files.error = QStringLiteral("a cue sheet is read as its tracks");
        kept.whole = false;
        break;
    case PlaylistType::M3u:
    case PlaylistType::M3u8:
        kept.bytes = bytes;
        kept.lineEnd = firstLineEnd(bytes);
        readM3u(type, bytes, out, kept);
        break;
    case PlaylistType::Pls:
        kept.bytes = bytes;
        kept.lineEnd = firstLineEnd(bytes);
        readPls(bytes, out, kept);
        break;
    case PlaylistType::Xspf: {
        // Kept as text only when UTF-8, as nearly every XSPF is; a file in
        // another encoding is read as its declaration says and written anew.
        QString text;
        QByteArrayView utf8 = bytes;
        if (utf8.startsWith("\xEF\xBB\xBF")) {
            utf8 = utf8.sliced(3);
            kept.byteOrderMark = true;
        }
        if (utf8.isValidUtf8()) {
            text = QString::fromUtf8(utf8);
            kept.lineEnd = firstLineEnd(utf8);
        } else {
            kept.whole = false;
        }
        bool refused = false;
        // A stop has already noted its own error, which an empty answer
        // must not wipe out.
        if (const QString error = readXspf(text, bytes, out, kept, &refused); !error.isEmpty())
            files.error = error;
        if (refused) {
            files.paths.clear();
            kept = KeptPlaylist {};
        } else if (!text.isNull()) {
            kept.text = text;
        }
        break;
    }
    }
    kept.paths = files.paths;
    // Kept as long as the playlist is: no room to spare per entry.
    kept.entries.squeeze();
    if (!files.error.isEmpty())
        kept.whole = false;
    return files;
}

} // namespace tunvaro
