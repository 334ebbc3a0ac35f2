/*
 * Decides whether a playlist file is written and what is said when it cannot be. entryPaths
 * resolves entries through their folders to whole paths. saveRefusal gives the message for a type
 * that cannot hold the content. playlistChanged compares saved and current content as far as the
 * type records it, and exitSaveOf turns that answer into the action taken on closing.
 */
#include "core/playlistsaving.h"

#include "core/entries.h"
#include "core/trackdetails.h"

namespace tunvaro {

QStringList entryPaths(const QStringList &folders, const EntryList &entries)
{
    QStringList paths;
    paths.reserve(entries.size());
    for (const Entry &entry : entries) {
        // Folder numbers count from 1; an entry numbered 0 or past the last folder still gets an
        // empty path, so the list keeps one path per entry.
        const bool listed = entry.folder >= 1 && entry.folder <= folders.size();
        paths.append(listed ? SongPathOf(folders.at(entry.folder - 1), entry) : QString());
    }
    return paths;
}

QString saveRefusal(PlaylistType type, qsizetype folderCount, bool hasTracks)
{
    const QString instead = QStringLiteral("Nothing was written. Save As an M3U8 or XSPF playlist instead: ");
    // A cue sheet is refused whatever it holds.
    if (type == PlaylistType::Cue) {
        return QStringLiteral("A cue sheet is only read by this player, never written. ") + instead
            + QStringLiteral("they hold the tracks of cue sheets.");
    }
    if (type != PlaylistType::Plt)
        return {};
    // Its lines number a folder with two digits, and the 99th is refused
    // when the file is read again; no line names a part of a file.
    QStringList what;
    // With more folders than MaxFolderNumber and cue tracks, both reasons are joined, and the
    // ending reads "they hold any number of folders and tracks."
    if (folderCount > MaxFolderNumber) {
        what.append(
            QStringLiteral("It takes its files from %1 folders, and a .plt playlist holds at most %2.")
                .arg(folderCount)
                .arg(MaxFolderNumber));
    }
    if (hasTracks)
        what.append(QStringLiteral("It holds tracks of cue sheets, which a .plt playlist cannot hold."));
    if (what.isEmpty())
        return {};
    QStringList hold;
    if (folderCount > MaxFolderNumber)
        hold.append(QStringLiteral("any number of folders"));
    if (hasTracks)
        hold.append(QStringLiteral("tracks"));
    return what.join(QLatin1Char(' ')) + QLatin1Char(' ') + instead + QStringLiteral("they hold ")
        + hold.join(QStringLiteral(" and ")) + QLatin1Char('.');
}

bool playlistChanged(PlaylistType type, const PlaylistContent &saved, const PlaylistContent &now)
{
    if (type == PlaylistType::Plt) {
        return saved.folders != now.folders || saved.entries != now.entries || saved.header != now.header;
    }
    // Differing entry counts settle the question before any path is built.
    if (saved.entries.size() != now.entries.size())
        return true;
    // Entries are only compared by their resolved paths when the folder lists differ. With the
    // same folders, equal entries name the same files, so renumbered folders holding the same
    // files count as unchanged.
    if (saved.folders == now.folders)
        return saved.entries != now.entries;
    return entryPaths(saved.folders, saved.entries) != entryPaths(now.folders, now.entries);
}

ExitSave exitSaveOf(bool saveOnExit, bool changed, const QString &playlistPath)
{
    if (!saveOnExit || !changed)
        return ExitSave::Nothing;
    // A path that is blank or only spaces counts as no file, so Save As asks for a name.
    return playlistPath.trimmed().isEmpty() ? ExitSave::AskForName : ExitSave::Write;
}

} // namespace tunvaro
