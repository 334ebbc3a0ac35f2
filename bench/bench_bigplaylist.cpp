// Opening a playlist of 100,000 and of 1,000,000 entries (an M3U8 as other
// players write it, 9,800 songs in 98 album folders, each named many times)
// until it is listed and totalled: the time, the longest the window's
// thread went without turning, what the process holds per entry once it is
// shown (resident memory after less before, over the entries; and that
// less the file's own size) and its peak. Then scrolling the million-entry
// playlist a page and a jump at a time, each frame painted at once: the
// longest frame. The whole player window runs offscreen with the real file
// details; the songs are copies of one small mp3, written at start-up so
// that they sit in the page cache.
//
// Budgets: 100,000 entries in at most 1.5 s with a peak of at most 100 MB;
// 1,000,000 in at most 8 s, at most 120 bytes an entry beyond the file's
// own text; every frame of the scrolling under 16 ms.
#include "../tests/support/listentries.h"
#include "../tests/support/procstatus.h"
#include "app/player.h"
#include "benchsupport.h"
#include "core/pathbounds.h"
#include "details/tagfiledetails.h"
#include "routines/offthread.h"
#include "ui/form3.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

using namespace tunvaro;
using namespace tunvaro::bench;

namespace {

constexpr int FolderCount = 98;
constexpr int SongsPerFolder = 100;

// The resident and the peak resident memory of this process, in bytes.
struct Memory {
    qint64 resident = 0;
    qint64 peak = 0;
};

Memory memoryNow()
{
    return { test::ownStatus("VmRSS:") * 1024, test::peakKib() * 1024 };
}

class Library {
public:
    static const Library &instance()
    {
        static const Library library;
        return library;
    }

    // The playlist of count entries, written on first use (so that a
    // smaller one measured first has no larger one's text in its peak).
    QString playlistOf(qsizetype count) const
    {
        const QString path = m_dir.filePath(QStringLiteral("list%1.m3u8").arg(count));
        if (QFile::exists(path))
            return path;
        // As other players write them: a title line and a relative path.
        QByteArray list("#EXTM3U\n");
        list.reserve(count * 48);
        for (qsizetype i = 0; i < count; ++i) {
            const QByteArray song = m_songs.at(i % m_songs.size()).toUtf8();
            list += "#EXTINF:2,Tone " + QByteArray::number(i) + '\n' + song + '\n';
        }
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(list) != list.size())
            qFatal("cannot write the benchmark playlist");
        return path;
    }

private:
    Library()
    {
        const QByteArray bytes
            = fixtureBytes(m_dir, QStringLiteral(TUNVARO_FIXTURES_DIR "/playback/tone.mp3"));
        QStringList &songs = m_songs;
        for (int k = 1; k <= FolderCount; ++k) {
            const QString folder = QStringLiteral("Album %1/").arg(k);
            if (!QDir(m_dir.path()).mkpath(folder))
                qFatal("cannot prepare the benchmark folders");
            for (int i = 0; i < SongsPerFolder; ++i) {
                const QString song = folder + trackName(i);
                writeCopy(m_dir.filePath(song), bytes);
                songs.append(song);
            }
        }
    }

    QTemporaryDir m_dir;
    QStringList m_songs;
};

// The longest a frame of scrolling list takes: a page down, then jumps
// across the whole list, each painted at once.
double longestScrollFrameMs(QListView *list)
{
    // The layout runs in slices between events: let it end first.
    QScrollBar *bar = list->verticalScrollBar();
    int maximum = -1;
    while (bar->maximum() != maximum) {
        maximum = bar->maximum();
        for (int i = 0; i < 50; ++i)
            QCoreApplication::processEvents();
    }
    double longest = 0;
    QElapsedTimer frame;
    for (int i = 0; i < 300; ++i) {
        frame.start();
        if (i < 100)
            bar->setValue(bar->value() + bar->pageStep());
        else
            bar->setValue(static_cast<int>((qint64(i) * 7919 * bar->pageStep()) % (bar->maximum() + 1)));
        list->viewport()->repaint();
        longest = std::max(longest, double(frame.nsecsElapsed()) / 1e6);
    }
    return longest;
}

void BM_OpenM3u8(benchmark::State &state)
{
    const Library &library = Library::instance();
    const qsizetype count = state.range(0);
    const QString path = library.playlistOf(count);
    const qint64 fileBytes = QFileInfo(path).size();
    for (auto _ : state) {
        state.PauseTiming();
        Form1Services services;
        services.device = std::make_unique<QuietDevice>();
        services.details = std::make_unique<TagFileDetails>();
        services.dialogs = std::make_unique<FixedDialogs>(path, QString());
        auto counting = std::make_unique<CountingPrompts>();
        CountingPrompts *prompts = counting.get();
        services.prompts = std::move(counting);
        services.opener = std::make_unique<NoOpener>();
        auto player = std::make_unique<Player>(std::move(services));
        Form1 &f = player->form();
        f.options().oMaintPlayList->setChecked(false);
        f.show();
        QCoreApplication::processEvents();
        const Memory before = memoryNow();
        state.ResumeTiming();

        // The window's thread is timed between the turns of a 5 ms timer.
        qint64 longest = 0;
        QElapsedTimer since;
        QTimer probe;
        probe.setInterval(5);
        QObject::connect(&probe, &QTimer::timeout, [&] { longest = std::max(longest, since.restart()); });
        since.start();
        probe.start();
        player->playlistFile().mOpenPlist_Click();
        while (!(pendingWork() == 0 && f.playlist.count() == count && f.ListB->isEnabled()))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        probe.stop();

        state.PauseTiming();
        const Memory after = memoryNow();
        // Copies of a 1.5 s tone, each listed as 2 s.
        const qint64 seconds = 2 * count;
        const QString total
            = QStringLiteral("%1' %2\"").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char(' '));
        if (prompts->shown != 0 || !f.DuPlist->text().endsWith(total))
            state.SkipWithError(qPrintable(QStringLiteral("not listed and totalled: ") + f.DuPlist->text()));
        const double grown = double(after.resident - before.resident);
        state.counters["longest_stall_ms"] = double(longest);
        state.counters["bytes_per_entry"] = grown / double(count);
        state.counters["beyond_text_per_entry"] = (grown - double(fileBytes)) / double(count);
        state.counters["peak_MB"] = double(after.peak) / (1024.0 * 1024.0);
        if (count == MaxPlaylistEntries)
            state.counters["longest_frame_ms"] = longestScrollFrameMs(f.ListB);
        player.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
// The smaller first: the peak memory is the process's own.
BENCHMARK(BM_OpenM3u8)
    ->Arg(100'000)
    ->Arg(MaxPlaylistEntries)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return runWindowBenchmarks(argc, argv);
}
