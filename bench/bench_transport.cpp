// The transport against its budgets, with the real GStreamer device and the
// real file details, the window shown (offscreen when there is no display):
//   from the end of one file to the start of the next, at most 600 ms (the
//   clock's half-second tick plus the open);
//   the whole player while a file plays (clock ticks and caption updates
//   included) uses no more CPU than gst-launch-1.0 playbin playing the same
//   file at the same time.
#include "../tests/support/listentries.h"
#include "app/player.h"
#include "benchsupport.h"
#include "playback/gstmcidevice.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <vector>

using namespace tunvaro;
using namespace tunvaro::bench;

namespace {

// The real device; every "status MP3Play mode" the player sends is answered
// as usual. The benchmark asks the same device on its own through probe().
class WatchedDevice : public MciDevice {
public:
    int sendString(const QString &command, QString *reply = nullptr) override
    {
        if (onCommand)
            onCommand(command);
        return m_device.sendString(command, reply);
    }
    QString errorString(int code) const override { return m_device.errorString(code); }
    void setEvenLoudness(bool on) override { m_device.setEvenLoudness(on); }
    std::function<void(const QString &)> onCommand;
    bool playing()
    {
        QString mode;
        m_device.sendString(QStringLiteral("status MP3Play mode"), &mode);
        return mode == QLatin1String("playing");
    }

private:
    GstMciDevice m_device;
};

std::unique_ptr<Player> makePlayer(std::unique_ptr<MciDevice> device)
{
    auto player = std::make_unique<Player>(desktopServices(std::move(device)));
    player->form().show();
    return player;
}

void fillPlaylist(Form1 &f, const QString &folder, const QStringList &names)
{
    test::addFolders(f.folders, QStringLiteral("01-") + folder);
    for (const QString &name : names)
        test::addEntries(f.playlist, QStringLiteral("01-") + name);
    f.ComPlayPause->setEnabled(true);
}

void runEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// CPU time of this process's main thread (the window's, with the clock).
double mainThreadCpuSeconds()
{
    QFile stat(QStringLiteral("/proc/self/task/%1/schedstat").arg(getpid()));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    return stat.readAll().split(' ').value(0).toDouble() / 1e9;
}

// A playlist of eight short real files played by the clock alone. A probe
// asks the device every 2 ms whether it plays: the gap runs from the first
// answer "not playing" at the end of a file to the first "playing" of the
// next. The player's own clock notices the end at its next tick, when it
// sends "close all": the gap is that wait plus the move to the next file.
void FileToNextFile(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    QStringList names;
    for (int i = 0; i < 8; ++i) {
        const bool wav = i % 2 == 0;
        const QString name
            = QStringLiteral("%1.%2").arg(i).arg(wav ? QLatin1String("wav") : QLatin1String("mp3"));
        QFile::copy(QStringLiteral(TUNVARO_FIXTURES_DIR "/playback/tone.")
                + (wav ? QStringLiteral("wav") : QStringLiteral("mp3")),
            folder + name);
        names << name;
    }
    std::vector<double> gaps, waits;
    for (auto _ : state) {
        auto device = std::make_unique<WatchedDevice>();
        WatchedDevice *watched = device.get();
        auto player = makePlayer(std::move(device));
        Form1 &f = player->form();
        fillPlaylist(f, folder, names);

        QElapsedTimer clock;
        clock.start();
        qint64 endedAt = -1;
        bool wasPlaying = false;
        QTimer probe;
        probe.setInterval(2);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const bool playing = watched->playing();
            if (wasPlaying && !playing)
                endedAt = clock.elapsed();
            else if (!wasPlaying && playing && endedAt >= 0)
                gaps.push_back(double(clock.elapsed() - endedAt));
            wasPlaying = playing;
        });
        probe.start();
        watched->onCommand = [&](const QString &command) {
            if (command == QLatin1String("close all") && endedAt >= 0 && !wasPlaying)
                waits.push_back(double(clock.elapsed() - endedAt));
        };
        f.ComPlayPause->click();
        QEventLoop loop;
        QTimer done;
        QObject::connect(&done, &QTimer::timeout, [&] {
            if (!f.state.PlayMode)
                loop.quit();
        });
        done.start(50);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        if (f.state.PlayMode) {
            state.SkipWithError("the playlist did not play to its end");
            return;
        }
    }
    if (gaps.empty()) {
        state.SkipWithError("no gap measured");
        return;
    }
    std::sort(gaps.begin(), gaps.end());
    double sum = 0;
    for (double g : gaps)
        sum += g;
    state.counters["gaps"] = double(gaps.size());
    state.counters["mean_gap_ms"] = sum / double(gaps.size());
    state.counters["median_gap_ms"] = gaps[gaps.size() / 2];
    state.counters["max_gap_ms"] = gaps.back();
    if (!waits.empty()) {
        std::sort(waits.begin(), waits.end());
        double waited = 0;
        for (double w : waits)
            waited += w;
        // The part of the gap spent waiting for the clock's tick.
        state.counters["mean_tick_wait_ms"] = waited / double(waits.size());
        state.counters["max_tick_wait_ms"] = waits.back();
    }
}
BENCHMARK(FileToNextFile)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The whole player and gst-launch-1.0 playbin play the same 10 s mp3 at the
// same time; the CPU each spends over the same seven seconds is compared.
void CpuWhilePlaying(benchmark::State &state)
{
    const TenSecondMp3 tenSeconds;
    if (!tenSeconds.made()) {
        state.SkipWithError(TenSecondMp3::NotMade);
        return;
    }
    const QByteArray uri = tenSeconds.uriProperty();
    for (auto _ : state) {
        auto player = makePlayer(std::make_unique<GstMciDevice>());
        Form1 &f = player->form();
        fillPlaylist(f, tenSeconds.folder(), { TenSecondMp3::Name });
        const pid_t other = spawnQuietly({ "gst-launch-1.0", "playbin", uri });
        f.ComPlayPause->click();
        runEventsFor(1000);
        const double ours0 = cpuSeconds(0), theirs0 = cpuSeconds(other), window0 = mainThreadCpuSeconds();
        runEventsFor(7000);
        const double ours1 = cpuSeconds(0), theirs1 = cpuSeconds(other), window1 = mainThreadCpuSeconds();
        const bool stillPlaying = f.state.PlayMode && f.TimeMusic->isActive();
        f.ComStop->click();
        stopProgram(other);
        if (other <= 0 || theirs0 < 0 || !stillPlaying) {
            state.SkipWithError("gst-launch-1.0 or the player did not play");
            return;
        }
        state.counters["tunvaro_cpu_ms"] = (ours1 - ours0) * 1000.0;
        state.counters["gst_launch_cpu_ms"] = (theirs1 - theirs0) * 1000.0;
        state.counters["window_thread_cpu_ms"] = (window1 - window0) * 1000.0;
        state.counters["ratio"] = (ours1 - ours0) / (theirs1 - theirs0);
    }
}
// Five rounds: the two processes share the cores with whatever else runs.
BENCHMARK(CpuWhilePlaying)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime();

