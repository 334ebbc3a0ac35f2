/*
 * Keeps per-playlist rounds (a playlist path, its fingerprint and row count, a position and the
 * rows played) as one binary file. The file holds a magic, a version and a round count, then each
 * round's little-endian fields, then an 8-byte Blake2b checksum of all that comes before it.
 * keptRoundsOf and keptRoundsBytesOf convert between the bytes and the list, and withRound,
 * withoutRound and withRoundChanges edit the list newest first under MaxRoundsFileBytes.
 * readRoundsFile and changeRoundsFile go through readKeptBytes and changeKeptFile, and every round
 * read or kept must pass roundHoldsTogether.
 */
#include "core/keptrounds.h"

#include <QCryptographicHash>
#include <QSet>
#include <QStringEncoder>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace tunvaro {

namespace {

// Every file starts with these bytes, and keptRoundsOf reports anything else as Corrupt.
constexpr char Magic[] = { 'T', 'V', 'R', 'O', 'U', 'N', 'D', 'S' };
constexpr quint32 FormatVersion = 1;
constexpr qint64 MagicBytes = sizeof(Magic);
// The magic, the version and the number of rounds.
constexpr qint64 HeaderBytes = MagicBytes + 4 + 4;
// The file's last eight bytes, taken from the start of the digest of everything before them.
constexpr qint64 ChecksumBytes = 8;
// A round's numbers beside its path and its rows: the path's length,
// fingerprint, rows, at and the number of rows played.
constexpr qint64 RoundFixedBytes = 4 + 8 + 4 + 4 + 4;
constexpr qint64 RowBytes = 4;

// Every hash here: the same bytes give the same on every run and machine.
constexpr auto HashAlgorithm = QCryptographicHash::Blake2b_256;

quint64 firstEightOf(QByteArrayView digest)
{
    // Blake2b_256 gives 32 bytes, so the first eight are always there to read.
    return qFromLittleEndian<quint64>(digest.data());
}

QByteArray checksumOf(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, HashAlgorithm).first(ChecksumBytes);
}

qint64 roundBytes(const KeptRound &round)
{
    // This is exactly what keptRoundsBytesOf writes for one round. A 6-byte path with 3 rows
    // played takes 24 + 6 + 12 = 42 bytes.
    return RoundFixedBytes + round.playlist.toUtf8().size() + RowBytes * round.played.size();
}

bool hasRepeats(const QList<quint32> &played, qint32 rows)
{
    // A mark a row where that stays small; else the rows sorted.
    constexpr qint32 MostMarked = 1 << 25;
    // This assumes every row is below rows, which roundHoldsTogether checks first. Up to 2^25 rows
    // the marks take at most 4 MiB of bits; past that, sorting a copy costs memory only by the
    // count of rows played.
    if (rows <= MostMarked) {
        std::vector<bool> seen(static_cast<size_t>(rows));
        for (quint32 row : played) {
            if (seen[row])
                return true;
            seen[row] = true;
        }
        return false;
    }
    QList<quint32> sorted = played;
    std::sort(sorted.begin(), sorted.end());
    return std::adjacent_find(sorted.cbegin(), sorted.cend()) != sorted.cend();
}

template <class T> void append(QByteArray &bytes, T value)
{
    char out[sizeof(T)];
    qToLittleEndian<T>(value, out);
    bytes.append(out, sizeof(T));
}

// Reads numbers off the bytes in order; once any would run past the end,
// every read fails.
class Reader {
public:
    Reader(const char *begin, qint64 size)
        : m_at(begin)
        , m_left(size)
    {
    }
    template <class T> bool read(T &value)
    {
        // A read too long for the bytes left returns false and leaves the position where it was.
        if (m_left < qint64(sizeof(T)))
            return false;
        value = qFromLittleEndian<T>(m_at);
        skip(sizeof(T));
        return true;
    }
    bool take(qint64 size, const char *&begin)
    {
        // A negative size is refused, and so is one past the end.
        if (size < 0 || m_left < size)
            return false;
        begin = m_at;
        skip(size);
        return true;
    }
    qint64 left() const { return m_left; }

private:
    void skip(qint64 size)
    {
        m_at += size;
        m_left -= size;
    }
    const char *m_at;
    qint64 m_left;
};

} // namespace

