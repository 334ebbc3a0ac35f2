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
//   layer's own first lookups of the same files;
//   a folder of 500 albums, each one FLAC with a cue sheet of 12 tracks
//   beside it, until its 6,000 tracks are listed: at most 1.5 times a
//   folder of the same 6,000 songs ripped to one FLAC a track, measured in
//   the same run; beside it, for comparison, the same 500 FLACs without
//   sheets (whose files the scan opens, as it opens every FLAC, to look
//   for a sheet inside). The FLACs are 500 distinct noises encoded once a
//   run, before the first of them is measured, each shaped as a rip: its
//   tags, padding, the seek table of its length (a point every ten
//   seconds) before the tags, and the size of its length of CD sound (an
//   hour an album, five minutes a track; the sound past the encoded noise
//   is a hole in the file, which takes no disk).
#include "../tests/support/listentries.h"
#include "app/player.h"
#include "benchsupport.h"
#include "details/tagfiledetails.h"
#include "routines/candidates.h"
#include "routines/folders.h"
#include "routines/offthread.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QListView>

#include <benchmark/benchmark.h>
#include <gst/gst.h>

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

constexpr int AlbumCount = 500;
constexpr int TracksPerAlbum = 12;

// A sheet as a ripper writes it for one album: the disc's details, then
// each track with its title, performer, pregap and start; FILE names the
// ".wav" it was ripped to, which the ".flac" beside it stands for.
QByteArray albumSheet(int album, const QString &wavName)
{
    QByteArray text = QByteArrayLiteral("REM GENRE \"Jazz\"\r\nREM DATE 1959\r\nREM DISCID 5A0B1C0D\r\n"
                                        "REM COMMENT \"ExactAudioCopy v1.6\"\r\n");
    text += "PERFORMER \"Band " + QByteArray::number(album) + "\"\r\nTITLE \"Album "
        + QByteArray::number(album) + "\"\r\nFILE \"" + wavName.toUtf8() + "\" WAVE\r\n";
    for (int t = 1; t <= TracksPerAlbum; ++t) {
        const QByteArray n = QByteArray::number(t).rightJustified(2, '0');
        text += "  TRACK " + n + " AUDIO\r\n    TITLE \"Song " + n + " of album " + QByteArray::number(album)
            + "\"\r\n    PERFORMER \"Band " + QByteArray::number(album) + "\"\r\n";
        if (t > 1)
            text += "    INDEX 00 " + n + ":58:00\r\n";
        text += "    INDEX 01 " + n + ":59:74\r\n";
    }
    return text;
}