// A device that is always playing a 187 s file and does nothing else.
class SteadyDevice : public MciDevice {
public:
    int sendString(const QString &command, QString *reply = nullptr) override
    {
        if (reply && command == QLatin1String("status MP3Play mode"))
            *reply = QStringLiteral("playing");
        else if (reply && command == QLatin1String("status MP3Play length"))
            *reply = QStringLiteral("187000");
        return 0;
    }
    QString errorString(int) const override { return {}; }
};

// One tick of the clock while a file plays, with the repaint it causes; the
// device's answer costs nothing here, so this is the window's share.
void ClockTickWithRepaint(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    QFile::copy(QStringLiteral(TUNVARO_FIXTURES_DIR "/playback/tone.mp3"), folder + QStringLiteral("a.mp3"));
    auto player = makePlayer(std::make_unique<SteadyDevice>());
    Form1 &f = player->form();
    fillPlaylist(f, folder, { QStringLiteral("a.mp3") });
    f.ComPlayPause->click();
    f.TimeMusic->stop(); // ticks are driven below
    QCoreApplication::processEvents();
    for (auto _ : state) {
        player->transport().TimeMusic_Timer();
        QCoreApplication::processEvents();
        if (f.state.ElapsedSeconds > 180)
            f.state.ElapsedSeconds = 0;
    }
}
BENCHMARK(ClockTickWithRepaint)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // The player's window needs a display; without one it is drawn offscreen.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
