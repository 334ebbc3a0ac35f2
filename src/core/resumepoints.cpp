/*
 * Turns the resume file's JSON into a most-recent-first list of points, one per playlist, and back
 * again, and edits that list. withPoint and withoutPlaylist each make one change, and withChanges
 * applies a batch of them in order. changeResumeFile runs that batch, under the kept-file lock, on
 * the bytes the file holds at that moment, so points another player wrote meanwhile stay. Both
 * file functions go through resumePointsOf and drop the points of any read that is not Ours.
 * positionFits and leftPoint decide which position is played from and which is stored.
 */
#include "core/resumepoints.h"

#include "core/boundedfile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <utility>

namespace tunvaro {

namespace {

// This key holds the version number. A larger number is reported as Newer rather than Corrupt, so
// such a file is not taken as damaged.
const QString FormatKey = QStringLiteral("tunvaro-resume");
constexpr int FormatVersion = 1;
const QString PlaylistsKey = QStringLiteral("playlists");
const QString PlaylistKey = QStringLiteral("playlist");
const QString SongKey = QStringLiteral("song");
const QString MsKey = QStringLiteral("ms");

// The largest position a double holds exactly; a song is never near it.
constexpr double LargestMs = 9007199254740991.0;

// Only a leading slash counts, so "./a.plt" or "C:/a.plt" is passed over as relative.
bool isAbsolute(const QString &path)
{
    return path.startsWith(QLatin1Char('/'));
}

} // namespace

KeptRead<ResumePoints> resumePointsOf(const QByteArray &bytes)
{
    KeptRead<ResumePoints> read;
    // It starts as Corrupt, so every early return below reports Corrupt with no points.
    read.state = KeptState::Corrupt;
    ResumePoints &points = read.value;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return read;
    const QJsonObject top = document.object();
    const QJsonValue version = top.value(FormatKey);
    // This is tested before the exact match: 2 gives Newer, while a version written as text, or
    // none at all, falls through and is Corrupt.
    if (version.isDouble() && version.toDouble() > FormatVersion) {
        read.state = KeptState::Newer;
        return read;
    }
    // toInt(-1) gives -1 for anything that is not an integral number, so only exactly 1 passes.
    if (version.toInt(-1) != FormatVersion || !top.value(PlaylistsKey).isArray())
        return read;
    read.state = KeptState::Ours;
    const QJsonArray list = top.value(PlaylistsKey).toArray();
    QSet<QString> seen;
    for (const QJsonValue &value : list) {
        // The cap is checked before each item, so the first MaxResumePlaylists valid points are
        // the ones taken.
        if (points.size() >= MaxResumePlaylists)
            break;
        const QJsonObject item = value.toObject();
        const QJsonValue msValue = item.value(MsKey);
        ResumePoint point { item.value(PlaylistKey).toString(), item.value(SongKey).toString(), 0 };
        if (!isAbsolute(point.playlist) || !isAbsolute(point.song) || !msValue.isDouble())
            continue;
        const double ms = msValue.toDouble();
        // The range keeps the cast below within qint64: 0.5 is passed over, while 1.9 becomes 1.
        if (!(ms >= 1 && ms <= LargestMs))
            continue;
        point.ms = static_cast<qint64>(ms);
        // The duplicate test comes after the validity tests, so an invalid earlier point never
        // hides a valid later one of the same playlist.
        if (seen.contains(point.playlist))
            continue;
        seen.insert(point.playlist);
        points.append(point);
    }
    return read;
}

QByteArray resumeBytesOf(const ResumePoints &points)
{
    QJsonArray list;
    for (const ResumePoint &point : points) {
        list.append(QJsonObject { { PlaylistKey, point.playlist }, { SongKey, point.song },
            { MsKey, static_cast<double>(point.ms) } });
    }
    // ms is written as a double, which is exact up to LargestMs, so resumePointsOf reads the same
    // values back.
    const QJsonObject top { { FormatKey, FormatVersion }, { PlaylistsKey, list } };
    return QJsonDocument(top).toJson(QJsonDocument::Indented);
}

ResumePoints withPoint(ResumePoints points, const ResumePoint &point)
{
    // Removing first and then prepending keeps one point per playlist at the front; the resize
    // drops the oldest points from the end.
    points = withoutPlaylist(std::move(points), point.playlist);
    points.prepend(point);
    if (points.size() > MaxResumePlaylists)
        points.resize(MaxResumePlaylists);
    return points;
}

ResumePoints withoutPlaylist(ResumePoints points, const QString &playlist)
{
    points.removeIf([&playlist](const ResumePoint &p) { return p.playlist == playlist; });
    return points;
}

ResumePoints withChanges(ResumePoints points, const QList<ResumeChange> &changes)
{
    for (const ResumeChange &change : changes) {
        // An empty point forgets the playlist. Otherwise the change's playlist, not any path
        // inside the point, becomes the key.
        points = change.point.isEmpty()
            ? withoutPlaylist(std::move(points), change.playlist)
            : withPoint(std::move(points), { change.playlist, change.point.song, change.point.ms });
    }
    return points;
}

std::optional<ResumePoint> pointOf(const ResumePoints &points, const QString &playlist)
{
    for (const ResumePoint &point : points) {
        if (point.playlist == playlist)
            return point;
    }
    return std::nullopt;
}

bool positionFits(qint64 ms, qint64 listedSeconds, qint64 deviceMs)
{
    // For example, ms 5000 with listedSeconds 6 and deviceMs 0 fits (5000 < 6000), but with
    // deviceMs 4000 it does not.
    if (ms <= 0 || (listedSeconds <= 0 && deviceMs <= 0))
        return false;
    if (deviceMs > 0 && ms >= deviceMs)
        return false;
    return listedSeconds <= 0 || ms < listedSeconds * 1000;
}

std::optional<SongPoint> leftPoint(
    qint64 playedMs, const QString &song, const SongPoint &stoppedAt, const SongPoint &resumeAt)
{
    // playedMs -1 means no file is open. At 0 ms the empty SongPoint tells the caller to forget
    // the playlist.
    if (playedMs >= 0 && !song.isEmpty())
        return playedMs > 0 ? SongPoint { song, playedMs } : SongPoint {};
    if (!stoppedAt.isEmpty() && stoppedAt.song == song)
        return stoppedAt;
    // nullopt leaves the stored point as it is, because it has not been played from yet.
    if (!resumeAt.isEmpty())
        return std::nullopt;
    return SongPoint {};
}

QString playlistKeyOf(const QString &path)
{
    if (path.isEmpty())
        return QString();
    // cleanPath folds "." and ".." away, so two spellings of one path give one key. Symbolic links
    // are not resolved.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

KeptRead<ResumePoints> readResumeFile(const QString &path)
{
    const KeptBytes read = readKeptBytes(path, MaxResumeFileBytes);
    // Any state other than Ours is passed on with no points.
    if (read.state != KeptState::Ours)
        return { {}, read.state };
    KeptRead<ResumePoints> points = resumePointsOf(read.bytes);
    if (points.state != KeptState::Ours)
        points.value.clear();
    return points;
}

QString changeResumeFile(const QString &path, const QList<ResumeChange> &changes, int lockWaitMs)
{
    return changeKeptFile(path, MaxResumeFileBytes, lockWaitMs, [&changes](const KeptBytes &read) {
        // A read that is not Ours starts from no points; its state still goes back to
        // changeKeptFile with the result.
        KeptRead<ResumePoints> now { {}, read.state };
        if (read.state == KeptState::Ours)
            now = resumePointsOf(read.bytes);
        if (now.state != KeptState::Ours)
            now.value.clear();
        const ResumePoints changed = withChanges(now.value, changes);
        // A file that would hold the same is left untouched.
        if (changed == now.value)
            return KeptChange { now.state, std::nullopt };
        return KeptChange { now.state, resumeBytesOf(changed) };
    });
}

} // namespace tunvaro
