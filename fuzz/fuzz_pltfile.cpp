// Any bytes as a playlist file, read against 0 to 98 folders already in use
// (the first byte says how many): the reader must return without a crash,
// give the new folders the numbers after those in use and never past 98,
// renumber every entry to a folder that exists, and what it read must write
// and read back to the same folders and entries.
#include "core/entries.h"
#include "core/pltfile.h"

#include <QBuffer>
#include <QSet>

#include <cstdlib>

using namespace tunvaro;

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

QStringList readLines(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QStringList lines;
    require(readPlaylistLines(buffer, lines) == LinesRead::Complete);
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    static const QStringList allInUse = [] {
        QStringList folders;
        for (int k = 1; k <= MaxFolderNumber; ++k)
            folders.append(MakeEntry(k, QStringLiteral("/in/%1/").arg(k)));
        return folders;
    }();
    const int inUseCount = data[0] % (MaxFolderNumber + 1);
    const QStringList inUse = allInUse.first(inUseCount);

    const QStringList lines
        = readLines(QByteArray(reinterpret_cast<const char *>(data) + 1, static_cast<qsizetype>(size - 1)));
    const PlaylistLoad load = readPlaylist(lines, inUse, inUseCount);

    QSet<QString> numbers;
    for (const QString &folder : std::as_const(inUse))
        numbers.insert(EntryFolderTag(folder));
    int next = inUseCount;
    for (const QString &folder : load.newFolders) {
        require(EntryFolderNumber(folder) == ++next);
        numbers.insert(EntryFolderTag(folder));
    }
    require(next <= MaxFolderNumber);
    require(load.folderCount == next);
    for (const QString &entry : load.entries)
        require(numbers.contains(EntryFolderTag(entry)));

    // Fresh, with no folders in use, the folders keep their numbers. (UTF-8
    // may make a Windows-1252 line three times longer, past the line limit.)
    if (static_cast<qsizetype>(size) > MaxPlaylistLineBytes / 3)
        return 0;
    const PlaylistLoad fresh = readPlaylist(lines, {}, 0);
    const QStringList again
        = readLines(playlistFileBytes(QStringLiteral("01"), QString(), fresh.newFolders, fresh.entries));
    const PlaylistLoad back = readPlaylist(again, {}, 0);
    require(back.newFolders == fresh.newFolders);
    require(back.entries == fresh.entries);
    return 0;
}
