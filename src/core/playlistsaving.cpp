#include "core/playlistsaving.h"

#include "core/entries.h"

namespace tunvaro {

QStringList entryPaths(const QStringList &folders, const EntryList &entries)
{
    QStringList paths;
    paths.reserve(entries.size());
    for (const Entry &entry : entries) {
        const bool listed = entry.folder >= 1 && entry.folder <= folders.size();
        paths.append(listed ? folders.at(entry.folder - 1) + entry.name : QString());
    }
    return paths;
}

bool playlistChanged(PlaylistType type, const PlaylistContent &saved, const PlaylistContent &now)
{
    if (type == PlaylistType::Plt) {
        return saved.folders != now.folders || saved.entries != now.entries || saved.header != now.header;
    }
    if (saved.entries.size() != now.entries.size())
        return true;
    if (saved.folders == now.folders)
        return saved.entries != now.entries;
    return entryPaths(saved.folders, saved.entries) != entryPaths(now.folders, now.entries);
}

ExitSave exitSaveOf(bool saveOnExit, bool changed, const QString &playlistPath)
{
    if (!saveOnExit || !changed)
        return ExitSave::Nothing;
    return playlistPath.trimmed().isEmpty() ? ExitSave::AskForName : ExitSave::Write;
}

} // namespace tunvaro
