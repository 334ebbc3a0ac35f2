// Any bytes opened as a playlist of each other player's type:
//  - with nothing changed, the player decides not to write, and a file it
//    could keep whole is written back byte for byte as it was (a PLS with
//    the same entries, its keys numbered anew);
//  - changed (entries dropped, the rest reversed, one added), it is written
//    back with each kept entry's own text, reads back as the same files and
//    can be kept whole again;
//  - the same bytes as the inside of a DTD make an XSPF that is refused
//    whole, however its entities are built.
#include "core/otherplaylists.h"
#include "core/pathbounds.h"
#include "core/playlistsaving.h"
#include "fuzzsupport.h"

#include <cstdlib>

using namespace tunvaro;
using namespace tunvaro::fuzz;

namespace {

const QString Folder = QStringLiteral("/in/here");

QList<PlaylistTrack> tracksOf(const QStringList &paths)
{
    QList<PlaylistTrack> tracks;
    for (const QString &path : paths)
        tracks.append({ path, {}, {}, -1 });
    return tracks;
}

// What a kept entry's own text is, as it stands in the file.
QByteArray textOf(const KeptPlaylist &kept, const KeptEntry &entry)
{
    if (kept.type == PlaylistType::Xspf)
        return QStringView(kept.text).sliced(entry.text.start, entry.text.size).toUtf8();
    return kept.bytes.sliced(entry.text.start, entry.text.size);
}

void unchangedIsKept(PlaylistType type, const QByteArray &bytes, const PlaylistFiles &files)
{
    // The entries as the player holds them after the open, under one folder
    // numbering: nothing changed, nothing to write.
    PlaylistContent opened;
    opened.folders.append(QStringLiteral("/"));
    for (qsizetype i = 0; i < files.paths.size(); ++i)
        opened.entries.append(Entry { 1, files.paths.at(i).mid(1) });
    require(!playlistChanged(type, opened, opened));
    require(exitSaveOf(true, playlistChanged(type, opened, opened), Folder + QStringLiteral("/x"))
        == ExitSave::Nothing);
    if (!files.kept.whole)
        return;
    require(canWriteBack(files.kept, type, Folder));
    const QByteArray written = playlistBytesKeeping(type, Folder, tracksOf(files.paths), files.kept);
    // A PLS has its keys numbered and spelt anew; the others stay byte for
    // byte as they were.
    if (type == PlaylistType::Pls)
        require(readPlaylistFiles(type, written, Folder).paths == files.paths);
    else
        require(written == bytes);
}

void changedReadsBack(PlaylistType type, const PlaylistFiles &files)
{
    if (!files.kept.whole)
        return;
    // Every third entry dropped, the rest reversed, one added under the
    // folder.
    QStringList paths;
    QList<qsizetype> kept;
    for (qsizetype i = files.paths.size() - 1; i >= 0; --i) {
        if (i % 3 == 1)
            continue;
        paths.append(files.paths.at(i));
        kept.append(i);
    }
    paths.append(Folder + QStringLiteral("/new one.mp3"));
    const QByteArray written = playlistBytesKeeping(type, Folder, tracksOf(paths), files.kept);
    const PlaylistFiles back = readPlaylistFiles(type, written, Folder);
    require(back.error.isEmpty());
    require(back.paths == paths);
    require(back.kept.whole);
    // Entries naming one file are alike: each kept one's text is written
    // for one of them.
    for (const qsizetype i : kept) {
        bool found = false;
        for (qsizetype j = 0; j < files.paths.size() && !found; ++j)
            found = files.paths.at(j) == files.paths.at(i)
                && written.contains(textOf(files.kept, files.kept.entries.at(j)));
        require(found);
    }
}

void dtdIsRefused(const QByteArray &inside)
{
    const QByteArray bytes = "<?xml version=\"1.0\"?><!DOCTYPE playlist [" + inside
        + "]><playlist><trackList><track><location>a.mp3</location></track></trackList></playlist>";
    const PlaylistFiles files = readPlaylistFiles(PlaylistType::Xspf, bytes, Folder);
    require(files.paths.isEmpty());
    require(!files.error.isEmpty());
    require(!files.kept.whole);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > 65536)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    for (const PlaylistType type : Foreign) {
        const PlaylistFiles files = readPlaylistFiles(type, bytes, Folder);
        unchangedIsKept(type, bytes, files);
        changedReadsBack(type, files);
    }
    dtdIsRefused(bytes);
    return 0;
}
