#include "core/pltfile.h"

#include "core/eightbittext.h"

#include "core/entries.h"
#include "core/pathbounds.h"

#include <QHash>
#include <QIODevice>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>

namespace tunvaro {

namespace {

constexpr qsizetype ChunkBytes = 65536;

const QString HeaderLineTag = QStringLiteral("@ ");
const QString FolderLineTag = QStringLiteral("# ");
const QString EntryLineTag = QStringLiteral("$ ");
// The header of a playlist saved before any entry was prepared or totalled.
const QString BareHeader = QStringLiteral("@ -");

// Collects lines from chunks of bytes; a line that grows past the limit is
// dropped and the rest of it skipped up to its line end.
class LineSplitter {
public:
    explicit LineSplitter(QStringList &lines)
        : m_lines(lines)
    {
    }

    // False when the token was cancelled.
    bool feed(QByteArrayView bytes, const CancelToken &token)
    {
        // The LF of a CR LF whose CR ended the last chunk.
        if (m_afterCr && !bytes.isEmpty() && bytes.front() == '\n')
            bytes = bytes.sliced(1);
        m_afterCr = false;
        while (!bytes.isEmpty()) {
            qsizetype end = 0;
            while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r')
                ++end;
            append(bytes.first(end));
            if (end == bytes.size())
                return true;
            if (token.cancelled())
                return false;
            finishLine();
            // CR LF, LF and a CR alone each end one line.
            qsizetype next = end + 1;
            if (bytes[end] == '\r') {
                if (next == bytes.size())
                    m_afterCr = true;
                else if (bytes[next] == '\n')
                    ++next;
            }
            bytes = bytes.sliced(next);
        }
        return true;
    }

    bool finish(const CancelToken &token)
    {
        if (m_pending.isEmpty() && !m_skipping)
            return true;
        if (token.cancelled())
            return false;
        finishLine();
        return true;
    }

private:
    void append(QByteArrayView piece)
    {
        if (m_skipping)
            return;
        if (m_pending.size() + piece.size() > MaxPlaylistLineBytes) {
            m_skipping = true;
            m_pending.clear();
            return;
        }
        m_pending.append(piece);
    }

    void finishLine()
    {
        if (!m_skipping) {
            QByteArrayView line(m_pending);
            if (m_first && line.startsWith("\xEF\xBB\xBF"))
                line = line.sliced(3);
            // Only the header, folder and entry lines are ever kept: a large
            // file that is no playlist costs no memory.
            const bool entry = line.startsWith("$ ");
            const bool folder = line.startsWith("# ");
            const bool tagged = entry || folder || line.startsWith("@ ");
            // Nor more entry lines than a playlist takes (the rest counted)
            // or folder lines than could ever be told apart: millions of
            // short lines cost no memory either.
            if (entry && m_entries >= MaxPlaylistEntries)
                ++m_entriesPast;
            else if (folder && m_folders >= MaxPlaylistFolderLines)
                ;
            else if (tagged && line.size() <= MaxPlaylistLineBytes) {
                m_lines.append(playlistLineText(line));
                m_entries += entry;
                m_folders += folder;
            }
        }
        m_first = false;
        m_skipping = false;
        m_pending.clear();
    }

