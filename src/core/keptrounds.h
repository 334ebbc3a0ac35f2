#pragma once

#include "core/playerfiles.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tunvaro {

// Each playlist's shuffle round, kept between runs so that a reopened
// playlist goes on with the round it was left in instead of starting a new
// one. A round is only taken up again for the very entries it was drawn
// from: the playlist's fingerprint and its number of rows must still be
// what they were when it was kept.
struct KeptRound {
    QString playlist; // the playlist file's absolute path (playlistKeyOf)
    quint64 fingerprint = 0; // playlistFingerprint of its entries when kept
    qint32 rows = 0; // how many entries the playlist had
    QList<quint32> played; // the rows played in this round, in the order they played
    qint32 at = -1; // where in played the current song stands (-1: before the first)
    bool operator==(const KeptRound &) const = default;
};

// Most recently kept first, one per playlist.
using KeptRounds = QList<KeptRound>;

// The rounds file's bytes at most, whatever it holds: about a million
// played rows in all. A rounds file larger than this is not read at all.
constexpr qint64 MaxRoundsFileBytes = 4 * 1024 * 1024;

// A 64-bit fingerprint of a playlist's entries in their order, each given
// as the text that names it (its song path): any entry changed, added,
// removed or moved gives another (short of a 1 in 2^64 chance). The same
// on every run and every machine (the first 8 bytes of a BLAKE2b-256 of
// each entry's UTF-8, length first); one pass over the entries.
quint64 playlistFingerprint(const QStringList &songs);

// Whether a round's values hold together: an absolute playlist path, rows
// of 0 or more, every played row below rows and none twice, at from -1 to
// the last played. A round that does not is neither read nor kept.
bool roundHoldsTogether(const KeptRound &round);

// The bytes a rounds file holding rounds in their order takes.
qint64 roundsFileBytes(const KeptRounds &rounds);

// The rounds a rounds file's bytes hold, with what the bytes are: Ours,
// Newer (a format version above ours: none taken) or Corrupt (no magic,
// another version, a checksum that does not match, bytes that do not make
// up the rounds they say: none taken). A round that does not hold together
// (roundHoldsTogether) is passed over, as is a playlist already given; the
// others are taken.
//
// The bytes, all numbers little-endian: the magic "TVROUNDS", the format
// version (u32), the number of rounds (u32); each round as the UTF-8 length
// (u32) and bytes of its playlist path, its fingerprint (u64), rows (i32),
// at (i32), the number of rows played (u32) and those rows (u32 each); and
// last the first 8 bytes of a BLAKE2b-256 of all the bytes before them.
KeptRead<KeptRounds> keptRoundsOf(const QByteArray &bytes);
// The bytes of a rounds file holding rounds in their order (keptRoundsOf
// reads them back the same when each holds together, one per playlist).
QByteArray keptRoundsBytesOf(const KeptRounds &rounds);

// round put first, in place of any earlier round of its playlist; the
// oldest rounds are dropped until the file fits MaxRoundsFileBytes. A round
// that alone would not fit, or that does not hold together, is not kept,
// and its playlist's earlier round is dropped all the same: the reopened
// playlist starts a new round.
KeptRounds withRound(KeptRounds rounds, const KeptRound &round);
// rounds without the one of playlist.
KeptRounds withoutRound(KeptRounds rounds, const QString &playlist);
// The round kept for playlist, when it was kept for the same entries (its
// fingerprint and rows both match); else nothing.
std::optional<KeptRound> roundOf(
    const KeptRounds &rounds, const QString &playlist, quint64 fingerprint, qint32 rows);

// One change a player makes: its playlist's new round (nullopt forgets the
// playlist). The round is kept under playlist, whatever its own says.
struct RoundChange {
    QString playlist;
    std::optional<KeptRound> round;
    bool operator==(const RoundChange &) const = default;
};
// rounds with changes applied in their order, as withRound and withoutRound
// apply each: another player's rounds stay, each changed playlist's round
// comes first as it was changed last.
KeptRounds withRoundChanges(KeptRounds rounds, const QList<RoundChange> &changes);

// The rounds of the rounds file at path (readKeptBytes, then keptRoundsOf):
// none unless it is a rounds file of ours of at most MaxRoundsFileBytes.
// Never follows a symbolic link nor waits on a pipe.
KeptRead<KeptRounds> readRoundsFile(const QString &path);
// Applies changes to the rounds the file at path holds now, under its lock
// (changeKeptFile: another player's rounds written meanwhile stay), and
// writes the whole file in place of the old one when that changes what it
// holds. A newer file or one that is no regular file is left as it is; a
// corrupt one is moved aside first. Why nothing was written; empty when
// written or nothing changed.
QString changeRoundsFile(
    const QString &path, const QList<RoundChange> &changes, int lockWaitMs = KeptFileLockWaitMs);

} // namespace tunvaro
