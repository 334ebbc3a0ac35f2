// First lookups of FLAC files against mp3 files of the same length, side by
// side in one run: a FLAC at most 1.2 times as long as an mp3.
// The files are songs of 3 min 30 s (44.1 kHz stereo; the FLAC some 2.7 MB,
// the mp3 at 192 kbit/s some 5 MB), each tagged with an artist, a date and a
// title: one of each is made by gst-launch-1.0 and tagged with TagLib at
// start-up, then copied under distinct titles, so that every file is one of
// its own and all sit in the page cache. Each round looks every file up
// once with a new file details reader, nothing cached.
#include "benchsupport.h"
#include "details/tagfiledetails.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/xiphcomment.h>

#include <cstdio>
#include <memory>

using namespace tunvaro;
using namespace tunvaro::bench;

namespace {

constexpr int FilesPerType = 300;
constexpr int SongSeconds = 210;
const QByteArray TitleMark = QByteArrayLiteral("Track 00000");

// 210 s of a sine at 44.1 kHz in buffers of 1,024 samples, encoded by `encoder`.
bool makeSong(const QString &path, const std::vector<QByteArray> &encoder)
{
    std::vector<QByteArray> args { "gst-launch-1.0", "-q", "audiotestsrc", "wave=sine", "volume=0.5",
        "num-buffers=" + QByteArray::number(SongSeconds * 44100 / 1024 + 1), "samplesperbuffer=1024", "!",
        "audio/x-raw,rate=44100,channels=2", "!", "audioconvert", "!" };
    args.insert(args.end(), encoder.begin(), encoder.end());
    args.insert(args.end(), { "!", "filesink", "location=" + QFile::encodeName(path) });
    return runQuietly(args);
}

bool tagFlac(const QString &path)
{
    TagLib::FLAC::File file(QFile::encodeName(path).constData());
    TagLib::Ogg::XiphComment *comment = file.xiphComment(true);
    comment->addField("ARTIST", "Bench Artist");
    comment->addField("DATE", "2019-05-03");
    comment->addField("TITLE", TitleMark.constData());
    return file.save();
}

bool tagMp3(const QString &path)
{
    TagLib::MPEG::File file(QFile::encodeName(path).constData());
    TagLib::ID3v2::Tag *tag = file.ID3v2Tag(true);
    tag->setArtist("Bench Artist");
    tag->setYear(2019);
    tag->setTitle(TitleMark.constData());
    return file.save();
}

// FilesPerType copies of one tagged song, each under its own title.
struct SongCopies {
    QStringList names;
};

SongCopies copiesOf(const QString &folder, const QString &song, const char *type)
{
    QFile source(song);
    if (!source.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(song));
    const QByteArray bytes = source.readAll();
    if (!bytes.contains(TitleMark))
        qFatal("no title in %s", qPrintable(song));
    SongCopies copies;
    for (int i = 1; i <= FilesPerType; ++i) {
        const QByteArray title = "Track " + QByteArray::number(i).rightJustified(5, '0');
        const QString name
            = QStringLiteral("Song %1.%2").arg(i, 5, 10, QLatin1Char('0')).arg(QLatin1String(type));
        writeCopy(folder + name, QByteArray(bytes).replace(TitleMark, title));
        copies.names.append(name);
    }
    return copies;
}

class Songs {
public:
    static const Songs &instance()
    {
        static const Songs songs;
        return songs;
    }

    QString folder; // ends with "/"
    SongCopies flac;
    SongCopies mp3;

private:
    Songs()
    {
        if (!m_dir.isValid())
            qFatal("cannot make a temporary folder");
        folder = m_dir.path() + QLatin1Char('/');
        const QString flacSong = m_dir.filePath(QStringLiteral("made.flac"));
        const QString mp3Song = m_dir.filePath(QStringLiteral("made.mp3"));
        if (!makeSong(flacSong, { "flacenc" }) || !tagFlac(flacSong)
            || !makeSong(
                mp3Song, { "lamemp3enc", "target=bitrate", "bitrate=192", "cbr=true", "!", "xingmux" })
            || !tagMp3(mp3Song))
            qFatal("cannot make the songs with gst-launch-1.0 and TagLib");
        flac = copiesOf(folder, flacSong, "flac");
        mp3 = copiesOf(folder, mp3Song, "mp3");
        QFile::remove(flacSong);
        QFile::remove(mp3Song);

        // Both read as what they are, or the comparison means nothing.
        TagFileDetails details;
        for (const QString &name : { flac.names.first(), mp3.names.first() }) {
            const FileInfo info = details.lookup(folder, name);
            if (info.duration != QStringLiteral("0.03.30") || info.artist != QStringLiteral("Bench Artist")
                || info.year != QStringLiteral("2019"))
                qFatal("%s reads as %s, %s, %s", qPrintable(name), qPrintable(info.duration),
                    qPrintable(info.artist), qPrintable(info.year));
        }
    }

    QTemporaryDir m_dir;
};

void firstLookups(benchmark::State &state, const SongCopies Songs::*type)
{
    const Songs &songs = Songs::instance();
    const QStringList &names = (songs.*type).names;
    for (auto _ : state) {
        state.PauseTiming();
        auto details = std::make_unique<TagFileDetails>();
        state.ResumeTiming();
        for (const QString &name : names)
            benchmark::DoNotOptimize(details->lookup(songs.folder, name).duration.size());
        state.PauseTiming();
        details.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * names.size());
}

void BM_FirstLookupFlac(benchmark::State &state)
{
    firstLookups(state, &Songs::flac);
}
BENCHMARK(BM_FirstLookupFlac)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();

void BM_FirstLookupMp3(benchmark::State &state)
{
    firstLookups(state, &Songs::mp3);
}
BENCHMARK(BM_FirstLookupMp3)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();

// Prints the usual table, then the budget worked out from its figures.
class BudgetReporter : public ThroughputReporter {
public:
    void summarize() const override
    {
        const double flac = figure("BM_FirstLookupFlac");
        const double mp3 = figure("BM_FirstLookupMp3");
        if (flac <= 0 || mp3 <= 0)
            return;
        std::printf("\nfirst lookup of a 3'30\" song:    FLAC %.1f us, mp3 %.1f us\n", 1e6 / flac, 1e6 / mp3);
        std::printf("FLAC vs mp3:                     %5.2fx as long (budget <= 1.2x)\n", mp3 / flac);
    }
};

} // namespace

int main(int argc, char **argv)
{
    BudgetReporter reporter;
    return runBenchmarks(
        argc, argv, [] { Songs::instance(); }, &reporter);
}
