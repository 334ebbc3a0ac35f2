// The playback device against its budgets:
//   open to playing for a local mp3, median at most 50 ms;
//   the first open of a run, after the window has been idle for 1 s, at most
//   1.5 times the median of the later opens, with the window shown no later
//   than without the engine's warm-up (both paths side by side, each in
//   fresh processes of this program);
//   CPU while an mp3 plays, no more than gst-launch-1.0 playing the same file;
//   500 open/play/close cycles leave memory, descriptors and threads where
//   they were after the first 10.
#include "../tests/support/procstatus.h"
#include "app/player.h"
#include "benchsupport.h"
#include "playback/enginewarmup.h"
#include "playback/gstmcidevice.h"
#include "playback/mcicommand.h"
#include "playback/playbackpipeline.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <thread>
#include <vector>

extern char **environ;

using namespace tunvaro;
using namespace tunvaro::bench;
using Clock = std::chrono::steady_clock;

namespace {

const QString Close = QStringLiteral("close MP3Play");

QString openCommand(const QString &path)
{
    return QStringLiteral("open ") + quotedArgument(path)
        + QStringLiteral(" type MPEGVideo Alias MP3Play Wait");
}

QString fixture(const char *name)
{
    return QStringLiteral(TUNVARO_FIXTURES_DIR "/playback/") + QString::fromUtf8(name);
}

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double residentKiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1024.0
                             : -1;
}

double openDescriptors()
{
    return static_cast<double>(QDir(QStringLiteral("/proc/self/fd"))
                                   .entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)
                                   .size());
}

double threads()
{
    return static_cast<double>(test::ownStatus("Threads:"));
}

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Open, volume, play and the mode query, as the player sends them; -1 when
// the file did not end up playing. Leaves the file open.
double openToPlayingMs(GstMciDevice &device, const QString &open)
{
    const auto start = Clock::now();
    if (device.sendString(open) != 0)
        return -1;
    device.sendString(QStringLiteral("setaudio MP3Play volume to 1000"));
    device.sendString(QStringLiteral("play MP3Play"));
    QString mode;
    device.sendString(QStringLiteral("status MP3Play mode"), &mode);
    const double ms = millisecondsSince(start);
    return mode == QLatin1String("playing") ? ms : -1;
}

void OpenToPlaying(benchmark::State &state)
{
    GstMciDevice device;
    const QString open = openCommand(fixture("tone.mp3"));
    // The first open of a process that did not warm the engine up also
    // starts GStreamer and finds the sound output; it is reported on its own
    // (only when this benchmark runs first).
    state.counters["cold_first_open_ms"] = openToPlayingMs(device, open);
    device.sendString(Close);

    std::vector<double> times;
    for (auto _ : state) {
        const double ms = openToPlayingMs(device, open);
        if (ms < 0) {
            state.SkipWithError("open failed or not playing");
            break;
        }
        times.push_back(ms);
        state.PauseTiming();
        device.sendString(Close);
        state.ResumeTiming();
    }
    if (times.empty())
        return;
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["p90_ms"] = times[times.size() * 9 / 10];
    state.counters["max_ms"] = times.back();
}
BENCHMARK(OpenToPlaying)->Unit(benchmark::kMillisecond)->Iterations(100);

constexpr const char *ChildOption = "--window-child=";
constexpr int LaterOpens = 30;

// A child process: the player's window built as the program builds it, with
// the engine's warm-up (warm) or without it (the path before the warm-up
// existed). It prints, one "name value" pair a line: the steady clock at the
// window's first paint, then, after the window has been idle for 1 s, the
// first open to playing and the median of the later ones.
int windowChild(bool warm)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "bench_device";
    char *argv[] = { name, nullptr };
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tunvaro"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    Player player(desktopServices(std::make_unique<GstMciDevice>()));

    const auto measureOpens = [] {
        GstMciDevice device;
        const QString open = openCommand(fixture("tone.mp3"));
        std::printf("first_open_ms %f\n", openToPlayingMs(device, open));
        device.sendString(Close);
        std::vector<double> later;
        for (int i = 0; i < LaterOpens; ++i) {
            later.push_back(openToPlayingMs(device, open));
            device.sendString(Close);
        }
        std::printf("later_median_ms %f\n", median(later));
        std::fflush(stdout);
        // The figures are out; the window's own shutdown is not measured.
        std::_Exit(0);
    };
    std::thread warmUpWatch;
    struct FirstPaint final : QObject {
        std::function<void()> then;
        std::function<void()> alsoThen;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Paint && then) {
                std::printf("shown_ns %lld\n",
                    static_cast<long long>(Clock::now().time_since_epoch() / std::chrono::nanoseconds(1)));
                watched->removeEventFilter(this);
                QTimer::singleShot(1000, then);
                if (alsoThen)
                    QTimer::singleShot(0, alsoThen);
                then = nullptr;
            }
            return false;
        }
    } firstPaint;
    firstPaint.then = measureOpens;
    if (warm) {
        // After the warm-up's own zero timer (installed later, its filter
        // runs first): a thread that waits for the warm-up the way an open
        // does, to tell how long after the paint the engine was ready.
        firstPaint.alsoThen = [&warmUpWatch] {
            const auto launched = Clock::now();
            warmUpWatch = std::thread([launched] {
                PlaybackPipeline::startEngine();
                std::printf("warm_up_ms %f\n", millisecondsSince(launched));
            });
            warmUpWatch.detach();
        };
    }
    player.form().installEventFilter(&firstPaint);
    if (warm)
        warmUpEngineOnceShown(&player.form());
    player.form().show();
    return app.exec();
}

