#include "core/playlistsaving.h"

#include "core/entries.h"

#include <QHash>

namespace tunvaro {

QStringList entryPaths(const QStringList &folders, const QStringList &entries)
{
    QHash<int, QString> pathOf;
    for (const QString &folder : folders)
        pathOf.insert(EntryFolderNumber(folder), EntryName(folder));
    QStringList paths;
    paths.reserve(entries.size());
    for (const QString &entry : entries) {
        const auto found = pathOf.constFind(EntryFolderNumber(entry));
        paths.append(found == pathOf.cend() ? QString() : *found + EntryName(entry));
    }
    return paths;
}

bool playlistChanged(PlaylistType type, const PlaylistContent &saved, const PlaylistContent &now)
{
    if (type == PlaylistType::Plt) {
        return saved.folders != now.folders || saved.entries != now.entries
            || saved.currentIndex != now.currentIndex || saved.lastPlayed != now.lastPlayed;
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
