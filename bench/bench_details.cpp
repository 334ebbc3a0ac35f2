// The file details layer against its budgets, side by side in one run:
//   first lookups of 10,000 mp3 files: at least 80% of the throughput of a
//   bare TagLib FileRef loop over the same files;
//   the same 10,000 again, answered from the cache: at most 10 ms in all
//   (shown beside the same number of bare stat calls, its floor);
//   first lookups at least 20 times as fast as GStreamer's discoverer;
//   a first lookup of a sparse 4 GiB ".mp3" of zeros (TagLib would search
//   all of it): under 2 s;
//   reading the references of a 1 MiB .asx whose one reference is nothing
//   but '&' (each once searched ahead for a ';'): under 200 ms.
// The files are copies of one small tagged mp3, written at start-up so that
// they sit in the page cache.
#include "benchsupport.h"
#include "details/tagfiledetails.h"
#include "playback/asxreader.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <benchmark/benchmark.h>
#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <cstdio>
#include <cstdlib>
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

// One file of 4 GiB that is all zeros and costs no disk.
struct SparseMp3 {
    SparseMp3()
    {
        QFile file(dir.filePath(QStringLiteral("zeros.mp3")));
        if (!file.open(QIODevice::WriteOnly) || !file.resize(4LL << 30)) {
            std::fprintf(stderr, "cannot make a sparse file in %s\n", qPrintable(dir.path()));
            std::exit(1);
        }
    }
    QTemporaryDir dir;
};

const SparseMp3 &sparseMp3()
{
    static const SparseMp3 file;
    return file;
}

// An .asx of exactly the reader's bound, its one reference full of '&'.
QByteArray ampersandAsx()
{
    const QByteArray head = "<asx><entry><ref href=\"http://radio.example/s?";
    const QByteArray tail = "\"/></entry></asx>";
    return head + QByteArray(AsxReader::MaxFileBytes - head.size() - tail.size(), '&') + tail;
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

[[maybe_unused]] const bool firstLookupRegistered = registerDetailsFirstLookup(songFolder);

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

void BM_SparseMp3Lookup(benchmark::State &state)
{
    const QString folder = sparseMp3().dir.path() + QLatin1Char('/');
    for (auto _ : state) {
        TagFileDetails details; // a new cache each time: the file is read
        const FileInfo info = details.lookup(folder, QStringLiteral("zeros.mp3"));
        benchmark::DoNotOptimize(info.duration.size());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SparseMp3Lookup)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AsxAmpersands(benchmark::State &state)
{
    const QByteArray content = ampersandAsx();
    for (auto _ : state)
        benchmark::DoNotOptimize(AsxReader::references(content).size());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AsxAmpersands)->Unit(benchmark::kMillisecond)->UseRealTime();

// Prints the usual table, then the budgets worked out from its figures.
class BudgetReporter : public ThroughputReporter {
public:
    void summarize() const override
    {
        const double fileRef = figure("BM_TagLibFileRef");
        const double first = figure("BM_DetailsFirstLookup");
        const double cached = figure("BM_DetailsCachedLookup");
        const double statOnly = figure("BM_StatOnly");
        const double discoverer = figure("BM_Discoverer");
        const double sparse = figure("BM_SparseMp3Lookup");
        const double asx = figure("BM_AsxAmpersands");
        std::printf("\n");
        if (fileRef > 0 && first > 0 && cached > 0 && statOnly > 0 && discoverer > 0) {
            std::printf("first lookups vs bare FileRef:   %5.1f%% of its throughput (budget >= 80%%)\n",
                100.0 * first / fileRef);
            std::printf(
                "10,000 cached lookups:           %5.2f ms (budget <= 10 ms)\n", 1000.0 * FileCount / cached);
            std::printf("  of which 10,000 bare stat calls: %5.2f ms\n", 1000.0 * FileCount / statOnly);
            std::printf(
                "first lookups vs discoverer:     %5.0fx as fast (budget >= 20x)\n", first / discoverer);
        }
        if (sparse > 0)
            std::printf("sparse 4 GiB mp3, first lookup:  %5.0f ms (budget < 2000 ms)\n", 1000.0 / sparse);
        if (asx > 0)
            std::printf("1 MiB .asx of '&', references:   %5.1f ms (budget < 200 ms)\n", 1000.0 / asx);
    }
};

} // namespace

int main(int argc, char **argv)
{
    gst_init(&argc, &argv);
    BudgetReporter reporter;
    return runBenchmarks(
        argc, argv,
        [] {
            songFolder();
            sparseMp3();
        },
        &reporter);
}