// Runs this program as a window child; its figures by name, with shown_ms
// counted from the moment before the child was started.
std::map<std::string, double> runWindowChild(bool warm)
{
    QFile self(QStringLiteral("/proc/self/exe"));
    const QByteArray exe = QFile::encodeName(self.symLinkTarget());
    const QByteArray option = QByteArray(ChildOption) + (warm ? "warm" : "plain");
    const auto started = Clock::now();
    const std::optional<QByteArray> output = outputOf({ exe, option });
    if (!output)
        return {};
    const QByteArray &text = *output;
    std::map<std::string, double> figures;
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2)
            figures[parts[0].toStdString()] = parts[1].toDouble();
    }
    if (figures.count("shown_ns") == 0)
        return {};
    const double startedNs = static_cast<double>(started.time_since_epoch() / std::chrono::nanoseconds(1));
    figures["shown_ms"] = (figures["shown_ns"] - startedNs) / 1e6;
    return figures;
}

// Start-up to the shown window and the first open after an idle second, with
// and without the warm-up, in alternating fresh processes.
void WindowThenFirstOpen(benchmark::State &state)
{
    constexpr int Rounds = 10;
    std::map<std::string, std::vector<double>> plain, warm;
    for (auto _ : state) {
        for (int round = 0; round < Rounds; ++round) {
            // Which path goes first alternates, so that neither always
            // follows the other's exit.
            for (const bool warmed : { round % 2 == 1, round % 2 == 0 }) {
                const auto figures = runWindowChild(warmed);
                if (figures.count("first_open_ms") == 0 || figures.at("first_open_ms") < 0) {
                    state.SkipWithError("the window child failed");
                    return;
                }
                for (const auto &[name, value] : figures)
                    (warmed ? warm : plain)[name].push_back(value);
            }
        }
    }
    state.counters["shown_ms_without_warm_up"] = median(plain["shown_ms"]);
    state.counters["shown_ms_with_warm_up"] = median(warm["shown_ms"]);
    state.counters["first_open_ms_without_warm_up"] = median(plain["first_open_ms"]);
    state.counters["first_open_ms_with_warm_up"] = median(warm["first_open_ms"]);
    state.counters["later_opens_median_ms"] = median(warm["later_median_ms"]);
    // How long after the first paint the warm-up was done; beyond 1000 the
    // first open above waited for it.
    state.counters["warm_up_ms"] = median(warm["warm_up_ms"]);
    state.counters["first_to_later_ratio"] = median(warm["first_open_ms"]) / median(warm["later_median_ms"]);
    state.counters["worst_first_to_later_ratio"]
        = *std::max_element(warm["first_open_ms"].begin(), warm["first_open_ms"].end())
        / median(warm["later_median_ms"]);
}
BENCHMARK(WindowThenFirstOpen)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Plays a 10 s mp3 in this process and in gst-launch-1.0 at the same time
// and compares the CPU each spends over the same seven seconds.
void CpuWhilePlaying(benchmark::State &state)
{
    const TenSecondMp3 tenSeconds;
    if (!tenSeconds.made()) {
        state.SkipWithError(TenSecondMp3::NotMade);
        return;
    }
    const QString mp3 = tenSeconds.path();
    const QByteArray uri = tenSeconds.uriProperty();
    for (auto _ : state) {
        GstMciDevice device;
        const pid_t other = spawnQuietly({ "gst-launch-1.0", "playbin", uri });
        device.sendString(openCommand(mp3));
        device.sendString(QStringLiteral("play MP3Play"));
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const double ours0 = cpuSeconds(0), theirs0 = cpuSeconds(other);
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(7));
        const double ours1 = cpuSeconds(0), theirs1 = cpuSeconds(other);
        state.counters["window_s"] = millisecondsSince(start) / 1000.0;
        QString mode;
        device.sendString(QStringLiteral("status MP3Play mode"), &mode);
        device.sendString(Close);
        stopProgram(other);
        if (other <= 0 || theirs0 < 0 || mode != QLatin1String("playing")) {
            state.SkipWithError("gst-launch-1.0 or the device did not play");
            return;
        }
        state.counters["tunvaro_cpu_ms"] = (ours1 - ours0) * 1000.0;
        state.counters["gst_launch_cpu_ms"] = (theirs1 - theirs0) * 1000.0;
        state.counters["ratio"] = (ours1 - ours0) / (theirs1 - theirs0);
    }
}
// Five rounds: the two processes share the cores with whatever else runs.
BENCHMARK(CpuWhilePlaying)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime();

void OpenPlayCloseCycles(benchmark::State &state)
{
    const QString open = openCommand(fixture("tone.mp3"));
    for (auto _ : state) {
        GstMciDevice device;
        for (int cycle = 1; cycle <= 500; ++cycle) {
            if (device.sendString(open) != 0) {
                state.SkipWithError("open failed");
                return;
            }
            device.sendString(QStringLiteral("play MP3Play"));
            QString reply;
            device.sendString(QStringLiteral("status MP3Play position"), &reply);
            device.sendString(Close);
            if (cycle == 10 || cycle == 100 || cycle == 250 || cycle == 500) {
                const std::string after = "_after_" + std::to_string(cycle);
                state.counters["rss_kib" + after] = residentKiB();
                state.counters["fds" + after] = openDescriptors();
                state.counters["threads" + after] = threads();
            }
        }
    }
}
BENCHMARK(OpenPlayCloseCycles)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && std::strncmp(argv[1], ChildOption, std::strlen(ChildOption)) == 0)
        return windowChild(std::strcmp(argv[1] + std::strlen(ChildOption), "warm") == 0);
    return runBenchmarks(argc, argv);
}
