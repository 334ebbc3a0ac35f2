// Any bytes as a playlist file, read against 0 to 98 folders already in use
// (the first byte says how many): the reader must return without a crash,
// give the new folders the numbers after those in use and never past 98,
// renumber every entry to a folder that exists, and what it read must write
// and read back to the same files, less exactly the entries it counted as
// no playlist line can hold.
#include "core/entries.h"
#include "core/folderregistry.h"
#include "core/playlistsaving.h"
#include "core/pltfile.h"
#include "fuzzsupport.h"

#include <QBuffer>

#include <cstdlib>

using namespace tunvaro;
using namespace tunvaro::fuzz;

namespace {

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
    const int inUseCount = data[0] % (MaxFolderNumber + 1);
    FolderRegistry inUse;
    for (int k = 1; k <= inUseCount; ++k)
        inUse.add(QStringLiteral("/in/%1/").arg(k));

    const QStringList lines
        = readLines(QByteArray(reinterpret_cast<const char *>(data) + 1, static_cast<qsizetype>(size - 1)));
    const PlaylistLoad load = readPlaylist(lines, inUse, inUseCount);
    // The new folders are numbered after those in use, never past 98.
    require(load.folderCount == inUseCount + load.newFolders.size());
    require(load.folderCount <= MaxFolderNumber);
    for (const Entry &entry : load.entries)
        require(entry.folder >= 1 && entry.folder <= load.folderCount);

    // Fresh, with no folders in use, the folders keep their numbers. (UTF-8
    // may make a Windows-1252 line three times longer, past the line limit.)
    if (static_cast<qsizetype>(size) > MaxPlaylistLineBytes / 3)
        return 0;
    const PlaylistLoad fresh = readPlaylist(lines, {}, 0);
    QStringList folders;
    for (qsizetype i = 0; i < fresh.newFolders.size(); ++i)
        folders.append(FolderText(static_cast<int>(i + 1), fresh.newFolders.at(i)));
    const QStringList again = readLines(
        playlistFileBytes(QStringLiteral("01"), QString(), folders, TextsOfEntries(fresh.entries)));
    const PlaylistLoad back = readPlaylist(again, {}, 0);
    // Entries no playlist line can hold are counted, and only they go.
    require(back.entries.size() == fresh.entries.size() - fresh.unwritable);
    if (fresh.unwritable > 0)
        return 0;
    // A folder no line can hold goes too, numbering the later ones anew:
    // with none of its entries in the playlist, the files stay the same.
    QStringList writable;
    for (const QString &folder : fresh.newFolders) {
        if (playlistLineCanHold(folder))
            writable.append(folder);
    }
    require(back.newFolders == writable);
    require(entryPaths(back.newFolders, back.entries) == entryPaths(fresh.newFolders, fresh.entries));
    return 0;
}
