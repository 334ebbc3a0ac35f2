// The order of play while shuffling, on a playlist of 1,000,000 entries, on
// this thread: checking Shuffle (a new round), each Next and Previous (at the
// start of a round, with half the round played so that the rows played so
// far are many, at its very end, and into a new round with Repeat
// Playlist), an entry added at the start, middle and end, an entry removed
// (one not yet played, one played, the current one), rows moved, and for
// information a played entry chosen again (a double-click). Each operation
// is timed on its own; the longest of each repetition counts. Beside them,
// what the round holds in memory: the process's resident memory after
// building a round less before (a fresh order, the allocator's free memory
// handed back first), over the rows; and the bytes the allocator hands out
// for it. Then, for information, the same through the whole player window
// (offscreen): Shuffle checked, an entry appended to the playlist and one
// deleted from it, each until the window has caught up.
//
// Budgets, each a median over 5 repetitions:
// - checking Shuffle at most 10 ms;
// - each Next and each Previous at most 10 ms, however much has played;
// - an entry added or removed, and rows moved, at most 10 ms each;
// - the round at most 8 bytes an entry (resident).
#include "app/player.h"
#include "benchsupport.h"
#include "core/entrylist.h"
#include "core/playorder.h"
#include "core/rowchanges.h"
#include "routines/offthread.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace tunvaro;
using namespace tunvaro::bench;

namespace {

constexpr int Rows = 1'000'000;
constexpr int Half = Rows / 2;
constexpr double BudgetMs = 10;
constexpr double BudgetBytes = 8;
constexpr int Repetitions = 5;

template <typename Operation> double msOf(Operation &&operation)
{
    QElapsedTimer timer;
    timer.start();
    operation();
    return double(timer.nsecsElapsed()) / 1e6;
}

// A shuffled order of Rows entries with played rows played (the last of
// them current), by a fixed seed.
struct Shuffled {
    explicit Shuffled(int played, RepeatMode repeat = RepeatMode::None)
        : order(OrderRandom(20240607))
    {
        order.setRepeat(repeat);
        order.setShuffle(true, Rows, -1);
        for (int i = 0; i < played; ++i)
            current = order.forward(current, Rows, false);
    }
    // The row now current in the round, -1 before the first.
    int roundCurrent() const
    {
        const ShuffleRound &round = order.round();
        return round.at() < 0 ? -1 : static_cast<int>(round.playedRows().at(round.at()));
    }

