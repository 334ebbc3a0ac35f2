// The window's responsiveness while the player works on many files, against
// its budgets, side by side in one run. A 2 ms timer on the window's thread
// records the longest gap between its ticks (the longest the window could not
// answer) from the moment an operation starts until it is shown in full and
// its total is final (no work left off the window's thread):
//   opening a folder of 10,000 files (the scan): at most 50 ms;
//   "all" of its 10,000 candidates, no details looked up yet: at most 50 ms;
//   opening a 10,000-entry playlist, no details looked up yet: at most 50 ms.
// Beside them, without the timer:
//   "all" of the same 10,000 candidates until the total is final, at most
//   0.6 times the details layer's own first lookups of the same files one
//   after another on one thread;
//   4,000 files handed over from outside (as a file manager's "Open With"
//   or a second start hands them over) until all are listed and totalled:
//   under 1 s.
// The whole player window runs offscreen, shown, with the real file details
// behind it. The files are copies of one small real mp3 (tone.mp3, written at
// start-up so that they sit in the page cache): empty files would be
// answered from their size alone, and the lookups would then neither load
// the worker threads nor compete with the window for the two cores.
#include "../tests/support/listentries.h"
#include "app/player.h"
#include "benchsupport.h"
#include "core/entries.h"
#include "core/folderregistry.h"
#include "core/pltfile.h"
#include "desktop/openrequests.h"
#include "details/tagfiledetails.h"
#include "routines/offthread.h"
#include "ui/form3.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

using namespace tunvaro;
using namespace tunvaro::bench;

namespace {

constexpr int FileCount = 10'000;
constexpr int HandedOver = 4'000;
constexpr int ProbeIntervalMs = 2;
constexpr int GiveUpMs = 60'000;
// How long the probe goes on once an operation is done.
constexpr int SettleMs = 300;

// The folder of copies, and a playlist of all of them in the same folder.
class SongFolder : public FixtureCopies {
public:
    static const SongFolder &instance()
    {
        static const SongFolder folder;
        return folder;
    }

    QString playlistPath;

private:
    SongFolder()
        : FixtureCopies(QStringLiteral(TUNVARO_FIXTURES_DIR "/playback/tone.mp3"), FileCount, trackName)
    {
        QStringList entries;
        for (const QString &name : names)
            entries.append(TextOfEntry(Entry { 1, name }));
        const QStringList folders { FolderText(1, folder) };
        playlistPath = m_playlistDir.filePath(QStringLiteral("all of them.plt"));
        writeCopy(playlistPath,
            playlistFileBytes(EntryFolderTag(entries.constFirst()), names.constFirst(), folders, entries));
    }

    QTemporaryDir m_playlistDir;
};

// Each copy lasts 1541 ms and is listed as 2 s.
QString totalCaptionOf(int files)
{
    const int seconds = 2 * files;
    return QStringLiteral("Tot.Time=  %1' %2\"").arg(seconds / 60).arg(seconds % 60);
}

// A shown player with nothing looked up yet, whose file dialogs answer nothing.
struct Rig {
    Rig()
    {
        Form1Services services;
        // The device is not part of these budgets.
        services.device = std::make_unique<QuietDevice>();
        services.details = std::make_unique<TagFileDetails>();
        services.dialogs = std::make_unique<FixedDialogs>(QString(), QString());
        auto counting = std::make_unique<CountingPrompts>();
        prompts = counting.get();
        services.prompts = std::move(counting);
        services.opener = std::make_unique<NoOpener>();
        player = std::make_unique<Player>(std::move(services));
        player->form().options().oMaintPlayList->setChecked(false);
        player->form().show();
        QCoreApplication::processEvents();
    }

    Form1 &form() { return player->form(); }

    bool listed(const QAbstractItemModel &list, int count)
    {
        return pendingWork() == 0 && list.rowCount() == count;
    }

    bool totalled(int count)
    {
        return prompts->shown == 0 && form().playlist.count() == count
            && form().DuPlist->text() == totalCaptionOf(count);
    }