    QStringList &m_lines;
    QByteArray m_pending;
    bool m_skipping = false;
    bool m_first = true;
    bool m_afterCr = false;
    qsizetype m_entries = 0;
    qsizetype m_folders = 0;
    qsizetype m_entriesPast = 0;

public:
    qsizetype entriesPast() const { return m_entriesPast; }
};

// The bytes of a file that opens with a UTF-16 byte order mark, as UTF-8;
// any other bytes as they are.
QByteArray utf8OfUtf16(const QByteArray &bytes)
{
    const bool little = bytes.startsWith("\xFF\xFE");
    if (!little && !bytes.startsWith("\xFE\xFF"))
        return bytes;
    QStringDecoder decoder(little ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
    const QString text = decoder.decode(QByteArrayView(bytes).sliced(2));
    return text.toUtf8();
}

} // namespace

QString playlistLineText(QByteArrayView bytes)
{
    return textFromEightBit(bytes);
}

namespace {

bool isControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Whether the character at i is one a playlist line cannot hold; length is
// set to its units (2 for a surrogate pair, else 1).
bool refusedAt(QStringView text, qsizetype i, qsizetype *length)
{
    const char16_t c = text[i].unicode();
    *length = 1;
    if (isControl(c))
        return true;
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
        *length = 2;
        return false;
    }
    return QChar::isSurrogate(c);
}

} // namespace

bool playlistLineCanHold(QStringView text)
{
    qsizetype length = 0;
    for (qsizetype i = 0; i < text.size(); i += length) {
        if (refusedAt(text, i, &length))
            return false;
    }
    return true;
}

QString withControlsShown(QStringView text)
{
    QString shown;
    shown.reserve(text.size());
    qsizetype length = 0;
    for (qsizetype i = 0; i < text.size(); i += length) {
        if (!refusedAt(text, i, &length)) {
            shown.append(text.sliced(i, length));
            continue;
        }
        const char16_t c = text[i].unicode();
        switch (c) {
        case u'\n': shown += QLatin1String("\\n"); break;
        case u'\r': shown += QLatin1String("\\r"); break;
        case u'\t': shown += QLatin1String("\\t"); break;
        default:
            shown += (c < 0x100 ? QLatin1String("\\x") : QLatin1String("\\u"))
                + QString::number(c, 16).toUpper().rightJustified(c < 0x100 ? 2 : 4, QLatin1Char('0'));
        }
    }
    return shown;
}

LinesRead readPlaylistLines(
    QIODevice &device, QStringList &lines, const CancelToken &token, qsizetype *entriesPast)
{
    LineSplitter splitter(lines);
    const auto done = [&](LinesRead result) {
        if (entriesPast)
            *entriesPast = splitter.entriesPast();
        return result;
    };
    // A playlist saved as UTF-16 is read whole and split as UTF-8; callers
    // bound what the device holds.
    if (device.peek(2) == "\xFF\xFE" || device.peek(2) == "\xFE\xFF") {
        const QByteArray all = device.readAll();
        if (!splitter.feed(utf8OfUtf16(all), token))
            return done(LinesRead::Stopped);
        return done(splitter.finish(token) ? LinesRead::Complete : LinesRead::Stopped);
    }
    // A small file needs no bigger buffer than itself (and one byte to see
    // its end).
    qsizetype chunkBytes = ChunkBytes;
    if (!device.isSequential())
        chunkBytes = std::clamp<qint64>(device.size() - device.pos() + 1, 1, ChunkBytes);
    QByteArray chunk(chunkBytes, Qt::Uninitialized);
    for (;;) {
        if (token.cancelled())
            return done(LinesRead::Stopped);
        const qint64 got = device.read(chunk.data(), chunk.size());
        if (got < 0)
            return done(LinesRead::Failed);
        if (got == 0)
            break;
        if (!splitter.feed(QByteArrayView(chunk.constData(), got), token))
            return done(LinesRead::Stopped);
    }
    return done(splitter.finish(token) ? LinesRead::Complete : LinesRead::Stopped);
}

bool linesGivePlaylist(const QStringList &lines)
{
    return std::any_of(lines.cbegin(), lines.cend(), [](const QString &line) {
        if (line == BareHeader)
            return true;
        const QStringView tag = QStringView(line).first(std::min<qsizetype>(2, line.size()));
        return line.size() >= 4 && (tag == HeaderLineTag || tag == FolderLineTag || tag == EntryLineTag);
    });
}

PlaylistLoad readPlaylist(const QStringList &lines, FolderRegistry folders, int folderCount, qsizetype room)
{
    PlaylistLoad load;
    bool headerSeen = false;
    // The file's new folders are registered in this copy after those in use.
    const int inUse = folders.count();

    // The renumbering table: for each folder number text of the file, the
    // number the first folder line with it was given here, and its path.
    // The number is 0 when the folder was refused: past the limit or a path
    // no file system here can hold (tooLong: then its entries are counted
    // as left out). Entry and header lines look their number up in it.
    struct Row {
        int number = 0;
        QString path;
        bool tooLong = false;
        bool unwritable = false;
    };
    QHash<QString, Row> newNumberOf;

    for (const QString &line : lines) {
        if (line == BareHeader) {
            headerSeen = true;
            continue;
        }
        if (line.size() < 4)
            continue;
        const QStringView tag = QStringView(line).first(2);
        const QString rest = line.mid(2);
        const QString number = rest.left(2);
        // What follows the number's "-" (its first character, whatever it is).
        const QString after = rest.mid(3);

        if (tag == HeaderLineTag) {
            if (!headerSeen)
                load.header = rest;
            headerSeen = true;
        } else if (tag == FolderLineTag) {
            Row row;
            row.path = after;
            row.unwritable = !playlistLineCanHold(after);
            row.number = folders.numberOf(after);
            if (!pathFitsHere(after)) {
                row.tooLong = true;
                row.number = 0;
            } else if (row.number == 0) {
                ++folderCount;
                if (folderCount > MaxFolderNumber) {
                    load.folderRefused = true;
                } else {
                    row.number = folders.add(after);
                }
            }
            if (!newNumberOf.contains(number))
                newNumberOf.insert(number, row);
        } else if (tag == EntryLineTag) {
            const auto row = newNumberOf.constFind(number);
            if (row == newNumberOf.cend())
                continue;
            if (row->tooLong) {
                ++load.leftOut;
                continue;
            }
            if (row->number == 0)
                continue;
            // The name after "-"; with its folder it must be a path here.
            if (after.contains(QLatin1Char('/')) || !pathFitsHere(after)
                || !pathFitsHere(row->path + after)) {
                ++load.leftOut;
                continue;
            }
            if (load.entries.size() >= room) {
                ++load.pastLimit;
                continue;
            }
            if (row->unwritable || !playlistLineCanHold(after))
                ++load.unwritable;
            load.entries.append(row->number, after);
        }
    }
    // The entries grew a line at a time: what they took in passing goes back.
    load.entries.squeeze();

    if (!load.header.isEmpty()) {
        const auto row = newNumberOf.constFind(load.header.left(2));
        if (row == newNumberOf.cend())
            load.restartEntry = EntryOfText(load.header);
        else if (row->number != 0)
            load.restartEntry = Entry { row->number, EntryName(load.header) };
    }

    load.newFolders = folders.paths().sliced(inUse);
    load.folderCount = folders.count();
    load.givesPlaylist = linesGivePlaylist(lines);
    return load;
}

QString headerFolderTag(
    const EntryList &entries, qsizetype currentIndex, const QString &currentFile, const QString &folderTag)
{
    // The same name stands in many folders ("01 Intro.mp3"), and one name can
    // end another ("my song.mp3", "song.mp3"): the current entry and whole
    // names come first.
    if (!currentFile.isEmpty()) {
        if (currentIndex >= 0 && currentIndex < entries.size()
            && entries.at(currentIndex).name == currentFile)
            return FolderNumberText(entries.at(currentIndex).folder);
        for (const Entry &entry : entries) {
            if (entry.name == currentFile)
                return FolderNumberText(entry.folder);
        }
    }
    for (const Entry &entry : entries) {
        // The entry's whole text ends with currentFile; its name alone does
        // when it is as long.
        const bool ends = currentFile.size() <= entry.name.size() ? entry.name.endsWith(currentFile)
                                                                  : TextOfEntry(entry).endsWith(currentFile);
        if (ends)
            return FolderNumberText(entry.folder);
    }
    return folderTag;
}

QByteArray playlistFileBytes(
    const QString &folderTag, const QString &name, const QStringList &folders, const QStringList &entries)
{
    static const QByteArray LineEnd("\r\n");
    const auto fits = [](const QString &line) {
        return playlistLineCanHold(line) && line.toUtf8().size() <= MaxPlaylistLineBytes;
    };
    QByteArray bytes;
    const QString header = HeaderLineTag + folderTag + QLatin1Char('-');
    bytes += (fits(header + name) ? header + name : header).toUtf8() + LineEnd;
    // The numbers of the folders left out: their entries go with them, as
    // the reader would drop them without their folder line.
    QSet<QString> leftOut;
    for (const QString &folder : folders) {
        const QString line = FolderLineTag + folder;
        if (fits(line))
            bytes += line.toUtf8() + LineEnd;
        else
            leftOut.insert(folder.left(2));
    }
    for (const QString &entry : entries) {
        const QString line = EntryLineTag + entry;
        if (fits(line) && !leftOut.contains(entry.left(2)))
            bytes += line.toUtf8() + LineEnd;
    }
    return bytes;
}

} // namespace tunvaro
