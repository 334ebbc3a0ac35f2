// The folder and group commands against their budgets, side by side in one
// run, on a folder of 10,000 real mp3 files (copies of one small tagged
// file, written at start-up so that they sit in the page cache):
//   opening the folder (picking its first file) until its 10,000
//   candidates are listed: at most 150 ms; a folder of 10,000 FLAC files
//   (copies of a small tagged one) within 1.2 times the mp3 folder's time,
//   measured in the same run; in the window on screen, with
//   accessibility on (as when a screen reader runs), until they are listed
//   and painted: at most 100 ms;
//   "all" from the first candidate into an empty playlist, with the real
//   file details and nothing cached yet: at most 1.5 times the details
//   layer's own first lookups of the same files.
#include "../tests/support/listentries.h"
#include "app/player.h"
#include "benchsupport.h"
#include "details/tagfiledetails.h"
#include "routines/candidates.h"
#include "routines/folders.h"
#include "routines/offthread.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QListView>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace tunvaro;
using namespace tunvaro::bench;

namespace {

constexpr int FileCount = 10'000;

// Mixed letter case, so the list's own order has work to do.
QString mixedCaseName(int i, const QString &type)
{
    return QStringLiteral("%1 Track %2.%3")
        .arg(i % 3 ? QStringLiteral("side") : QStringLiteral("Side"))
        .arg(i, 5, 10, QLatin1Char('0'))
        .arg(type);
}

// The copies with their names sorted; paths keep the order written.
class SongFolder : public FixtureCopies {
public:
    static const SongFolder &instance()
    {
        static const SongFolder folder;
        return folder;
    }

private:
    SongFolder()
        : FixtureCopies(QStringLiteral(TUNVARO_FIXTURES_DIR "/details/id3v23.mp3"), FileCount,
            [](int i) { return mixedCaseName(i, QStringLiteral("mp3")); })
    {
        names.sort();
    }
};

class FlacFolder : public FixtureCopies {
public:
    static const FlacFolder &instance()
    {
        static const FlacFolder folder;
        return folder;
    }

private:
    FlacFolder()
        : FixtureCopies(QStringLiteral(TUNVARO_FIXTURES_DIR "/details/tone.flac"), FileCount,
            [](int i) { return mixedCaseName(i, QStringLiteral("flac")); })
    {
        names.sort();
    }
};

class NoPrompts : public Prompts {
public:
    void message(QWidget *, const QString &, const QString &, Icon) override { }
};

std::unique_ptr<Player> makePlayer(const FixtureCopies &songs)
{
    Form1Services services;
    // The device is not part of these budgets.
    services.device = std::make_unique<QuietDevice>();
    services.details = std::make_unique<TagFileDetails>();
    services.dialogs = std::make_unique<FixedDialogs>(songs.folder + songs.names.constFirst(), QString());
    services.prompts = std::make_unique<NoPrompts>();
    services.opener = std::make_unique<NoOpener>();
    return std::make_unique<Player>(std::move(services));
}

void openFolder(benchmark::State &state, const FixtureCopies &songs)
{
    auto player = makePlayer(songs);
    for (auto _ : state) {
        player->folders().ComOpen_Click();
        while (pendingWork() > 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (player->form().candidates.count() != FileCount) {
            state.SkipWithError("the scan missed files");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * FileCount);
}

void BM_OpenFolder(benchmark::State &state)
{
    openFolder(state, SongFolder::instance());
}
BENCHMARK(BM_OpenFolder)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenFolderOfFlac(benchmark::State &state)
{
    openFolder(state, FlacFolder::instance());
}
BENCHMARK(BM_OpenFolderOfFlac)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenFolderShownAccessible(benchmark::State &state)
{
    const SongFolder &songs = SongFolder::instance();
    QAccessible::setActive(true);
    auto player = makePlayer(songs);
    Form1 &f = player->form();
    f.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        player->folders().ComOpen_Click();
        while (pendingWork() > 0 || f.candidates.count() != FileCount)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        f.ListA->viewport()->repaint();
        // The accessible list a screen reader would walk, as it sees it now.
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(f.ListA);
        if (!list || list->childCount() < FileCount) {
            state.SkipWithError("the list is not known to accessibility");
            break;
        }
    }
    QAccessible::setActive(false);
    state.SetItemsProcessed(state.iterations() * FileCount);
}
BENCHMARK(BM_OpenFolderShownAccessible)->Unit(benchmark::kMillisecond)->UseRealTime();

[[maybe_unused]] const bool firstLookupRegistered
    = registerDetailsFirstLookup([]() -> const FixtureCopies & { return SongFolder::instance(); });

void BM_AddAll(benchmark::State &state)
{
    const SongFolder &songs = SongFolder::instance();
    for (auto _ : state) {
        state.PauseTiming();
        auto player = makePlayer(songs);
        Form1 &form = player->form();
        player->folders().ComOpen_Click();
        while (pendingWork() > 0 || form.candidates.count() != FileCount)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        form.DaQui->setText(QStringLiteral("1"));
        form.Quanti->setText(QStringLiteral("all"));
        form.Tempo->setText(QStringLiteral("0"));
        state.ResumeTiming();
        // Until the group is listed and its total counted.
        player->candidates().comAddG_Click();
        while (pendingWork() > 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.PauseTiming();
        const bool allAdded = form.playlist.count() == FileCount;
        player.reset();
        state.ResumeTiming();
        if (!allAdded) {
            state.SkipWithError("the group missed files");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * FileCount);
}
BENCHMARK(BM_AddAll)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();

// Prints the usual table, then the budgets worked out from its figures.
class BudgetReporter : public SummaryReporter {
public:
    void summarize() const override
    {
        const double open = figure("BM_OpenFolder");
        const double lookups = figure("BM_DetailsFirstLookup");
        const double addAll = figure("BM_AddAll");
        const double shown = figure("BM_OpenFolderShownAccessible");
        const double flac = figure("BM_OpenFolderOfFlac");
        if (open > 0)
            std::printf("\nopening a folder of 10,000 files: %6.1f ms (budget <= 150 ms)\n", open);
        if (open > 0 && flac > 0)
            std::printf(
                "the same of 10,000 FLAC files: %6.1f ms, %4.2f x the mp3 folder's (budget <= 1.2 x)\n", flac,
                flac / open);
        if (shown > 0)
            std::printf("the same, shown, painted, accessibility on: %6.1f ms (budget <= 100 ms)\n", shown);
        if (lookups > 0 && addAll > 0)
            std::printf("\"all\" of 10,000 into an empty playlist: %6.1f ms, %4.2f x the first lookups' "
                        "%6.1f ms (budget <= 1.5 x)\n",
                addAll, addAll / lookups, lookups);
    }

private:
    // Milliseconds of real time per iteration; with repetitions, their
    // median (which comes after the repetitions themselves).
    void record(const Run &run) override
    {
        if (run.error_occurred)
            return;
        if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
            return;
        setFigure(run.run_name.function_name, run.GetAdjustedRealTime());
    }
};

} // namespace

int main(int argc, char **argv)
{
    BudgetReporter reporter;
    return runWindowBenchmarks(
        argc, argv,
        [] {
            SongFolder::instance();
            FlacFolder::instance();
        },
        &reporter);
}