    CountingPrompts *prompts = nullptr;
    std::unique_ptr<Player> player;
};

struct Outcome {
    bool finished = false;
    double wallMs = 0; // from the start of the operation until done held
    double longestGapMs = 0; // between the probe's ticks; 0 without the probe
};

// Runs start and then the event loop until done holds (at most GiveUpMs).
// With probe, a timer ticks every 2 ms on this thread meanwhile and for
// SettleMs after; the gap before its first tick covers start itself.
Outcome runUntil(const std::function<void()> &start, const std::function<bool()> &done, bool probe)
{
    Outcome outcome;
    bool gaveUp = false;
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [&gaveUp] { gaveUp = true; });

    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 longest = 0;
    const auto tick = [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - lastTick);
        lastTick = now;
    };
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(ProbeIntervalMs);
    QObject::connect(&ticker, &QTimer::timeout, tick);

    giveUp.start(GiveUpMs);
    if (probe)
        ticker.start();
    clock.start();
    start();
    while (!done() && !gaveUp)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const qint64 end = clock.nsecsElapsed();
    if (probe) {
        // What the window does once the result is in (laying out and
        // painting the lists) stalls it as much as the work before.
        bool settled = false;
        QTimer::singleShot(SettleMs, [&settled] { settled = true; });
        while (!settled)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        tick();
    }
    ticker.stop();
    outcome.finished = !gaveUp;
    outcome.wallMs = static_cast<double>(end) / 1e6;
    outcome.longestGapMs = static_cast<double>(longest) / 1e6;
    return outcome;
}

// Runs one operation per iteration on a fresh rig made by prepare, its time
// the wall time until done; longest_stall_ms is the longest gap over all
// iterations. check says what is wrong with the result, null when nothing is.
void measure(benchmark::State &state, bool probe, const std::function<void(Rig &)> &prepare,
    const std::function<void(Rig &)> &start, const std::function<bool(Rig &)> &done,
    const std::function<const char *(Rig &)> &check)
{
    double longest = 0;
    for (auto _ : state) {
        Rig rig;
        if (prepare)
            prepare(rig);
        const Outcome outcome = runUntil([&] { start(rig); }, [&] { return done(rig); }, probe);
        if (!outcome.finished) {
            state.SkipWithError("the operation did not end within 60 s");
            return;
        }
        if (const char *fault = check(rig)) {
            state.SkipWithError(fault);
            return;
        }
        state.SetIterationTime(outcome.wallMs / 1e3);
        longest = std::max(longest, outcome.longestGapMs);
    }
    if (probe)
        state.counters["longest_stall_ms"] = longest;
    state.SetItemsProcessed(state.iterations() * FileCount);
}

const char *candidatesListed(Rig &rig)
{
    return rig.form().candidates.count() == FileCount ? nullptr : "the scan missed files";
}

const char *allTotalled(Rig &rig)
{
    return rig.totalled(FileCount) ? nullptr : "the playlist is not all of the files, totalled";
}

void openFolder(Rig &rig)
{
    const SongFolder &songs = SongFolder::instance();
    rig.player->folders().openFolder(songs.folder + songs.names.constFirst());
}

// The folder opened and its candidates listed, before the clock starts.
void openFolderAndWait(Rig &rig)
{
    openFolder(rig);
    runUntil([] {}, [&rig] { return rig.listed(rig.form().candidates, FileCount); }, false);
}

void addAll(Rig &rig)
{
    rig.form().DaQui->setText(QStringLiteral("1"));
    rig.form().Quanti->setText(QStringLiteral("all"));
    rig.form().Tempo->setText(QStringLiteral("0"));
    rig.player->candidates().comAddG_Click();
}

bool playlistListed(Rig &rig)
{
    return rig.listed(rig.form().playlist, FileCount);
}

void BM_StallOpenFolder(benchmark::State &state)
{
    measure(
        state, true, {}, openFolder, [](Rig &rig) { return rig.listed(rig.form().candidates, FileCount); },
        candidatesListed);
}
BENCHMARK(BM_StallOpenFolder)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