// Encodes half a second of stereo noise, new noise each time, as a FLAC
// with a few tags, a seek table and 8 KiB of padding; stops the program
// when it cannot.
void encodeNoiseFlac(const QString &path, int index)
{
    const QByteArray album = QByteArray::number(index);
    const QByteArray pipeline = "audiotestsrc wave=white-noise num-buffers=22 samplesperbuffer=1024 "
                                "! audio/x-raw,format=S16LE,rate=44100,channels=2 "
                                "! taginject tags=\"artist=\\\"Band "
        + album + "\\\",album=\\\"Album " + album
        + "\\\",genre=Jazz\" ! flacenc padding=8192 ! filesink name=file";
    GError *error = nullptr;
    GstElement *bin = gst_parse_launch(pipeline.constData(), &error);
    if (!bin) {
        std::fprintf(stderr, "cannot encode the albums: %s\n", error ? error->message : "?");
        std::exit(1);
    }
    GstElement *file = gst_bin_get_by_name(GST_BIN(bin), "file");
    g_object_set(file, "location", QFile::encodeName(path).constData(), nullptr);
    gst_object_unref(file);
    gst_element_set_state(bin, GST_STATE_PLAYING);
    GstBus *bus = gst_element_get_bus(bin);
    GstMessage *end = gst_bus_timed_pop_filtered(
        bus, 30 * GST_SECOND, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool done = end && GST_MESSAGE_TYPE(end) == GST_MESSAGE_EOS;
    if (end)
        gst_message_unref(end);
    gst_object_unref(bus);
    gst_element_set_state(bin, GST_STATE_NULL);
    gst_object_unref(bin);
    if (!done) {
        std::fprintf(stderr, "cannot encode %s\n", qPrintable(path));
        std::exit(1);
    }
}

// An hour of CD sound as FLAC.
constexpr qint64 AlbumSeconds = 3600;
constexpr qint64 AlbumBytes = 400'000'000;

// The encoded FLAC with the seek table that a rip of `seconds` holds after
// its stream information, a point every ten seconds.
QByteArray withSeekTable(QByteArray flac, qint64 seconds, qint64 fileBytes)
{
    constexpr int StreamInfoEnd = 4 + 4 + 34;
    constexpr int PointBytes = 18;
    const qint64 points = seconds / 10;
    if (flac.size() < StreamInfoEnd || (flac.at(4) & 0x7f) != 0 || (flac.at(4) & 0x80))
        std::exit(1);
    QByteArray table;
    table.append(char(3)); // SEEKTABLE, not the last block
    const qint64 length = points * PointBytes;
    table.append(char(length >> 16)).append(char(length >> 8)).append(char(length));
    for (qint64 p = 0; p < points; ++p) {
        const quint64 sample = quint64(p) * 441'000;
        const quint64 offset = quint64(p) * quint64(fileBytes / points);
        for (int shift = 56; shift >= 0; shift -= 8)
            table.append(char(sample >> shift));
        for (int shift = 56; shift >= 0; shift -= 8)
            table.append(char(offset >> shift));
        table.append(char(0x10)).append(char(0x00)); // 4096 samples a frame
    }
    flac.insert(StreamInfoEnd, table);
    return flac;
}

// Writes bytes at path and grows the file to fileBytes: the sound past
// them is a hole, which takes no disk.
void writeSized(const QString &path, const QByteArray &bytes, qint64 fileBytes)
{
    writeCopy(path, bytes);
    if (!QFile::resize(path, fileBytes))
        std::exit(1);
}

// Three folders of the same 500 distinct FLAC albums: one with each
// album's sheet beside it, one without any, and one of each album ripped
// to 12 files of five minutes, one a track.
class AlbumFolders {
public:
    static const AlbumFolders &instance()
    {
        static const AlbumFolders folders;
        return folders;
    }

    QString withSheets; // each ends with "/"
    QString plain;
    QString trackFiles;
    QString firstName;
    QString firstTrackName;

private:
    AlbumFolders()
    {
        gst_init(nullptr, nullptr);
        withSheets = m_dir.path() + QStringLiteral("/albums/");
        plain = m_dir.path() + QStringLiteral("/plain/");
        trackFiles = m_dir.path() + QStringLiteral("/tracks/");
        if (!QDir().mkpath(withSheets) || !QDir().mkpath(plain) || !QDir().mkpath(trackFiles))
            std::exit(1);
        const QString encoded = m_dir.path() + QStringLiteral("/noise.flac");
        for (int i = 0; i < AlbumCount; ++i) {
            const QString base = mixedCaseName(i, QStringLiteral("flac")).chopped(5);
            encodeNoiseFlac(encoded, i);
            QFile file(encoded);
            if (!file.open(QIODevice::ReadOnly))
                std::exit(1);
            const QByteArray noise = file.readAll();
            const QByteArray album = withSeekTable(noise, AlbumSeconds, AlbumBytes);
            writeSized(withSheets + base + QStringLiteral(".flac"), album, AlbumBytes);
            writeSized(plain + base + QStringLiteral(".flac"), album, AlbumBytes);
            writeCopy(
                withSheets + base + QStringLiteral(".cue"), albumSheet(i, base + QStringLiteral(".wav")));
            const QByteArray track
                = withSeekTable(noise, AlbumSeconds / TracksPerAlbum, AlbumBytes / TracksPerAlbum);
            for (int t = 1; t <= TracksPerAlbum; ++t) {
                writeSized(trackFiles + base + QStringLiteral(" %1.flac").arg(t, 2, 10, QLatin1Char('0')),
                    track, AlbumBytes / TracksPerAlbum);
            }
        }
        firstName = QDir(plain).entryList(QDir::Files, QDir::Name).constFirst();
        firstTrackName = QDir(trackFiles).entryList(QDir::Files, QDir::Name).constFirst();
    }

    QTemporaryDir m_dir;
};

class NoPrompts : public Prompts {
public:
    void message(QWidget *, const QString &, const QString &, Icon) override { }
};

// A player whose open dialog picks chosen.
std::unique_ptr<Player> makePlayer(const QString &chosen)
{
    Form1Services services;
    // The device is not part of these budgets.
    services.device = std::make_unique<QuietDevice>();
    services.details = std::make_unique<TagFileDetails>();
    services.dialogs = std::make_unique<FixedDialogs>(chosen, QString());
    services.prompts = std::make_unique<NoPrompts>();
    services.opener = std::make_unique<NoOpener>();
    return std::make_unique<Player>(std::move(services));
}

std::unique_ptr<Player> makePlayer(const FixtureCopies &songs)
{
    return makePlayer(songs.folder + songs.names.constFirst());
}

// Opens the folder of chosen until its `rows` candidates are listed.
void openFolder(benchmark::State &state, const QString &chosen, int rows)
{
    auto player = makePlayer(chosen);
    for (auto _ : state) {
        player->folders().ComOpen_Click();
        while (pendingWork() > 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (player->form().candidates.count() != rows) {
            state.SkipWithError("the scan missed files");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

void openFolder(benchmark::State &state, const FixtureCopies &songs)
{
    openFolder(state, songs.folder + songs.names.constFirst(), FileCount);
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

void BM_OpenFolderOfAlbums(benchmark::State &state)
{
    const AlbumFolders &albums = AlbumFolders::instance();
    openFolder(state, albums.withSheets + albums.firstName, AlbumCount * TracksPerAlbum);
}
BENCHMARK(BM_OpenFolderOfAlbums)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenFolderOfPlainFlacAlbums(benchmark::State &state)
{
    const AlbumFolders &albums = AlbumFolders::instance();
    openFolder(state, albums.plain + albums.firstName, AlbumCount);
}
BENCHMARK(BM_OpenFolderOfPlainFlacAlbums)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenFolderOfAlbumsAsTrackFiles(benchmark::State &state)
{
    const AlbumFolders &albums = AlbumFolders::instance();
    openFolder(state, albums.trackFiles + albums.firstTrackName, AlbumCount * TracksPerAlbum);
}
BENCHMARK(BM_OpenFolderOfAlbumsAsTrackFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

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
        const double albums = figure("BM_OpenFolderOfAlbums");
        const double plainAlbums = figure("BM_OpenFolderOfPlainFlacAlbums");
        const double trackFiles = figure("BM_OpenFolderOfAlbumsAsTrackFiles");
        if (albums > 0 && trackFiles > 0)
            std::printf(
                "500 FLAC albums with a 12-track sheet each: %6.1f ms, %4.2f x the same 6,000 songs as "
                "one FLAC a track's %6.1f ms (budget <= 1.5 x)\n",
                albums, albums / trackFiles, trackFiles);
        if (albums > 0 && plainAlbums > 0)
            std::printf("the same albums, %4.2f x their 500 FLACs without sheets' %6.1f ms\n",
                albums / plainAlbums, plainAlbums);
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
