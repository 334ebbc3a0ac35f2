#include "core/otherplayliststracks.h"

#include "core/cuesheet.h"
#include "core/embeddedsheet.h"
#include "core/folderscan.h"

#include <QDir>
#include <QFileInfo>

namespace tunvaro {

namespace {

constexpr int MaxTrackDigits = 3;

// The folder part of an absolute path, "/" included, and the name after it.
std::pair<QString, QString> splitPath(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return { path.left(slash + 1), path.mid(slash + 1) };
}

// The row kept for a track whose sheet gave no such track: named by the
// sheet (or the sound file holding it), so that its location is written
// again as it was read.
TrackOfRow unreadTrack(const QString &name, int number, bool sheetBeside)
{
    SheetTrack track;
    track.sheet = sheetBeside ? name : QString();
    track.number = number;
    return { name, std::make_shared<const SheetTrack>(std::move(track)) };
}

} // namespace

std::optional<TrackLocation> trackLocationOf(QStringView location)
{
    const qsizetype mark = location.lastIndexOf(QLatin1Char('?'));
    if (mark < 0)
        return std::nullopt;
    const QStringView digits = location.sliced(mark + 1);
    if (digits.isEmpty() || digits.size() > MaxTrackDigits)
        return std::nullopt;
    int number = 0;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        number = number * 10 + (c.unicode() - u'0');
    }
    if (number < 1)
        return std::nullopt;
    const QString path = location.first(mark).toString();
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    if (!name.endsWith(QLatin1String(".cue"), Qt::CaseInsensitive) && SoundExtensionOf(name).isEmpty())
        return std::nullopt;
    return TrackLocation { path, number };
}

QString trackLocationText(const TrackLocation &track)
{
    return track.path + QLatin1Char('?') + QString::number(track.number);
}

SheetRead readSheetEntries(const QString &path)
{
    SheetRead read;
    const CueSheet sheet = readCueSheetFile(path);
    read.problems = sheet.problems;
    if (sheet.tracks.isEmpty())
        return read;
    const auto [folder, name] = splitPath(path);
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    read.entries = sheetEntries(sheet, 0, name, names);
    return read;
}

// The tracks of the sheet the sound file at path keeps inside (a FLAC's or a
// WavPack's); none for a file that holds none.
SheetRead readEmbeddedEntries(const QString &path)
{
    SheetRead read;
    read.entries = embeddedSheetEntries(path, SoundExtensionOf(splitPath(path).second), read.problems);
    return read;
}

TrackRows trackRowsOf(const QStringList &paths, const std::function<bool()> &keepGoing)
{
    TrackRows rows;
    // The tracks of each sheet read, by number.
    QHash<QString, QHash<int, TrackOfRow>> sheets;
    qsizetype cached = 0;
    for (qsizetype row = 0; row < paths.size(); ++row) {
        const std::optional<TrackLocation> location = trackLocationOf(paths.at(row));
        if (!location)
            continue;
        const auto [folder, name] = splitPath(location->path);
        // A sheet beside its files, or one a sound file keeps inside.
        const bool beside = name.endsWith(QLatin1String(".cue"), Qt::CaseInsensitive);
        auto sheet = sheets.constFind(location->path);
        if (sheet == sheets.cend()) {
            if (keepGoing && !keepGoing())
                break;
            const SheetRead read
                = beside ? readSheetEntries(location->path) : readEmbeddedEntries(location->path);
            if (cached + read.entries.size() > MaxCachedSheetTracks) {
                sheets.clear();
                cached = 0;
            }
            QHash<int, TrackOfRow> tracks;
            for (const Entry &entry : read.entries) {
                if (!tracks.contains(entry.track->number))
                    tracks.insert(entry.track->number, { entry.name, entry.track });
            }
            cached += tracks.size();
            sheet = sheets.insert(location->path, std::move(tracks));
        }
        const auto track = sheet->constFind(location->number);
        rows.insert(row, track != sheet->cend() ? *track : unreadTrack(name, location->number, beside));
    }
    return rows;
}

SheetPlaylist sheetPlaylistAt(const QString &path)
{
    SheetPlaylist playlist;
    const QString sheetPath = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    SheetRead read = readSheetEntries(sheetPath);
    playlist.problems = std::move(read.problems);
    const QString folder = splitPath(sheetPath).first;
    playlist.paths.reserve(read.entries.size());
    for (const Entry &entry : std::as_const(read.entries)) {
        playlist.tracks.insert(playlist.paths.size(), { entry.name, entry.track });
        playlist.paths.append(trackLocationText({ folder + entry.track->sheet, entry.track->number }));
    }
    return playlist;
}

} // namespace tunvaro
