// "Jump to Song" on a playlist of 100,000 entries: from a key pressed in
// its field until the matches it gives are drawn (laid out as far as the
// first row and painted), for every keystroke of typing queries letter by
// letter (each narrowing the one before), taking them away again (each
// widening it), replacing the whole text at once, and the widest query (a
// letter that nearly every entry holds). Beside it, the opening: from the
// menu until every entry's key is made on the worker, and what the keys
// hold in memory while the window is open.
// The whole player window runs offscreen, shown. The playlist goes into the
// model in one insertion (bench_bigplaylist measures opening one); every
// entry's artist is known, as once the totals have read the files.
//
// Budget: every keystroke shows its matches within 50 ms.
#include "../tests/support/procstatus.h"
#include "app/player.h"
#include "benchsupport.h"
#include "routines/offthread.h"
#include "ui/jumpwindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace tunvaro;
using namespace tunvaro::bench;

namespace {

constexpr int Entries = 100'000;
constexpr int Folders = 98;
constexpr double BudgetMs = 50;

// Names made of words from a few lists, some accented, by a fixed sequence.
const char *const Words[] = { "Blue", "Night", "Café", "del", "Mar", "Take", "Five", "So", "What", "Mañana",
    "Über", "Alles", "Señor", "Rain", "Élan", "River", "Song", "Summer", "Love", "Train", "Street", "Moon",
    "Dream", "Fire", "Heart", "Road", "Garden", "Winter", "Ocean", "Light", "Shadow", "Dance" };
const char *const Artists[] = { "Miles Davis", "Björk", "Dave Brubeck", "Energy 52", "Sigur Rós", "Ann Arbor",
    "The Quartet", "Zoë Keating", "Los Lobos", "Mötley Crüe", "Nina Simone", "John Coltrane" };

// Every file exists with a 3-minute duration and its artist; known() answers
// as the real details do once a lookup has read the file.
class KnownDetails : public FileDetails {
public:
    FileInfo lookup(const QString &folder, const QString &name) override
    {
        return FileInfo { true, QStringLiteral("0.03.00"), m_artists.value(folder + name), {} };
    }
    std::optional<FileInfo> known(const QString &folder, const QString &name) override
    {
        return lookup(folder, name);
    }
    void add(const QString &path, const QString &artist) { m_artists.insert(path, artist); }

private:
    QHash<QString, QString> m_artists;
};

struct Library {
    QStringList folders;
    EntryList entries;
    std::unique_ptr<KnownDetails> details = std::make_unique<KnownDetails>();
};

Library makeLibrary()
{
    Library library;
    for (int k = 1; k <= Folders; ++k)
        library.folders.append(QStringLiteral("/music/Album %1/").arg(k));
    quint32 seed = 12345;
    const auto next = [&seed](quint32 below) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % below;
    };
    library.entries.reserve(Entries, Entries * 32);
    for (int i = 0; i < Entries; ++i) {
        QString name;
        const int words = 2 + static_cast<int>(next(3));
        for (int w = 0; w < words; ++w)
            name += QString::fromUtf8(Words[next(std::size(Words))]) + QLatin1Char(' ');
        name += QStringLiteral("%1.mp3").arg(i, 5, 10, QLatin1Char('0'));
        const Entry entry { 1 + i % Folders, name };
        library.entries.append(entry);
        library.details->add(library.folders.at(entry.folder - 1) + name,
            QString::fromUtf8(Artists[next(std::size(Artists))]));
    }
    return library;
}

qint64 residentBytes()
{
    return test::ownStatus("VmRSS:") * 1024;
}

