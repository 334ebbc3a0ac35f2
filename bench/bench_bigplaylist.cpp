// Opening a playlist of 1,000,000 entries (an M3U8 as other players write
// it, 9,800 songs in 98 album folders, each named about a hundred times)
// until it is listed and totalled: the time, the longest the window's
// thread went without turning, and what the process holds per entry once
// it is shown (resident memory after less before, over the entries) and at
// its peak. The whole player window runs offscreen with the real file
// details; the songs are copies of one small mp3, written at start-up so
// that they sit in the page cache.
#include "../tests/support/listentries.h"
#include "app/player.h"
#include "benchsupport.h"
#include "core/pathbounds.h"
#include "details/tagfiledetails.h"
#include "routines/offthread.h"
#include "ui/form3.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

using namespace tunvaro;
using namespace tunvaro::bench;

namespace {

constexpr int FolderCount = 98;
constexpr int SongsPerFolder = 100;
constexpr qsizetype EntryCount = MaxPlaylistEntries;

// The resident and the peak resident memory of this process, in bytes.
struct Memory {
    qint64 resident = 0;
    qint64 peak = 0;
};

Memory memoryNow()
{
    Memory memory;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return memory;
    for (const QByteArray &line : status.readAll().split('\n')) {
        const auto kb = [&line](const char *key) {
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLongLong() * 1024;
        };
        if (line.startsWith("VmRSS:"))
            memory.resident = kb("VmRSS:");
        else if (line.startsWith("VmHWM:"))
            memory.peak = kb("VmHWM:");
    }
    return memory;
}

class Library {
public:
    static const Library &instance()
    {
        static const Library library;
        return library;
    }

    QString playlistPath;

private:
    Library()
    {
        const QByteArray bytes
            = fixtureBytes(m_dir, QStringLiteral(TUNVARO_FIXTURES_DIR "/playback/tone.mp3"));
        QStringList songs;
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
        // As other players write them: a title line and a relative path.
        QByteArray list("#EXTM3U\n");
        list.reserve(EntryCount * 48);
        for (qsizetype i = 0; i < EntryCount; ++i) {
            const QByteArray song = songs.at(i % songs.size()).toUtf8();
            list += "#EXTINF:2,Tone " + QByteArray::number(i) + '\n' + song + '\n';
        }
        playlistPath = m_dir.filePath(QStringLiteral("million.m3u8"));
        QFile file(playlistPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(list) != list.size())
            qFatal("cannot write the benchmark playlist");
    }

    QTemporaryDir m_dir;
};

void BM_OpenMillionEntryM3u8(benchmark::State &state)
{
    const Library &library = Library::instance();
    for (auto _ : state) {
        state.PauseTiming();
        Form1Services services;
        services.device = std::make_unique<QuietDevice>();
        services.details = std::make_unique<TagFileDetails>();
        services.dialogs = std::make_unique<FixedDialogs>(library.playlistPath, QString());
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
        while (!(pendingWork() == 0 && f.playlist.count() == EntryCount && f.ListB->isEnabled()))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        probe.stop();

        state.PauseTiming();
        const Memory after = memoryNow();
        // 1,000,000 copies of a 1.5 s tone, each listed as 2 s.
        if (prompts->shown != 0 || f.DuPlist->text() != QStringLiteral("Tot.Time=  33333' 20\""))
            state.SkipWithError(qPrintable(QStringLiteral("not listed and totalled: ") + f.DuPlist->text()));
        state.counters["longest_stall_ms"] = double(longest);
        state.counters["bytes_per_entry"] = double(after.resident - before.resident) / double(EntryCount);
        state.counters["peak_MB"] = double(after.peak) / (1024.0 * 1024.0);
        player.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * EntryCount);
}
BENCHMARK(BM_OpenMillionEntryM3u8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
