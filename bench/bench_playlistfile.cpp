// Opening a playlist file against its budget: a 10,000-entry playlist over
// 98 folders (as many as the player numbers), its files' details already
// looked up, opened in place of the playlist there and restarted at its song
// last played: at most 300 ms until it is shown and totalled.
// Beside it, the reading of the format alone (bytes to renumbered entries)
// and the writing (Save) of the same playlist.
// The whole player window runs offscreen with the real file details behind
// it; the songs are copies of one small mp3, written at start-up so that
// they sit in the page cache.
#include "../tests/support/listentries.h"
#include "app/player.h"
#include "benchsupport.h"
#include "core/entries.h"
#include "core/folderregistry.h"
#include "core/pltfile.h"
#include "details/tagfiledetails.h"
#include "routines/offthread.h"
#include "ui/desktopopener.h"
#include "ui/form3.h"

#include <QBuffer>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace tunvaro;
using namespace tunvaro::bench;

namespace {

constexpr int FolderCount = 98;
constexpr int EntryCount = 10'000;
// The song last played: entry 7,777, in folder 77.
constexpr int LastPlayed = 7'777;

class SongLibrary {
public:
    static const SongLibrary &instance()
    {
        static const SongLibrary library;
        return library;
    }

    QString playlistPath;
    QByteArray playlistBytes;
    QString lastPlayedEntry;

private:
    SongLibrary()
    {
        const QByteArray bytes
            = fixtureBytes(m_dir, QStringLiteral(TUNVARO_FIXTURES_DIR "/playback/tone.mp3"));
        QStringList paths;
        QStringList folders;
        for (int k = 1; k <= FolderCount; ++k) {
            const QString folder = m_dir.path() + QStringLiteral("/Album %1/").arg(k);
            if (!QDir().mkpath(folder))
                qFatal("cannot prepare the benchmark folders");
            paths.append(folder);
            folders.append(FolderText(k, folder));
        }
        QStringList entries;
        for (int i = 0; i < EntryCount; ++i) {
            const int k = i % FolderCount + 1;
            const QString name = trackName(i);
            writeCopy(paths.at(k - 1) + name, bytes);
            entries.append(TextOfEntry(Entry { k, name }));
        }
        lastPlayedEntry = entries.at(LastPlayed);
        playlistBytes = playlistFileBytes(
            EntryFolderTag(lastPlayedEntry), EntryName(lastPlayedEntry), folders, entries);
        playlistPath = m_dir.filePath(QStringLiteral("big.plt"));
        QFile file(playlistPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(playlistBytes) != playlistBytes.size())
            qFatal("cannot write the benchmark playlist");
    }

    QTemporaryDir m_dir;
};

struct Rig {
    Rig()
    {
        const SongLibrary &library = SongLibrary::instance();
        Form1Services services;
        services.device = std::make_unique<QuietDevice>();
        services.details = std::make_unique<TagFileDetails>();
        // Every open and save dialog answers with the same file.
        services.dialogs = std::make_unique<FixedDialogs>(library.playlistPath, library.playlistPath);
        auto counting = std::make_unique<CountingPrompts>();
        prompts = counting.get();
        services.prompts = std::move(counting);
        services.opener = std::make_unique<DesktopOpener>();
        player = std::make_unique<Player>(std::move(services));
        // Each open replaces what the one before it loaded.
        player->form().options().oMaintPlayList->setChecked(false);
    }

    // Each copy lasts 1541 ms, listed as 2 s: 20,000 s in all.
    bool opened() const
    {
        const Form1 &f = player->form();
        return prompts->shown == 0 && f.playlist.count() == EntryCount && f.folders.count() == FolderCount
            && f.DuPlist->text() == QStringLiteral("Tot.Time=  333' 20\"")
            && f.state.CurrentIndex == LastPlayed && f.ListB->isEnabled();
    }

    CountingPrompts *prompts = nullptr;
    std::unique_ptr<Player> player;
};

// Lets the window turn until the work off its thread has been applied.
void settle()
{
    while (pendingWork() != 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void BM_OpenPlaylistCached(benchmark::State &state)
{
    Rig rig;
    PlaylistFile &file = rig.player->playlistFile();
    file.mOpenPlist_Click(); // every file's details looked up once
    settle();
    for (auto _ : state) {
        file.mOpenPlist_Click();
        settle();
    }
    if (!rig.opened())
        state.SkipWithError("the playlist did not open as written");
    state.SetItemsProcessed(state.iterations() * EntryCount);
}
BENCHMARK(BM_OpenPlaylistCached)->Unit(benchmark::kMillisecond)->UseRealTime();

// The format alone: the file's bytes to renumbered folders and entries.
void BM_ReadFormat(benchmark::State &state)
{
    QByteArray bytes = SongLibrary::instance().playlistBytes;
    for (auto _ : state) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QStringList lines;
        readPlaylistLines(buffer, lines);
        const PlaylistLoad load = readPlaylist(lines, {}, 0);
        if (load.entries.size() != EntryCount)
            state.SkipWithError("entries lost");
    }
    state.SetItemsProcessed(state.iterations() * EntryCount);
}
BENCHMARK(BM_ReadFormat)->Unit(benchmark::kMillisecond)->UseRealTime();

// Save of the opened playlist over its file.
void BM_SavePlaylist(benchmark::State &state)
{
    Rig rig;
    PlaylistFile &file = rig.player->playlistFile();
    file.mOpenPlist_Click();
    settle();
    for (auto _ : state) {
        file.mSavePlistok_Click();
        settle();
    }
    QFile written(SongLibrary::instance().playlistPath);
    if (!written.open(QIODevice::ReadOnly) || written.readAll() != SongLibrary::instance().playlistBytes
        || rig.prompts->shown != 0)
        state.SkipWithError("the playlist was not saved as read");
    state.SetItemsProcessed(state.iterations() * EntryCount);
}
BENCHMARK(BM_SavePlaylist)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return runWindowBenchmarks(argc, argv);
}
