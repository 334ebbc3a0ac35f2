#pragma once

#include "core/playerfiles.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace tunvaro {

// Where each playlist's song was left, kept between runs so that a reopened
// playlist plays on from there. A playlist is known by its file's absolute
// path, its song by the song file's absolute path, so a point is only used
// for the very song the playlist restarts at, whatever folder numbers the
// reopened file is given.
struct ResumePoint {
    QString playlist; // the playlist file's absolute path
    QString song; // the song file's absolute path
    qint64 ms = 0; // how far into the song, in milliseconds
    bool operator==(const ResumePoint &) const = default;
};

// A point in one song: its file's absolute path and how far into it, in
// milliseconds. An empty song is no point.
struct SongPoint {
    QString song;
    qint64 ms = 0;
    bool isEmpty() const { return song.isEmpty(); }
    bool operator==(const SongPoint &) const = default;
};

// Most recently left first; at most MaxResumePlaylists, one per playlist.
using ResumePoints = QList<ResumePoint>;

// The playlists kept: the one left longest ago goes when another comes.
constexpr qsizetype MaxResumePlaylists = 200;
// A resume file larger than this is not read at all: 200 points of two
// 4,096-byte paths each, escaped, stay well below it.
constexpr qint64 MaxResumeFileBytes = 4 * 1024 * 1024;

// The points a resume file's bytes hold, with what the bytes are: Ours,
// Newer (a format version above ours: none taken) or Corrupt (no JSON,
// another top level, no or another version, a list of points that is not
// one: none taken). A point without both paths, with a relative path or
// with a position below 1 ms is passed over, as is a playlist already given;
// no more than MaxResumePlaylists are taken, the first ones.
KeptRead<ResumePoints> resumePointsOf(const QByteArray &bytes);
// The bytes of a resume file holding points in their order (resumePointsOf
// reads them back the same).
QByteArray resumeBytesOf(const ResumePoints &points);

// point put first, in place of any earlier point of its playlist; the
// oldest points beyond MaxResumePlaylists are dropped.
ResumePoints withPoint(ResumePoints points, const ResumePoint &point);
// points without the one of playlist.
ResumePoints withoutPlaylist(ResumePoints points, const QString &playlist);
// One change a player makes: its playlist's new point (an empty one
// forgets the playlist).
struct ResumeChange {
    QString playlist;
    SongPoint point;
    bool operator==(const ResumeChange &) const = default;
};
// points with changes applied in their order, as withPoint and
// withoutPlaylist apply each: another player's points stay as they are,
// each changed playlist's point comes first as it was changed last.
ResumePoints withChanges(ResumePoints points, const QList<ResumeChange> &changes);
// The point kept for playlist, if any.
std::optional<ResumePoint> pointOf(const ResumePoints &points, const QString &playlist);

// Whether playing on from ms still fits the song: more than 0 and short of
// its end, by the device's length (deviceMs) and by the duration its
// details give (listedSeconds, whole seconds). An unknown length (0 or
// less) does not count, but at least one of the two must be known: a point
// in a song of no known length is not played from.
bool positionFits(qint64 ms, qint64 listedSeconds, qint64 deviceMs);

// What is kept for a playlist as the player leaves it (closing, another
// playlist opened over it). song is the current entry's file, playedMs
// where it stands on the device (-1: no file open); stoppedAt where Stop
// left a song; resumeAt a kept point not yet played from. Gives the song's
// point while it is open (none, that is forget, when it stands at 0); else
// where Stop left it; else, while a kept point waits to be played from,
// nullopt: what is kept stays; else none: the playlist starts its song from
// the beginning.
std::optional<SongPoint> leftPoint(
    qint64 playedMs, const QString &song, const SongPoint &stoppedAt, const SongPoint &resumeAt);

// What a playlist file is known by: its absolute path, cleaned.
QString playlistKeyOf(const QString &path);

// The points of the resume file at path (readKeptBytes, then
// resumePointsOf): none unless it is a resume file of ours of at most
// MaxResumeFileBytes. Never follows a symbolic link nor waits on a pipe.
KeptRead<ResumePoints> readResumeFile(const QString &path);
// Applies changes to the points the file at path holds now, under its lock
// (changeKeptFile: another player's points written meanwhile stay), and
// writes the whole file in place of the old one when that changes it. A
// newer file or one that is no regular file is left as it is; a corrupt one
// is moved aside first. Why nothing was written; empty when written or
// nothing changed.
QString changeResumeFile(
    const QString &path, const QList<ResumeChange> &changes, int lockWaitMs = KeptFileLockWaitMs);

} // namespace tunvaro