// The player with the library's playlist listed and totalled, shown.
std::unique_ptr<Player> playerWithLibrary()
{
    Library library = makeLibrary();
    Form1Services services;
    services.device = std::make_unique<QuietDevice>();
    services.details = std::move(library.details);
    services.dialogs = std::make_unique<FixedDialogs>(QString(), QString());
    services.prompts = std::make_unique<CountingPrompts>();
    services.opener = std::make_unique<NoOpener>();
    auto player = std::make_unique<Player>(std::move(services));
    Form1 &f = player->form();
    f.show();
    f.folders.append(library.folders);
    f.state.FolderCount = Folders;
    f.playlist.append(library.entries);
    while (pendingWork() != 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
    return player;
}

// Milliseconds from the key until its matches are drawn; -1 when they were
// not drawn within a second.
double keystroke(JumpWindow *window, int key, const QString &text, Qt::KeyboardModifiers modifiers = {})
{
    QListView *list = window->matchList();
    QElapsedTimer timer;
    timer.start();
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(window->field(), &press);
    QCoreApplication::sendEvent(window->field(), &release);
    // The list lays out in slices between events, the first one at once.
    while (list->model()->rowCount() > 0 && !list->indexAt(QPoint(2, 2)).isValid()) {
        if (timer.elapsed() > 1000)
            return -1;
        QCoreApplication::processEvents();
    }
    list->viewport()->repaint();
    return double(timer.nsecsElapsed()) / 1e6;
}

struct Typing {
    std::vector<double> ms;
    int widest = 0; // the most matches any keystroke showed
    bool failed = false;

    void add(double one, const JumpWindow *window)
    {
        failed = failed || one < 0;
        ms.push_back(one);
        widest = std::max(widest, window->matches().count());
    }
};

void typeLetters(JumpWindow *window, const QString &query, Typing &typing)
{
    for (const QChar c : query)
        typing.add(keystroke(window, c.isSpace() ? Qt::Key_Space : Qt::Key_A, QString(c)), window);
}

void eraseAll(JumpWindow *window, Typing &typing)
{
    while (!window->field()->text().isEmpty())
        typing.add(keystroke(window, Qt::Key_Backspace, {}), window);
}

void BM_JumpKeystroke(benchmark::State &state)
{
    const std::unique_ptr<Player> player = playerWithLibrary();
    Form1 &f = player->form();
    Typing typing;
    double openMs = 0;
    double keysBytes = 0;
    for (auto _ : state) {
        const qint64 before = residentBytes();
        QElapsedTimer opening;
        opening.start();
        f.mJump->trigger();
        JumpWindow *window = player->jumpToSong().window();
        while (pendingWork() != 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        openMs = std::max(openMs, double(opening.nsecsElapsed()) / 1e6);
        QCoreApplication::processEvents();
        keysBytes = std::max(keysBytes, double(residentBytes() - before));

        const std::size_t first = typing.ms.size();
        for (const char *query : { "cafe del mar", "miles blue", "manana", "sigur ros", "zz" }) {
            typeLetters(window, QString::fromUtf8(query), typing);
            eraseAll(window, typing);
        }
        // Nearly every entry holds an "e": the widest list of matches.
        typeLetters(window, QStringLiteral("e"), typing);
        // The whole text replaced at once: nothing to narrow.
        window->field()->selectAll();
        typeLetters(window, QStringLiteral("o"), typing);
        window->field()->selectAll();
        typeLetters(window, QStringLiteral("r"), typing);
        eraseAll(window, typing);
        state.SetIterationTime(
            *std::max_element(typing.ms.begin() + qsizetype(first), typing.ms.end()) / 1000);

        window->close();
        QCoreApplication::processEvents();
    }
    if (typing.failed)
        state.SkipWithError("a keystroke's matches were not drawn within a second");
    std::vector<double> sorted = typing.ms;
    std::sort(sorted.begin(), sorted.end());
    state.counters["longest_ms"] = sorted.back();
    state.counters["median_ms"] = sorted.at(sorted.size() / 2);
    state.counters["keystrokes"] = double(sorted.size());
    state.counters["widest_matches"] = typing.widest;
    state.counters["open_ms"] = openMs;
    state.counters["keys_bytes_per_entry"] = keysBytes / Entries;
}
BENCHMARK(BM_JumpKeystroke)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

class BudgetReporter : public SummaryReporter {
public:
    void summarize() const override
    {
        const double longest = figure("longest");
        if (longest <= 0)
            return;
        std::printf("Jump to Song on %d entries: longest keystroke until its matches are drawn %.1f ms "
                    "(budget %.0f ms: %s)\n",
            Entries, longest, BudgetMs, longest <= BudgetMs ? "within" : "MISSED");
    }

private:
    void record(const Run &run) override
    {
        if (run.error_occurred)
            return;
        if (const auto found = run.counters.find("longest_ms"); found != run.counters.end())
            setFigure("longest", found->second.value);
    }
};

} // namespace

int main(int argc, char **argv)
{
    BudgetReporter reporter;
    return runWindowBenchmarks(argc, argv, {}, &reporter);
}