void BM_StallAddAll(benchmark::State &state)
{
    measure(state, true, openFolderAndWait, addAll, playlistListed, allTotalled);
}
BENCHMARK(BM_StallAddAll)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

void BM_StallOpenPlaylist(benchmark::State &state)
{
    measure(
        state, true, {},
        [](Rig &rig) { rig.player->playlistFile().openPlaylist(SongFolder::instance().playlistPath); },
        playlistListed, allTotalled);
}
BENCHMARK(BM_StallOpenPlaylist)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

void BM_AddAllUntilTotalled(benchmark::State &state)
{
    measure(state, false, openFolderAndWait, addAll, playlistListed, allTotalled);
}
BENCHMARK(BM_AddAllUntilTotalled)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

[[maybe_unused]] const bool firstLookupRegistered
    = registerDetailsFirstLookup([]() -> const FixtureCopies & { return SongFolder::instance(); });

void BM_HandOver(benchmark::State &state)
{
    const SongFolder &songs = SongFolder::instance();
    QStringList paths;
    for (int i = 0; i < HandedOver; ++i)
        paths.append(songs.folder + songs.names.at(i));
    for (auto _ : state) {
        Rig rig;
        QStringList refused { QStringLiteral("not answered") };
        const Outcome outcome = runUntil(
            [&] {
                rig.player->desktop().open(
                    paths, songs.folder, [&refused](const OpenOutcome &answer) { refused = answer.refused; });
            },
            [&rig] {
                return rig.player->desktop().requests().idle() && rig.listed(rig.form().playlist, HandedOver);
            },
            false);
        if (!outcome.finished || !refused.isEmpty() || !rig.totalled(HandedOver)) {
            state.SkipWithError("the files were not all listed and totalled within 60 s");
            return;
        }
        state.SetIterationTime(outcome.wallMs / 1e3);
    }
    state.SetItemsProcessed(state.iterations() * HandedOver);
}
BENCHMARK(BM_HandOver)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// Prints the usual table, then the budgets worked out from its figures.
class BudgetReporter : public SummaryReporter {
public:
    void summarize() const override
    {
        std::printf("\nthe window's longest stall, ms (budget <= 50 ms each):\n");
        printStall("opening a folder of 10,000 files", "BM_StallOpenFolder");
        printStall("\"all\" of 10,000 candidates, nothing cached", "BM_StallAddAll");
        printStall("opening a 10,000-entry playlist, nothing cached", "BM_StallOpenPlaylist");
        const double addAll = figure("BM_AddAllUntilTotalled");
        const double lookups = figure("BM_DetailsFirstLookup");
        if (addAll > 0 && lookups > 0)
            std::printf("\"all\" of 10,000 until totalled: %7.1f ms, %4.2f x the first lookups on one "
                        "thread (%7.1f ms; budget <= 0.6 x)\n",
                addAll, addAll / lookups, lookups);
        if (const double handOver = figure("BM_HandOver"); handOver > 0)
            std::printf(
                "4,000 files handed over until listed and totalled: %7.1f ms (budget < 1000 ms)\n", handOver);
    }

private:
    void printStall(const char *what, const std::string &name) const
    {
        const double stall = figure(name + "/stall");
        if (stall > 0)
            std::printf("  %-48s %6.1f  (%s)\n", what, stall, stall <= 50 ? "within" : "MISSED");
    }

    // Milliseconds of time per iteration, and the longest stall.
    void record(const Run &run) override
    {
        if (run.error_occurred)
            return;
        const std::string name = run.run_name.function_name;
        setFigure(name, run.GetAdjustedRealTime());
        if (const auto stall = run.counters.find("longest_stall_ms"); stall != run.counters.end())
            setFigure(name + "/stall", stall->second.value);
    }
};

} // namespace

int main(int argc, char **argv)
{
    BudgetReporter reporter;
    return runWindowBenchmarks(
        argc, argv, [] { SongFolder::instance(); }, &reporter);
}
