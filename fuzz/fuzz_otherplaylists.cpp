// Any bytes, read twice:
//  - as UTF-16 text, cut at U+FFFF into file paths under "/f/": written in
//    every format (.plt, M3U, M3U8, PLS, XSPF) and read back, the playlist
//    must be the same paths, exactly those that playlistLineCanHold and
//    pathFitsHere take;
//  - as a playlist of each foreign format: the reader must return without a
//    crash, give only absolute, cleaned paths a playlist line can hold,
//    count no more entries than there are lines (or XML elements), and what
//    it gave must write and read back the same.
#include "core/entries.h"
#include "core/folderregistry.h"
#include "core/otherplaylists.h"
#include "core/pathbounds.h"
#include "core/pltfile.h"
#include "fuzzsupport.h"

#include <QBuffer>
#include <QDir>
#include <QHash>

#include <cstdlib>

using namespace tunvaro;
using namespace tunvaro::fuzz;

namespace {

QList<PlaylistTrack> tracksOf(const QStringList &paths)
{
    QList<PlaylistTrack> tracks;
    for (const QString &path : paths)
        tracks.append({ path, path, path, 1 });
    return tracks;
}

void roundTripForeign(const QStringList &paths, const QStringList &expected)
{
    for (const PlaylistType type : Foreign) {
        const PlaylistFiles back
            = readPlaylistFiles(type, playlistBytes(type, tracksOf(paths)), QStringLiteral("/"));
        require(back.error.isEmpty());
        require(back.leftOut == 0);
        require(back.paths == expected);
    }
}

// Written as a .plt file from folders numbered in order of first use (as
// the folder list numbers them, up to 98), then read back as paths.
void roundTripPlt(const QStringList &paths)
{
    QHash<QString, int> numberOf;
    QStringList folders;
    QStringList entries;
    QStringList expected;
    for (const QString &path : paths) {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        const QString folder = path.left(slash + 1);
        if (!numberOf.contains(folder)) {
            if (numberOf.size() == MaxFolderNumber)
                continue;
            numberOf.insert(folder, int(numberOf.size()) + 1);
            folders.append(FolderText(numberOf.value(folder), folder));
        }
        entries.append(TextOfEntry(Entry { numberOf.value(folder), path.mid(slash + 1) }));
        if (playlistLineCanHold(path) && pathFitsHere(path))
            expected.append(path);
    }
    QByteArray bytes = playlistFileBytes(QStringLiteral("01"), QString(), folders, entries);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QStringList lines;
    require(readPlaylistLines(buffer, lines) == LinesRead::Complete);
    const PlaylistLoad back = readPlaylist(lines, {}, 0);
    QStringList read;
    for (const Entry &entry : back.entries)
        read.append(back.newFolders.value(entry.folder - 1) + entry.name);
    require(read == expected);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    // Past this, a line could outgrow MaxPlaylistLineBytes (three bytes of
    // UTF-8 for a byte read as Windows-1252) and be left out on purpose.
    if (size > 16384)
        return 0;

    // Paths from any UTF-16 code units, control characters and lone
    // surrogates among them.
    QString text(static_cast<qsizetype>(size / 2), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(char16_t(data[2 * i] | data[2 * i + 1] << 8));
    QStringList paths;
    QStringList held;
    for (const QString &piece : text.split(QChar(0xFFFF))) {
        const QString path = QDir::cleanPath(QStringLiteral("/f/") + piece);
        paths.append(path);
        if (playlistLineCanHold(path) && pathFitsHere(path))
            held.append(path);
    }
    roundTripForeign(paths, held);
    roundTripPlt(paths);

    for (const PlaylistType type : Foreign) {
        const PlaylistFiles files = readPlaylistFiles(type, bytes.toByteArray(), QStringLiteral("/in/here"));
        const qsizetype bound
            = type == PlaylistType::Xspf ? bytes.count('<') : bytes.count('\n') + bytes.count('\r') + 1;
        require(files.paths.size() + files.leftOut <= bound || files.error.contains(QLatin1String("DTD")));
        for (const QString &path : files.paths) {
            require(path.startsWith(QLatin1Char('/')));
            require(QDir::cleanPath(path) == path);
            require(playlistLineCanHold(path));
        }
        roundTripForeign(files.paths, files.paths);
    }
    return 0;
}
