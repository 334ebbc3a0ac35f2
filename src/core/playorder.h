#pragma once

#include "core/rowchanges.h"

#include <QList>

#include <optional>
#include <random>
#include <vector>

// The order the playlist plays in: straight down, shuffled in rounds, with
// a song or the whole list repeated, and with a queue of entries to play
// next. Rows are the playlist's rows as they stand; every structure here
// follows the playlist's row changes (followRowChange's RowChange).
namespace tunvaro {

enum class RepeatMode : quint8 {
    None,
    Song, // the song plays again when it ends
    Playlist, // after the last entry (or the last of a round) playing goes on
};

// The random numbers of the shuffle: seeded anew at each run, and by a test
// with a seed of its own.
using OrderRandom = std::mt19937_64;
OrderRandom freshOrderRandom();

// A shuffle round: every row plays once before any plays again. The rows
// played so far are kept in the order they played, so Previous goes back
// through them and Next forward again; the next row not yet played is drawn
// at random, once, and stays drawn until it plays or leaves the playlist.
// Two 32-bit numbers a row; every change costs one pass at most.
class ShuffleRound {
public:
    // A new round of rows entries, none played.
    void restart(int rows);
    // A round as it was kept: the rows played in their order and where the
    // current song stands among them (-1: before the first). Nothing when
    // they do not hold together for rows entries.
    static std::optional<ShuffleRound> restored(int rows, const QList<quint32> &played, int at);

    int rows() const { return static_cast<int>(m_order.size()); }
    QList<quint32> playedRows() const;
    int at() const { return static_cast<int>(m_at); }

    // The row the round goes on to: forward again through rows played after
    // a step back, else the row drawn among those not yet played. When all
    // have played: -1, or with again, the first row of the next round,
    // drawn among all but the current one (unless it is the only row).
    // Asked again, it gives the same row until the round changes.
    int next(OrderRandom &random, bool again);
    // Goes on to the row next() gives, which becomes the current one (the
    // first of a new round starts that round); -1 when there is none.
    int forward(OrderRandom &random, bool again);
    // The row played before the current one, -1 at the first.
    int previous() const;
    // Goes back to the row previous() gives; -1 when there is none.
    int back();
    // A row chosen from outside becomes the current one: it counts as
    // played, and the round goes on from it.
    void choose(int row);
    // Follows a change of the playlist's rows: rows inserted join those not
    // yet played at random places, rows removed leave the round, rows moved
    // keep their place in it; a reset starts a new round.
    void follow(const RowChange &change, OrderRandom &random);

private:
    void place(qsizetype slot, quint32 row);
    void renumber(const RowChange &change);
    void rebuildSlots();

    std::vector<quint32> m_order; // slot -> row: the played first, in their order
    std::vector<quint32> m_slot; // row -> slot
    qsizetype m_played = 0; // slots [0, m_played) have played
    qsizetype m_at = -1; // the current song's slot, among the played
    bool m_drawn = false; // slot m_played holds the row next() drew
    qint64 m_nextRoundFirst = -1; // drawn for the round after this one
};

// Entries queued to play next, in the order queued, each once.
class PlayQueue {
public:
    // rows go to the end of the queue, in their order; a row already queued
    // keeps its place.
    void append(const QList<int> &rows);
    void clear();
    void remove(int row);
    // Counts the changes to the queue, so that whoever shows it can tell
    // when to show it again.
    quint64 revision() const { return m_revision; }
    bool isEmpty() const { return m_rows.isEmpty(); }
    int first() const { return m_rows.isEmpty() ? -1 : m_rows.constFirst(); }
    const QList<int> &rows() const { return m_rows; }
    // The row's place in the queue, from 1; 0 when it is not queued.
    int placeOf(int row) const;
    // Follows a change of the playlist's rows: a queued row removed leaves
    // the queue, a queued row moved stays queued; a reset empties it.
    void follow(const RowChange &change);

private:
    QList<int> m_rows;
    quint64 m_revision = 0;
};

// The order as a whole: Repeat Song when a song ends by itself, else the
// queue, then the shuffle round or the rows straight down, and Repeat
// Playlist at the end of either.
class PlayOrder {
public:
    explicit PlayOrder(OrderRandom random = freshOrderRandom());

    bool shuffle() const { return m_shuffle; }
    // Shuffle on starts a new round for rows entries, in which the current
    // one (if any, -1 for none) counts as played; off drops the round.
    void setShuffle(bool on, int rows, int current);
    // Shuffle on with a round kept from before, for the same rows.
    void resumeShuffle(ShuffleRound round);
    // A round kept for the playlist just opened: taken now while Shuffle is
    // on, else when Shuffle is next checked, unless the rows change first.
    void offerKept(ShuffleRound round);
    const ShuffleRound &round() const { return m_round; }
    RepeatMode repeat() const { return m_repeat; }
    void setRepeat(RepeatMode mode) { m_repeat = mode; }
    PlayQueue &queue() { return m_queue; }
    const PlayQueue &queue() const { return m_queue; }

    // The row to go on to from current in a playlist of rows entries, -1 for
    // none: when the song ends by itself (byItself), Repeat Song gives it
    // again. Asking again gives the same row until the order changes.
    int next(int current, int rows, bool byItself);
    // Goes on to that row: it leaves the queue, or takes its turn in the
    // round; the row, -1 for none.
    int forward(int current, int rows, bool byItself);
    // Goes on past a missing entry at current: back when goingBack, else on
    // in the queue, the round or straight down, never round to the first
    // entry nor into a new round, so a playlist of missing entries ends.
    int skip(int current, int rows, bool goingBack);
    // The row Previous goes to, -1 for none.
    int previous(int current, int rows) const;
    // Goes back to that row; -1 for none.
    int back(int current, int rows);
    // A row made current from outside (a double-click, Jump to Song, Play
    // on a chosen entry): it leaves the queue, and counts as played in the
    // round, which goes on from it.
    void choose(int row);
    void follow(const RowChange &change);

private:
    int goOn(int current, int rows, bool byItself, bool again, bool commit);

    OrderRandom m_random;
    bool m_shuffle = false;
    RepeatMode m_repeat = RepeatMode::None;
    ShuffleRound m_round;
    std::optional<ShuffleRound> m_kept;
    PlayQueue m_queue;
};

} // namespace tunvaro
