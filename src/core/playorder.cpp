#include "core/playorder.h"

#include "core/transitions.h"

#include <QSet>

#include <algorithm>
#include <utility>

namespace tunvaro {

namespace {

// A number from lo to hi, both included.
qsizetype drawn(OrderRandom &random, qsizetype lo, qsizetype hi)
{
    return std::uniform_int_distribution<qsizetype>(lo, hi)(random);
}

// Where row goes when change is made to the rows, or -1 when it is removed.
qint64 rowAfter(const RowChange &change, qint64 row)
{
    const qint64 first = change.first;
    const qint64 last = change.last;
    const qint64 count = change.count();
    switch (change.kind) {
    case RowChange::Inserted: return row >= first ? row + count : row;
    case RowChange::Removed: return row < first ? row : (row > last ? row - count : -1);
    case RowChange::Moved:
        if (row >= first && row <= last)
            return row + (change.before > last ? change.before - count - first : change.before - first);
        if (change.before > last && row > last && row < change.before)
            return row - count;
        if (change.before < first && row >= change.before && row < first)
            return row + count;
        return row;
    case RowChange::Reset: break;
    }
    return row;
}

} // namespace

OrderRandom freshOrderRandom()
{
    std::random_device device;
    std::seed_seq seed { device(), device(), device(), device() };
    return OrderRandom(seed);
}

// --- ShuffleRound ----------------------------------------------------------

void ShuffleRound::restart(int rows)
{
    // One pass over memory kept from the round before when it is large
    // enough, with nothing cleared first.
    const quint32 n = static_cast<quint32>(std::max(rows, 0));
    m_order.clear();
    m_slot.clear();
    // Room for a few rows added later (8 KB), so the first of them copy
    // nothing.
    const size_t room = size_t(n) + 1024;
    m_order.reserve(room);
    m_slot.reserve(room);
    for (quint32 i = 0; i < n; ++i) {
        m_order.push_back(i);
        m_slot.push_back(i);
    }
    m_played = 0;
    m_at = -1;
    m_drawn = false;
    m_nextRoundFirst = -1;
}

std::optional<ShuffleRound> ShuffleRound::restored(int rows, const QList<quint32> &played, int at)
{
    if (rows < 0 || played.size() > rows || at < -1 || at >= played.size())
        return std::nullopt;
    ShuffleRound round;
    round.restart(rows);
    for (const quint32 row : played) {
        if (row >= static_cast<quint32>(rows) || round.m_slot[row] < round.m_played)
            return std::nullopt;
        round.place(round.m_played++, row);
    }
    round.m_at = at;
    return round;
}

QList<quint32> ShuffleRound::playedRows() const
{
    return QList<quint32>(m_order.begin(), m_order.begin() + m_played);
}

// Puts row at slot, and the row that stood there where row stood.
void ShuffleRound::place(qsizetype slot, quint32 row)
{
    const quint32 from = m_slot[row];
    const quint32 other = m_order[static_cast<size_t>(slot)];
    m_order[from] = other;
    m_slot[other] = from;
    m_order[static_cast<size_t>(slot)] = row;
    m_slot[row] = static_cast<quint32>(slot);
}

int ShuffleRound::next(OrderRandom &random, bool again)
{
    const qsizetype rows = m_order.size();
    if (m_at + 1 < m_played)
        return static_cast<int>(m_order[static_cast<size_t>(m_at + 1)]);
    if (m_played < rows) {
        if (!m_drawn) {
            place(m_played, m_order[static_cast<size_t>(drawn(random, m_played, rows - 1))]);
            m_drawn = true;
        }
        return static_cast<int>(m_order[static_cast<size_t>(m_played)]);
    }
    if (!again || rows == 0)
        return -1;
    if (m_nextRoundFirst < 0) {
        // Never the song that just ended, when there is another.
        const qint64 current = m_at >= 0 ? m_order[static_cast<size_t>(m_at)] : -1;
        if (rows == 1 || current < 0) {
            m_nextRoundFirst = drawn(random, 0, rows - 1);
        } else {
            const qsizetype k = drawn(random, 0, rows - 2);
            m_nextRoundFirst = k < current ? k : k + 1;
        }
    }
    return static_cast<int>(m_nextRoundFirst);
}

int ShuffleRound::previous() const
{
    return m_at >= 1 ? static_cast<int>(m_order[static_cast<size_t>(m_at - 1)]) : -1;
}

int ShuffleRound::forward(OrderRandom &random, bool again)
{
    const int row = next(random, again);
    if (row < 0)
        return -1;
    if (m_at + 1 < m_played) {
        ++m_at;
    } else if (m_played < static_cast<qsizetype>(m_order.size())) {
        m_at = m_played++;
        m_drawn = false;
    } else {
        restart(rows());
        place(0, static_cast<quint32>(row));
        m_played = 1;
        m_at = 0;
    }
    return row;
}

int ShuffleRound::back()
{
    if (m_at < 1)
        return -1;
    return static_cast<int>(m_order[static_cast<size_t>(--m_at)]);
}

void ShuffleRound::choose(int row)
{
    if (row < 0 || row >= rows())
        return;
    const quint32 r = static_cast<quint32>(row);
    const qsizetype slot = m_slot[r];
    if (slot == m_at)
        return;
    if (slot >= m_played) {
        // The chosen row takes the drawn row's turn; that one goes back
        // among those not yet played.
        place(m_played, r);
        m_at = m_played++;
        m_drawn = false;
        m_nextRoundFirst = -1;
        return;
    }
    // A row played earlier in the round, chosen again: it becomes the last
    // played, and the round goes on from it.
    std::rotate(m_order.begin() + slot, m_order.begin() + slot + 1, m_order.begin() + m_played);
    for (qsizetype s = slot; s < m_played; ++s)
        m_slot[m_order[static_cast<size_t>(s)]] = static_cast<quint32>(s);
    m_at = m_played - 1;
}

void ShuffleRound::rebuildSlots()
{
    m_slot.resize(m_order.size());
    for (size_t s = 0; s < m_order.size(); ++s)
        m_slot[m_order[s]] = static_cast<quint32>(s);
}

// Gives every row its number after change, leaving out the rows removed,
// with the played ones still first and in their order.
void ShuffleRound::renumber(const RowChange &change)
{
    size_t kept = 0;
    qsizetype played = 0;
    qsizetype at = -1;
    bool drawnKept = false;
    for (size_t s = 0; s < m_order.size(); ++s) {
        const qint64 now = rowAfter(change, m_order[s]);
        if (now < 0)
            continue;
        const qsizetype slot = static_cast<qsizetype>(s);
        if (slot < m_played)
            ++played;
        if (slot <= m_at)
            at = static_cast<qsizetype>(kept);
        if (m_drawn && slot == m_played)
            drawnKept = true;
        m_order[kept++] = static_cast<quint32>(now);
    }
    m_order.resize(kept);
    m_played = played;
    m_at = at;
    m_drawn = drawnKept;
    if (m_nextRoundFirst >= 0)
        m_nextRoundFirst = rowAfter(change, m_nextRoundFirst);
    if (m_played < static_cast<qsizetype>(m_order.size()))
        m_nextRoundFirst = -1;
}

void ShuffleRound::follow(const RowChange &change, OrderRandom &random)
{
    if (change.kind == RowChange::Reset) {
        restart(change.rows);
        return;
    }
    const qsizetype rows = m_order.size();
    if (change.first < 0 || change.last < change.first
        || (change.kind != RowChange::Inserted && change.last >= rows)
        || (change.kind == RowChange::Inserted && change.first > rows))
        return;
    if (change.kind != RowChange::Inserted) {
        renumber(change);
        rebuildSlots();
        return;
    }
    // Rows inserted: the rows after them move down, each keeping its slot;
    // each new row goes to a random place among those not yet played
    // (after the drawn one, which keeps its turn). The two lists grow by a
    // little more than they need, so that rows added one at a time do not
    // copy them each time, and stay close to two numbers a row.
    const qsizetype count = change.count();
    const auto grow = [count](std::vector<quint32> &list) {
        if (list.capacity() < list.size() + static_cast<size_t>(count))
            list.reserve(
                list.size() + static_cast<size_t>(count) + std::max<size_t>(1024, list.size() / 256));
    };
    grow(m_order);
    grow(m_slot);
    const quint32 first = static_cast<quint32>(change.first);
    for (quint32 &row : m_order) {
        if (row >= first)
            row += static_cast<quint32>(count);
    }
    m_slot.insert(m_slot.begin() + change.first, static_cast<size_t>(count), 0);
    if (m_nextRoundFirst >= change.first)
        m_nextRoundFirst += count;
    for (int row = change.first; row <= change.last; ++row) {
        const qsizetype end = m_order.size();
        m_order.push_back(static_cast<quint32>(row));
        m_slot[static_cast<size_t>(row)] = static_cast<quint32>(end);
        const qsizetype to = drawn(random, m_played + (m_drawn ? 1 : 0), end);
        place(to, static_cast<quint32>(row));
    }
    m_nextRoundFirst = -1;
}

// --- PlayQueue -------------------------------------------------------------

void PlayQueue::clear()
{
    if (!m_rows.isEmpty())
        ++m_revision;
    m_rows.clear();
}

void PlayQueue::append(const QList<int> &rows)
{
    ++m_revision;
    QSet<int> queued(m_rows.cbegin(), m_rows.cend());
    for (const int row : rows) {
        if (row >= 0 && !queued.contains(row)) {
            m_rows.append(row);
            queued.insert(row);
        }
    }
}

void PlayQueue::remove(int row)
{
    if (m_rows.removeOne(row))
        ++m_revision;
}

int PlayQueue::placeOf(int row) const
{
    return static_cast<int>(m_rows.indexOf(row)) + 1;
}

void PlayQueue::follow(const RowChange &change)
{
    if (m_rows.isEmpty())
        return;
    ++m_revision;
    if (change.kind == RowChange::Reset) {
        m_rows.clear();
        return;
    }
    QList<int> kept;
    kept.reserve(m_rows.size());
    for (const int row : std::as_const(m_rows)) {
        if (const qint64 now = rowAfter(change, row); now >= 0)
            kept.append(static_cast<int>(now));
    }
    m_rows = std::move(kept);
}

// --- PlayOrder -------------------------------------------------------------

PlayOrder::PlayOrder(OrderRandom random)
    : m_random(std::move(random))
{
}

void PlayOrder::setShuffle(bool on, int rows, int current)
{
    m_shuffle = on;
    if (!on) {
        // Its memory stays for the next round, which then starts sooner.
        m_round.restart(0);
        return;
    }
    if (m_kept && m_kept->rows() == rows)
        m_round = *std::exchange(m_kept, std::nullopt);
    else
        m_round.restart(rows);
    m_round.choose(current);
}

void PlayOrder::resumeShuffle(ShuffleRound round)
{
    m_shuffle = true;
    m_round = std::move(round);
}

void PlayOrder::offerKept(ShuffleRound round)
{
    if (m_shuffle)
        resumeShuffle(std::move(round));
    else
        m_kept = std::move(round);
}

// The row after current, and with commit the order goes there: Repeat Song
// when the song ended by itself, else the queue, the round or the rows
// straight down, round to the first (or into a new round) when again.
int PlayOrder::goOn(int current, int rows, bool byItself, bool again, bool commit)
{
    if (byItself && m_repeat == RepeatMode::Song && current >= 0 && current < rows)
        return current;
    if (!m_queue.isEmpty()) {
        const int row = m_queue.first();
        if (commit)
            choose(row);
        return row;
    }
    if (m_shuffle)
        return commit ? m_round.forward(m_random, again) : m_round.next(m_random, again);
    if (const int below = NextTarget(current, rows); below >= 0 || !again)
        return below;
    return rows > 0 ? 0 : -1;
}

int PlayOrder::next(int current, int rows, bool byItself)
{
    return goOn(current, rows, byItself, m_repeat == RepeatMode::Playlist, false);
}

int PlayOrder::forward(int current, int rows, bool byItself)
{
    return goOn(current, rows, byItself, m_repeat == RepeatMode::Playlist, true);
}

int PlayOrder::skip(int current, int rows, bool goingBack)
{
    if (goingBack)
        return back(current, rows);
    return goOn(current, rows, false, false, true);
}

int PlayOrder::previous(int current, int rows) const
{
    if (m_shuffle)
        return m_round.previous();
    return PreviousTarget(current, rows);
}

int PlayOrder::back(int current, int rows)
{
    if (m_shuffle)
        return m_round.back();
    return previous(current, rows);
}

void PlayOrder::choose(int row)
{
    m_queue.remove(row);
    if (m_shuffle)
        m_round.choose(row);
}

void PlayOrder::follow(const RowChange &change)
{
    m_kept.reset();
    m_queue.follow(change);
    if (m_shuffle)
        m_round.follow(change, m_random);
}

} // namespace tunvaro
