// The file details layer against its budgets, side by side in one run:
//   first lookups of 10,000 mp3 files: at least 80% of the throughput of a
//   bare TagLib FileRef loop over the same files;
//   the same 10,000 again, answered from the cache: at most 10 ms in all
//   (shown beside the same number of bare stat calls, its floor);
//   first lookups at least 20 times as fast as GStreamer's discoverer.
// The files are copies of one small tagged mp3, written at start-up so that
// they sit in the page cache.
#include "benchsupport.h"
#include "details/tagfiledetails.h"

#include <QStringList>
#include <QUrl>

#include <benchmark/benchmark.h>
#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <cstdio>
#include <memory>

using namespace tunvaro;
using namespace tunvaro::bench;

namespace {

constexpr int FileCount = 10'000;
constexpr int DiscovererSample = 200;

const FixtureCopies &songFolder()
{
    static const FixtureCopies songs(
        QStringLiteral(TUNVARO_FIXTURES_DIR "/details/id3v23.mp3"), FileCount, trackName);
    return songs;
}

void lookUpAll(TagFileDetails &details, const FixtureCopies &songs)
{
    for (const QString &name : songs.names) {
        const FileInfo info = details.lookup(songs.folder, name);
        benchmark::DoNotOptimize(info.duration.size() + info.artist.size());
    }
}

void BM_TagLibFileRef(benchmark::State &state)
{
    const FixtureCopies &songs = songFolder();
    for (auto _ : state) {
        for (const QByteArray &path : songs.paths) {
            const TagLib::FileRef file(path.constData());
            benchmark::DoNotOptimize(file.audioProperties()->lengthInMilliseconds());
            benchmark::DoNotOptimize(file.tag()->artist().size() + file.tag()->year());
        }
    }
    state.SetItemsProcessed(state.iterations() * FileCount);
}
BENCHMARK(BM_TagLibFileRef)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();

void BM_DetailsFirstLookup(benchmark::State &state)
{
    const FixtureCopies &songs = songFolder();
    for (auto _ : state) {
        state.PauseTiming();
        auto details = std::make_unique<TagFileDetails>();
        state.ResumeTiming();
        lookUpAll(*details, songs);
        state.PauseTiming();
        details.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * FileCount);
}
BENCHMARK(BM_DetailsFirstLookup)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();

void BM_DetailsCachedLookup(benchmark::State &state)
{
    const FixtureCopies &songs = songFolder();
    TagFileDetails details;
    lookUpAll(details, songs);
    for (auto _ : state)
        lookUpAll(details, songs);
    state.SetItemsProcessed(state.iterations() * FileCount);
}
BENCHMARK(BM_DetailsCachedLookup)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor under a cached lookup: one stat of each file and nothing else.
void BM_StatOnly(benchmark::State &state)
{
    statEach(state, songFolder().paths);
}
BENCHMARK(BM_StatOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Discoverer(benchmark::State &state)
{
    const FixtureCopies &songs = songFolder();
    GstDiscoverer *discoverer = gst_discoverer_new(GstClockTime { 5'000'000'000 }, nullptr);
    if (!discoverer) {
        state.SkipWithError("no discoverer");
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < DiscovererSample; ++i) {
            const QByteArray uri = QUrl::fromLocalFile(songs.folder + songs.names.at(i)).toEncoded();
            GstDiscovererInfo *info = gst_discoverer_discover_uri(discoverer, uri.constData(), nullptr);
            if (info) {
                benchmark::DoNotOptimize(gst_discoverer_info_get_duration(info));
                (g_object_unref)(info); // not the macro: it casts C-style
            }
        }
    }
    (g_object_unref)(discoverer);
    state.SetItemsProcessed(state.iterations() * DiscovererSample);
}
BENCHMARK(BM_Discoverer)->Unit(benchmark::kMillisecond)->UseRealTime();

// Prints the usual table, then the budgets worked out from its figures.
class BudgetReporter : public SummaryReporter {
public:
    void summarize() const override
    {
        const double fileRef = figure("BM_TagLibFileRef");
        const double first = figure("BM_DetailsFirstLookup");
        const double cached = figure("BM_DetailsCachedLookup");
        const double statOnly = figure("BM_StatOnly");
        const double discoverer = figure("BM_Discoverer");
        if (fileRef <= 0 || first <= 0 || cached <= 0 || statOnly <= 0 || discoverer <= 0)
            return;
        std::printf("\nfirst lookups vs bare FileRef:   %5.1f%% of its throughput (budget >= 80%%)\n",
            100.0 * first / fileRef);
        std::printf(
            "10,000 cached lookups:           %5.2f ms (budget <= 10 ms)\n", 1000.0 * FileCount / cached);
        std::printf("  of which 10,000 bare stat calls: %5.2f ms\n", 1000.0 * FileCount / statOnly);
        std::printf("first lookups vs discoverer:     %5.0fx as fast (budget >= 20x)\n", first / discoverer);
    }

private:
    // Files per second.
    void record(const Run &run) override
    {
        const auto items = run.counters.find("items_per_second");
        if (items != run.counters.end())
            setFigure(run.run_name.function_name, items->second);
    }
};

} // namespace

int main(int argc, char **argv)
{
    gst_init(&argc, &argv);
    BudgetReporter reporter;
    return runBenchmarks(
        argc, argv, [] { songFolder(); }, &reporter);
}