quint64 playlistFingerprint(const QStringList &songs)
{
    // Each entry's UTF-8, its length first, so that no two lists run
    // together the same; gathered into a buffer so that the hash is fed in
    // large pieces, not two calls an entry.
    QCryptographicHash hash(HashAlgorithm);
    // Stateless, so each song is encoded on its own and nothing carries over from one entry to the
    // next.
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    constexpr qsizetype LengthBytes = 8;
    std::vector<char> buffer(64 * 1024);
    qsizetype used = 0;
    for (const QString &song : songs) {
        // requiredSpace is an upper bound for the song's UTF-8. The buffer is flushed when the
        // entry might not fit, and it grows when one entry alone is larger than the buffer.
        const qsizetype most = LengthBytes + encoder.requiredSpace(song.size());
        if (used + most > qsizetype(buffer.size())) {
            hash.addData(QByteArrayView(buffer.data(), used));
            used = 0;
            if (most > qsizetype(buffer.size()))
                buffer.resize(static_cast<size_t>(most));
        }
        char *const lengthAt = buffer.data() + used;
        char *const end = encoder.appendToBuffer(lengthAt + LengthBytes, song);
        // The length slot is filled after encoding with the bytes actually written: "/a" gives the
        // length 2 and then its two bytes.
        qToLittleEndian<quint64>(static_cast<quint64>(end - lengthAt - LengthBytes), lengthAt);
        used = end - buffer.data();
    }
    hash.addData(QByteArrayView(buffer.data(), used));
    return firstEightOf(hash.resultView());
}

bool roundHoldsTogether(const KeptRound &round)
{
    // The playlist must be an absolute path, rows must not be negative, and no more rows can be
    // played than the playlist has.
    if (!round.playlist.startsWith(QLatin1Char('/')) || round.rows < 0 || round.played.size() > round.rows)
        return false;
    // The position at is -1 or an index into played.
    if (round.at < -1 || round.at >= round.played.size())
        return false;
    const quint32 rows = static_cast<quint32>(round.rows);
    // Each row must be below rows before hasRepeats runs, because it marks rows by index.
    if (std::any_of(round.played.cbegin(), round.played.cend(), [rows](quint32 row) { return row >= rows; }))
        return false;
    return !hasRepeats(round.played, round.rows);
}

qint64 roundsFileBytes(const KeptRounds &rounds)
{
    qint64 total = HeaderBytes + ChecksumBytes;
    for (const KeptRound &round : rounds)
        total += roundBytes(round);
    return total;
}

KeptRead<KeptRounds> keptRoundsOf(const QByteArray &bytes)
{
    KeptRead<KeptRounds> read;
    read.state = KeptState::Corrupt;
    if (bytes.size() < HeaderBytes || std::memcmp(bytes.constData(), Magic, MagicBytes) != 0)
        return read;
    const quint32 version = qFromLittleEndian<quint32>(bytes.constData() + MagicBytes);
    // A newer version may count its checksum otherwise: it is not looked at.
    if (version > FormatVersion) {
        read.state = KeptState::Newer;
        return read;
    }
    if (version != FormatVersion || bytes.size() < HeaderBytes + ChecksumBytes)
        return read;
    const qint64 bodyBytes = bytes.size() - ChecksumBytes;
    // The checksum covers the header and every round, everything but its own eight bytes.
    if (checksumOf(QByteArrayView(bytes).first(bodyBytes)) != QByteArrayView(bytes).sliced(bodyBytes))
        return read;

    const quint32 count = qFromLittleEndian<quint32>(bytes.constData() + MagicBytes + 4);
    Reader reader(bytes.constData() + HeaderBytes, bodyBytes - HeaderBytes);
    KeptRounds rounds;
    // The count comes from the file, so the reservation is capped by what the remaining bytes
    // could hold at RoundFixedBytes each.
    rounds.reserve(std::min<qint64>(count, reader.left() / RoundFixedBytes));
    QSet<QString> seen;
    for (quint32 n = 0; n < count; ++n) {
        KeptRound round;
        quint32 pathBytes = 0;
        const char *path = nullptr;
        quint32 playedCount = 0;
        const char *played = nullptr;
        // Any field that runs past the end makes the whole file Corrupt. The product is a qint64,
        // so a large playedCount cannot wrap.
        if (!reader.read(pathBytes) || !reader.take(pathBytes, path) || !reader.read(round.fingerprint)
            || !reader.read(round.rows) || !reader.read(round.at) || !reader.read(playedCount)
            || !reader.take(RowBytes * playedCount, played))
            return read;
        round.playlist = QString::fromUtf8(path, pathBytes);
        round.played.resize(playedCount);
        for (quint32 row = 0; row < playedCount; ++row)
            round.played[row] = qFromLittleEndian<quint32>(played + RowBytes * row);
        // A round that fails its checks, or repeats a playlist already read, is dropped while the
        // rest are kept, so the first round of a playlist wins.
        if (!roundHoldsTogether(round) || seen.contains(round.playlist))
            continue;
        seen.insert(round.playlist);
        rounds.append(std::move(round));
    }
    // Bytes past the rounds said are not ours either.
    if (reader.left() != 0)
        return read;
    read.value = std::move(rounds);
    read.state = KeptState::Ours;
    return read;
}