    PlayOrder order;
    int current = -1;
};

// Times one operation an iteration, given the order as setup leaves it;
// the iteration time is the operation's, and longest_ms the longest.
void timeEach(benchmark::State &state, const std::function<double()> &timedStep)
{
    double longest = 0;
    for (auto _ : state) {
        const double ms = timedStep();
        longest = std::max(longest, ms);
        state.SetIterationTime(ms / 1000);
    }
    state.counters["longest_ms"] = longest;
}

void BM_Shuffle(benchmark::State &state)
{
    // From a fresh order (nothing kept), and from Shuffle unchecked after a
    // round (its memory given back to the allocator).
    const bool fresh = state.range(0) == 0;
    Shuffled again(Half);
    timeEach(state, [&] {
        std::unique_ptr<PlayOrder> order;
        if (fresh) {
            order = std::make_unique<PlayOrder>(OrderRandom(7));
        } else {
            again.order.setShuffle(false, Rows, again.current);
        }
        PlayOrder &o = fresh ? *order : again.order;
        return msOf([&] { o.setShuffle(true, Rows, Half); });
    });
}

void BM_Next(benchmark::State &state)
{
    Shuffled s(static_cast<int>(state.range(0)));
    timeEach(state, [&] { return msOf([&] { s.current = s.order.forward(s.current, Rows, false); }); });
    if (s.current < 0)
        state.SkipWithError("the round ended while timing Next");
}

void BM_NextIntoNewRound(benchmark::State &state)
{
    // Repeat Playlist, the whole round played: Next starts the next round.
    std::unique_ptr<Shuffled> s;
    timeEach(state, [&] {
        s = std::make_unique<Shuffled>(Rows, RepeatMode::Playlist);
        const double ms = msOf([&] { s->current = s->order.forward(s->current, Rows, false); });
        if (s->order.round().playedRows().size() != 1)
            state.SkipWithError("Next did not start a new round");
        return ms;
    });
}

void BM_Previous(benchmark::State &state)
{
    // Back through the rows played, then Next forward again through them.
    const int played = static_cast<int>(state.range(0));
    Shuffled s(played);
    bool back = true;
    timeEach(state, [&] {
        if (s.order.previous(s.current, Rows) < 0)
            back = false;
        else if (s.order.round().at() + 1 >= played)
            back = true;
        return msOf([&] {
            s.current = back ? s.order.back(s.current, Rows) : s.order.forward(s.current, Rows, false);
        });
    });
}

// Where entries are added or removed: 0 the start, 1 the middle, 2 the end.
int rowAt(int where, int rows)
{
    return where == 0 ? 0 : (where == 1 ? rows / 2 : rows - 1);
}

void BM_Added(benchmark::State &state)
{
    Shuffled s(Half);
    const int where = static_cast<int>(state.range(0));
    timeEach(state, [&] {
        const int row = where == 2 ? Rows : rowAt(where, Rows);
        const double ms = msOf([&] { s.order.follow(RowChange { RowChange::Inserted, row, row }); });
        // The same row taken away again: every other row keeps its number.
        s.order.follow(RowChange { RowChange::Removed, row, row });
        return ms;
    });
}

enum Removal { NotPlayed, Played, Current };

void BM_Removed(benchmark::State &state)
{
    Shuffled s(Half);
    const auto removal = static_cast<Removal>(state.range(0));
    QList<quint32> played = s.order.round().playedRows();
    played.removeLast(); // the current one
    qsizetype nextPlayed = 0;
    int notPlayed = 0;
    timeEach(state, [&] {
        int row = 0;
        switch (removal) {
        case NotPlayed:
            do
                row = notPlayed++ * 7919 % Rows;
            while (played.contains(static_cast<quint32>(row)) || row == s.roundCurrent());
            break;
        case Played: row = static_cast<int>(played.at(nextPlayed++ % played.size())); break;
        case Current: row = s.roundCurrent(); break;
        }
        const double ms = msOf([&] { s.order.follow(RowChange { RowChange::Removed, row, row }); });
        // The row back, not yet played: every other row keeps its number.
        s.order.follow(RowChange { RowChange::Inserted, row, row });
        return ms;
    });
}

void BM_Moved(benchmark::State &state)
{
    // count rows from the start to the end and back again, in turns.
    Shuffled s(Half);
    const int count = static_cast<int>(state.range(0));
    bool down = true;
    timeEach(state, [&] {
        const RowChange change = down ? RowChange { RowChange::Moved, 0, count - 1, Rows }
                                      : RowChange { RowChange::Moved, Rows - count, Rows - 1, 0 };
        down = !down;
        return msOf([&] { s.order.follow(change); });
    });
}

void BM_ChoosePlayed(benchmark::State &state)
{
    // A row played near the start of the round chosen again: the rows
    // played after it move up one.
    Shuffled s(Half);
    const QList<quint32> played = s.order.round().playedRows();
    qsizetype k = 0;
    timeEach(state, [&] {
        const int row = static_cast<int>(played.at(k++));
        return msOf([&] { s.order.choose(row); });
    });
}

qint64 residentBytes()
{
    long size = 0;
    long resident = 0;
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &size, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return qint64(resident) * sysconf(_SC_PAGESIZE);
}

qint64 allocatedBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

void BM_RoundMemory(benchmark::State &state)
{
    double resident = 0;
    double allocated = 0;
    double residentAdded = 0;
    double allocatedAdded = 0;
    for (auto _ : state) {
        // Free memory handed back first, so that the round's pages are new.
        malloc_trim(0);
        auto order = std::make_unique<PlayOrder>(OrderRandom(11));
        const qint64 residentBefore = residentBytes();
        const qint64 allocatedBefore = allocatedBytes();
        order->setShuffle(true, Rows, -1);
        resident = double(residentBytes() - residentBefore) / Rows;
        allocated = double(allocatedBytes() - allocatedBefore) / Rows;
        // One entry added: the round grows in place or moves once.
        order->follow(RowChange { RowChange::Inserted, Half, Half });
        residentAdded = double(residentBytes() - residentBefore) / Rows;
        allocatedAdded = double(allocatedBytes() - allocatedBefore) / Rows;
        benchmark::DoNotOptimize(order->round().rows());
        order.reset();
    }
    state.counters["resident_bytes_per_entry"] = resident;
    state.counters["allocated_bytes_per_entry"] = allocated;
    state.counters["resident_after_add_per_entry"] = residentAdded;
    state.counters["allocated_after_add_per_entry"] = allocatedAdded;
}

// --- The same through the window --------------------------------------------

// Every file exists with a 3-minute duration, known without reading it.
class KnownDetails : public FileDetails {
public:
    FileInfo lookup(const QString &, const QString &) override
    {
        return FileInfo { true, QStringLiteral("0.03.00"), {}, {} };
    }
    std::optional<FileInfo> known(const QString &folder, const QString &name) override
    {
        return lookup(folder, name);
    }
};

void settle()
{
    while (pendingWork() != 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
}

// The player, shown, with Rows entries in its playlist in one insertion
// (bench_bigplaylist measures opening one), the middle one current.
std::unique_ptr<Player> playerWithRows()
{
    constexpr int Folders = 98;
    Form1Services services;
    services.device = std::make_unique<QuietDevice>();
    services.details = std::make_unique<KnownDetails>();
    services.dialogs = std::make_unique<FixedDialogs>(QString(), QString());
    services.prompts = std::make_unique<CountingPrompts>();
    services.opener = std::make_unique<NoOpener>();
    auto player = std::make_unique<Player>(std::move(services));
    Form1 &f = player->form();
    f.show();
    QStringList folders;
    for (int k = 1; k <= Folders; ++k)
        folders.append(QStringLiteral("/music/Album %1/").arg(k));
    f.folders.append(folders);
    f.state.FolderCount = Folders;
    EntryList entries;
    entries.reserve(Rows, qsizetype(Rows) * 16);
    for (int i = 0; i < Rows; ++i)
        entries.append(1 + i % Folders, trackName(i));
    f.playlist.append(entries);
    f.state.CurrentIndex = Half;
    settle();
    return player;
}

// Milliseconds from a change to the window until it has caught up.
template <typename Change> double settledMsOf(Change &&change)
{
    return msOf([&] {
        change();
        settle();
    });
}

// Each iteration: Shuffle checked (after unchecked), a user's add (one
// entry at the end of the playlist, taken away again) and a user's Delete
// (an entry past the middle, put back at the end). The window is made once
// a repetition; each figure is the longest of its kind.
void BM_Window(benchmark::State &state)
{
    const std::unique_ptr<Player> player = playerWithRows();
    Form1 &f = player->form();
    double shuffle = 0;
    double added = 0;
    double deleted = 0;
    int k = 0;
    for (auto _ : state) {
        f.mShuffle->setChecked(false);
        settle();
        const double shuffleMs = settledMsOf([&] { f.mShuffle->setChecked(true); });

        const double addedMs
            = settledMsOf([&] { f.playlist.append(EntryList { Entry(1, trackName(Rows)) }); });
        f.playlist.removeAt(f.playlist.count() - 1);
        settle();

        const int row = Half + 1 + (k++ * 7919) % (Half - 1);
        const Entry entry = f.playlist.at(row);
        const double deletedMs = settledMsOf([&] { f.playlist.removeAt(row); });
        f.playlist.append(EntryList { entry });
        settle();

        if (!f.order.shuffle() || f.order.round().rows() != Rows)
            state.SkipWithError("the window's order is not shuffling its rows");
        shuffle = std::max(shuffle, shuffleMs);
        added = std::max(added, addedMs);
        deleted = std::max(deleted, deletedMs);
        state.SetIterationTime((shuffleMs + addedMs + deletedMs) / 1000);
    }
    state.counters["shuffle_ms"] = shuffle;
    state.counters["added_ms"] = added;
    state.counters["deleted_ms"] = deleted;
}

struct Figure {
    const char *name;
    const char *what;
    const char *counter;
    bool budgeted;
};

// The benchmarks by name, in the order the summary lists them.
const Figure Figures[] = {
    { "Shuffle/fresh", "checking Shuffle (a fresh order)", "longest_ms", true },
    { "Shuffle/again", "checking Shuffle again after a round", "longest_ms", true },
    { "Next/start", "Next at the start of a round", "longest_ms", true },
    { "Next/half_played", "Next with half the round played", "longest_ms", true },
    { "Next/end", "Next at the end of a round", "longest_ms", true },
    { "Next/new_round", "Next into a new round (Repeat Playlist)", "longest_ms", true },
    { "Previous/start", "Previous and Next back near the start", "longest_ms", true },
    { "Previous/half_played", "Previous and Next back, half played", "longest_ms", true },
    { "Added/start", "an entry added at the start", "longest_ms", true },
    { "Added/middle", "an entry added in the middle", "longest_ms", true },
    { "Added/end", "an entry added at the end", "longest_ms", true },
    { "Removed/not_played", "an entry not yet played removed", "longest_ms", true },
    { "Removed/played", "a played entry removed", "longest_ms", true },
    { "Removed/current", "the current entry removed", "longest_ms", true },
    { "Moved/one", "one row moved to the end and back", "longest_ms", true },
    { "Moved/thousand", "1,000 rows moved to the end and back", "longest_ms", true },
    { "ChoosePlayed", "a played entry chosen again (info)", "longest_ms", false },
};

void registerCore()
{
    const auto timed
        = [](const char *name, void (*function)(benchmark::State &), qint64 arg, int iterations) {
              benchmark::RegisterBenchmark(name, function)
                  ->Arg(arg)
                  ->Iterations(iterations)
                  ->Repetitions(Repetitions)
                  ->UseManualTime()
                  ->Unit(benchmark::kMicrosecond);
          };
    timed("Shuffle/fresh", BM_Shuffle, 0, 10);
    timed("Shuffle/again", BM_Shuffle, 1, 10);
    timed("Next/start", BM_Next, 0, 10'000);
    timed("Next/half_played", BM_Next, Half, 10'000);
    timed("Next/end", BM_Next, Rows - 10'000, 10'000);
    timed("Next/new_round", BM_NextIntoNewRound, 0, 3);
    timed("Previous/start", BM_Previous, 100, 10'000);
    timed("Previous/half_played", BM_Previous, Half, 10'000);
    timed("Added/start", BM_Added, 0, 20);
    timed("Added/middle", BM_Added, 1, 20);
    timed("Added/end", BM_Added, 2, 20);
    timed("Removed/not_played", BM_Removed, NotPlayed, 20);
    timed("Removed/played", BM_Removed, Played, 20);
    timed("Removed/current", BM_Removed, Current, 20);
    timed("Moved/one", BM_Moved, 1, 20);
    timed("Moved/thousand", BM_Moved, 1000, 20);
    timed("ChoosePlayed", BM_ChoosePlayed, 0, 20);
    benchmark::RegisterBenchmark("RoundMemory", BM_RoundMemory)->Iterations(1)->Repetitions(Repetitions);
    timed("Window", BM_Window, 0, 5);
}

class BudgetReporter : public SummaryReporter {
public:
    void summarize() const override
    {
        std::printf("\nThe order of play while shuffling %d entries (medians of %d repetitions):\n", Rows,
            Repetitions);
        for (const Figure &f : Figures) {
            if (!has(f.name))
                continue;
            const double ms = figure(f.name);
            if (f.budgeted)
                std::printf("budget: %-45s longest %7.3f ms (at most %.0f ms: %s)\n", f.what, ms, BudgetMs,
                    ms <= BudgetMs ? "within" : "MISSED");
            else
                std::printf("        %-45s longest %7.3f ms\n", f.what, ms);
        }
        if (has("RoundMemory")) {
            const double resident = figure("RoundMemory");
            std::printf("budget: %-45s %7.3f bytes an entry resident (at most %.0f: %s)\n",
                "the round in memory", resident, BudgetBytes, resident <= BudgetBytes ? "within" : "MISSED");
            std::printf(
                "        %-45s %7.3f bytes an entry allocated\n", "", figure("RoundMemory/allocated"));
            std::printf("        %-45s %7.3f resident, %.3f allocated\n", "after one entry added",
                figure("RoundMemory/resident_added"), figure("RoundMemory/allocated_added"));
        }
        for (const char *name : { "Window/shuffle", "Window/added", "Window/deleted" }) {
            if (has("Window"))
                std::printf("        %-45s longest %7.3f ms\n", windowWhat(name), figure(name));
        }
    }

private:
    static const char *windowWhat(const std::string &name)
    {
        if (name == "Window/shuffle")
            return "window: Shuffle checked (info)";
        if (name == "Window/added")
            return "window: an entry appended (info)";
        return "window: an entry deleted (info)";
    }

    bool has(const std::string &name) const { return m_seen.count(name) != 0; }

    // The counters of each benchmark; with repetitions, their medians
    // (which come after the repetitions themselves).
    void record(const Run &run) override
    {
        if (run.error_occurred)
            return;
        if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
            return;
        const std::string name = run.run_name.function_name;
        const auto counter = [&run](const char *key) {
            const auto found = run.counters.find(key);
            return found == run.counters.end() ? 0.0 : found->second.value;
        };
        m_seen.insert(name);
        if (name == "RoundMemory") {
            setFigure(name, counter("resident_bytes_per_entry"));
            setFigure("RoundMemory/allocated", counter("allocated_bytes_per_entry"));
            setFigure("RoundMemory/resident_added", counter("resident_after_add_per_entry"));
            setFigure("RoundMemory/allocated_added", counter("allocated_after_add_per_entry"));
        } else if (name == "Window") {
            setFigure("Window/shuffle", counter("shuffle_ms"));
            setFigure("Window/added", counter("added_ms"));
            setFigure("Window/deleted", counter("deleted_ms"));
        } else {
            setFigure(name, counter("longest_ms"));
        }
    }

    std::set<std::string> m_seen;
};

} // namespace

int main(int argc, char **argv)
{
    BudgetReporter reporter;
    return runWindowBenchmarks(argc, argv, registerCore, &reporter);
}
