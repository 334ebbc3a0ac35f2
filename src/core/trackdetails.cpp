/*
 * Gives the path that names a song and the details shown for an entry, turning a cue-sheet track's
 * span, performer and date into a FileInfo over its sound file's details. The lookup functions
 * fetch the file's details from FileDetails, then pass tracks through TrackDetails.
 */
#include "core/trackdetails.h"

#include "core/durationformat.h"
#include "core/durationtext.h"

namespace tunvaro {

QString SongPathOf(const QString &folder, const Entry &entry)
{
    // The sound file's path is folder plus name; a null track stands for the whole file.
    return SongPathOf(folder + entry.name, entry.track.get());
}

QString SongPathOf(const QString &soundPath, const SheetTrack *track)
{
    if (!track)
        return soundPath;
    const QString number = QLatin1Char('?') + QString::number(track->number);
    if (track->sheet.isEmpty())
        return soundPath + number;
    // "/music/a.flac" with sheet "Album.cue" and track 3 gives "/music/Album.cue?3". With no "/",
    // lastIndexOf gives -1 and the sheet name stands alone.
    return soundPath.left(soundPath.lastIndexOf(QLatin1Char('/')) + 1) + track->sheet + number;
}

FileInfo TrackDetails(const FileInfo &file, const SheetTrack &track)
{
    FileInfo info;
    info.exists = file.exists;
    // A missing file yields a default FileInfo with only exists copied.
    if (!file.exists)
        return info;
    constexpr qint64 MsPerSecond = 1000;
    if (track.endMs >= 0) {
        // Adding half a second rounds the span, halves up: 1500 to 184000 ms is 182500, giving 183
        // s.
        info.duration = durationText((track.endMs - track.startMs + MsPerSecond / 2) / MsPerSecond);
    } else if (!file.duration.isEmpty()) {
        // The file's duration is in whole seconds; the last track runs to
        // its end.
        const qint64 left = ParseDurationText(file.duration).seconds - track.startMs / MsPerSecond;
        // A 180 s file with its track starting at 175600 ms leaves 180 - 175 = 5. When nothing is
        // left, the duration stays empty.
        if (left > 0)
            info.duration = durationText(left);
    }
    info.artist = track.performer.isEmpty() ? file.artist : track.performer;
    const QString year = yearOfDate(track.date);
    info.year = year.isEmpty() ? file.year : year;
    return info;
}

FileInfo LookupEntry(FileDetails &details, const QString &folder, const Entry &entry)
{
    const FileInfo file = details.lookup(folder, entry.name);
    return entry.isTrack() ? TrackDetails(file, *entry.track) : file;
}

std::optional<FileInfo> KnownEntry(FileDetails &details, const QString &folder, const Entry &entry)
{
    const std::optional<FileInfo> file = details.known(folder, entry.name);
    // No known details, or a whole-file entry, passes through unchanged.
    if (!file || !entry.isTrack())
        return file;
    return TrackDetails(*file, *entry.track);
}

} // namespace tunvaro