QByteArray keptRoundsBytesOf(const KeptRounds &rounds)
{
    QByteArray bytes;
    bytes.reserve(roundsFileBytes(rounds));
    bytes.append(Magic, MagicBytes);
    append<quint32>(bytes, FormatVersion);
    append<quint32>(bytes, static_cast<quint32>(rounds.size()));
    for (const KeptRound &round : rounds) {
        const QByteArray path = round.playlist.toUtf8();
        append<quint32>(bytes, static_cast<quint32>(path.size()));
        bytes.append(path);
        append<quint64>(bytes, round.fingerprint);
        append<qint32>(bytes, round.rows);
        append<qint32>(bytes, round.at);
        append<quint32>(bytes, static_cast<quint32>(round.played.size()));
        for (quint32 row : round.played)
            append<quint32>(bytes, row);
    }
    // The checksum covers everything appended so far, which is the body keptRoundsOf checks.
    bytes.append(checksumOf(bytes));
    return bytes;
}

KeptRounds withRound(KeptRounds rounds, const KeptRound &round)
{
    // The playlist's old round is removed even when the new one is then refused below.
    rounds = withoutRound(std::move(rounds), round.playlist);
    const qint64 added = roundBytes(round);
    // A round too large to fit in a file of its own is refused.
    if (!roundHoldsTogether(round) || HeaderBytes + added + ChecksumBytes > MaxRoundsFileBytes)
        return rounds;
    qint64 total = roundsFileBytes(rounds) + added;
    // The oldest rounds, at the end, go first until the new one fits; prepending it keeps the list
    // newest first.
    while (total > MaxRoundsFileBytes) {
        total -= roundBytes(rounds.constLast());
        rounds.removeLast();
    }
    rounds.prepend(round);
    return rounds;
}

KeptRounds withoutRound(KeptRounds rounds, const QString &playlist)
{
    rounds.removeIf([&playlist](const KeptRound &r) { return r.playlist == playlist; });
    return rounds;
}

std::optional<KeptRound> roundOf(
    const KeptRounds &rounds, const QString &playlist, quint64 fingerprint, qint32 rows)
{
    for (const KeptRound &round : rounds) {
        // Only the playlist's first round is compared. A different fingerprint or row count gives
        // nothing, with no further search.
        if (round.playlist != playlist)
            continue;
        if (round.fingerprint == fingerprint && round.rows == rows)
            return round;
        return std::nullopt;
    }
    return std::nullopt;
}

KeptRounds withRoundChanges(KeptRounds rounds, const QList<RoundChange> &changes)
{
    for (const RoundChange &change : changes) {
        // A change without a round deletes that playlist's round.
        if (!change.round) {
            rounds = withoutRound(std::move(rounds), change.playlist);
            continue;
        }
        KeptRound round = *change.round;
        // The change's playlist replaces whatever path the given round carries.
        round.playlist = change.playlist;
        rounds = withRound(std::move(rounds), round);
    }
    return rounds;
}

KeptRead<KeptRounds> readRoundsFile(const QString &path)
{
    const KeptBytes read = readKeptBytes(path, MaxRoundsFileBytes);
    if (read.state != KeptState::Ours)
        return { {}, read.state };
    KeptRead<KeptRounds> rounds = keptRoundsOf(read.bytes);
    // A file that is Newer or Corrupt gives its state with an empty list.
    if (rounds.state != KeptState::Ours)
        rounds.value.clear();
    return rounds;
}

QString changeRoundsFile(const QString &path, const QList<RoundChange> &changes, int lockWaitMs)
{
    return changeKeptFile(path, MaxRoundsFileBytes, lockWaitMs, [&changes](const KeptBytes &read) {
        // A file that cannot be read as Ours is treated as an empty list, and the changes are
        // applied to that.
        KeptRead<KeptRounds> now { {}, read.state };
        if (read.state == KeptState::Ours)
            now = keptRoundsOf(read.bytes);
        if (now.state != KeptState::Ours)
            now.value.clear();
        const KeptRounds changed = withRoundChanges(now.value, changes);
        // A file that would hold the same is left untouched.
        if (changed == now.value)
            return KeptChange { now.state, std::nullopt };
        return KeptChange { now.state, keptRoundsBytesOf(changed) };
    });
}

} // namespace tunvaro
