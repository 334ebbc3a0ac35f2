// The playlist's total against its budget, side by side in one run:
//   re-totalling a 10,000-entry playlist whose files were looked up before:
//   at most 1.5 times as long as 10,000 bare stat calls on the same files;
//   the first totalling of the same 10,000 files (every file read), bound by
//   the details layer's own speed, is shown beside it.
// The whole player window runs offscreen with the real file details behind
// it; the files are copies of one small mp3, written at start-up so that
// they sit in the page cache.
#include "../tests/support/listentries.h"
#include "app/player.h"
#include "benchsupport.h"
#include "details/tagfiledetails.h"
#include "routines/offthread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QListView>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

using namespace tunvaro;
using namespace tunvaro::bench;

namespace {

constexpr int FileCount = 10'000;

class SongFolder : public FixtureCopies {
public:
    static const SongFolder &instance()
    {
        static const SongFolder folder;
        return folder;
    }

    QStringList entries; // "01-Track 00000.mp3", ...

private:
    SongFolder()
        : FixtureCopies(QStringLiteral(TUNVARO_FIXTURES_DIR "/playback/tone.mp3"), FileCount, trackName)
    {
        for (const QString &name : names)
            entries.append(QStringLiteral("01-") + name);
    }
};

// A player whose playlist holds the 10,000 files, none looked up yet.
std::unique_ptr<Player> playerWithSongs(const SongFolder &songs)
{
    // Totals never reach the device.
    auto player = std::make_unique<Player>(desktopServices(std::make_unique<QuietDevice>()));
    test::addFolders(player->form().folders, QStringLiteral("01-") + songs.folder);
    player->form().state.FolderCount = 1;
    test::addEntries(player->form().playlist, songs.entries);
    return player;
}

// Totals the playlist: the lookups run on workers, and the total is shown
// once they are back.
void total(Player &player)
{
    player.playlistEditing().RefreshPlaylistTotals();
    while (pendingWork() > 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Each copy lasts 1541 ms, listed as 2 s: 20,000 s in all.
bool totalRight(Player &player)
{
    return player.form().DuPlist->text() == QStringLiteral("Tot.Time=  333' 20\"");
}

void BM_TotalsCached(benchmark::State &state)
{
    const SongFolder &songs = SongFolder::instance();
    const auto player = playerWithSongs(songs);
    total(*player);
    for (auto _ : state)
        total(*player);
    if (!totalRight(*player))
        state.SkipWithError("wrong total");
    state.SetItemsProcessed(state.iterations() * FileCount);
}
BENCHMARK(BM_TotalsCached)->Unit(benchmark::kMillisecond)->UseRealTime();

// The details layer alone answering the same 10,000 files from its cache:
// what the totalling adds is the difference to BM_TotalsCached.
void BM_DetailsCachedLookup(benchmark::State &state)
{
    const SongFolder &songs = SongFolder::instance();
    TagFileDetails details;
    QStringList names;
    for (const QString &entry : songs.entries)
        names.append(entry.mid(3));
    for (const QString &name : names)
        details.lookup(songs.folder, name);
    for (auto _ : state) {
        for (const QString &name : names) {
            const FileInfo info = details.lookup(songs.folder, name);
            benchmark::DoNotOptimize(info.duration.size());
        }
    }
    state.SetItemsProcessed(state.iterations() * FileCount);
}
BENCHMARK(BM_DetailsCachedLookup)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: one stat of each file and nothing else.
void BM_StatOnly(benchmark::State &state)
{
    statEach(state, SongFolder::instance().paths);
}
BENCHMARK(BM_StatOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TotalsFirst(benchmark::State &state)
{
    const SongFolder &songs = SongFolder::instance();
    for (auto _ : state) {
        state.PauseTiming();
        auto player = playerWithSongs(songs);
        state.ResumeTiming();
        total(*player);
        state.PauseTiming();
        const bool right = totalRight(*player);
        player.reset();
        state.ResumeTiming();
        if (!right) {
            state.SkipWithError("wrong total");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * FileCount);
}
BENCHMARK(BM_TotalsFirst)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();

// Prints the usual table, then the budget worked out from its figures, by
// wall-clock and by processor time (on a busy machine the second is the
// steadier). With --benchmark_repetitions the medians are used.
class BudgetReporter : public SummaryReporter {
public:
    void summarize() const override
    {
        const Times cached = times("BM_TotalsCached");
        const Times details = times("BM_DetailsCachedLookup");
        const Times statOnly = times("BM_StatOnly");
        const Times first = times("BM_TotalsFirst");
        if (cached.real <= 0 || statOnly.real <= 0)
            return;
        std::printf("\n10,000 entries, ms (wall / processor)\n");
        std::printf("  re-totalling, files looked up before: %7.2f / %7.2f\n", cached.real, cached.cpu);
        if (details.real > 0)
            std::printf("  the details layer's cached lookups:   %7.2f / %7.2f\n", details.real, details.cpu);
        std::printf("  bare stat calls:                      %7.2f / %7.2f\n", statOnly.real, statOnly.cpu);
        std::printf("  re-totalling / stat:                  %7.2f / %7.2f  (budget <= 1.5)\n",
            cached.real / statOnly.real, cached.cpu / statOnly.cpu);
        if (first.real > 0)
            std::printf("  first totalling, every file read:     %7.1f / %7.1f\n", first.real, first.cpu);
    }

private:
    void record(const Run &run) override
    {
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        if (run.run_type == Run::RT_Aggregate && !median)
            return;
        Times &t = m_times[run.run_name.function_name];
        if (t.fromMedian && !median)
            return;
        t = Times { run.GetAdjustedRealTime(), run.GetAdjustedCPUTime(), median };
    }

    struct Times {
        double real = 0; // milliseconds per iteration
        double cpu = 0;
        bool fromMedian = false;
    };

    Times times(const std::string &name) const
    {
        const auto found = m_times.find(name);
        return found == m_times.end() ? Times {} : found->second;
    }

    std::map<std::string, Times> m_times;
};

} // namespace

int main(int argc, char **argv)
{
    BudgetReporter reporter;
    return runWindowBenchmarks(
        argc, argv, [] { SongFolder::instance(); }, &reporter);
}
