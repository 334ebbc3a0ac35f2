// The playback engine's memory against its budgets, each process measured
// from outside through /proc/PID/smaps_rollup:
//   private memory (Private_Clean + Private_Dirty) of the engine playing an
//   mp3 through the device, at most that of gst-launch-1.0 playing the same
//   file with playbin into a fakesink at the speed of sound, both side by
//   side in one run;
//   the idle engine after its warm-up against the engine never started (the
//   warm-up brings only what the first mp3 needs).
// The engine runs in tunvaro_engine_probe, a program with nothing of the
// window in it.
#include "benchsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

using namespace tunvaro::bench;

namespace {

using Figures = std::map<std::string, double>;

// "Name: 123 kB" lines into name -> kB.
Figures parseMemory(const QByteArray &text)
{
    Figures figures;
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() >= 2)
            figures[parts[0].chopped(parts[0].endsWith(':') ? 1 : 0).toStdString()] = parts[1].toDouble();
    }
    return figures;
}

Figures memoryOf(pid_t pid)
{
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly))
        return {};
    return parseMemory(rollup.readAll());
}

double privateKiB(const Figures &figures)
{
    if (figures.count("Private_Clean") == 0 || figures.count("Private_Dirty") == 0)
        return -1;
    return figures.at("Private_Clean") + figures.at("Private_Dirty");
}

bool running(pid_t pid)
{
    int status = 0;
    return pid > 0 && waitpid(pid, &status, WNOHANG) == 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

void PrivateMemoryWhilePlaying(benchmark::State &state)
{
    const TenSecondMp3 tenSeconds;
    if (!tenSeconds.made()) {
        state.SkipWithError(TenSecondMp3::NotMade);
        return;
    }
    const QString mp3 = tenSeconds.path();
    const QByteArray uri = tenSeconds.uriProperty();
    for (auto _ : state) {
        const pid_t ours = spawnQuietly({ TUNVARO_ENGINE_PROBE, "play", QFile::encodeName(mp3) });
        const pid_t theirs
            = spawnQuietly({ "gst-launch-1.0", "playbin", uri, "audio-sink=fakesink sync=true" });
        // Both well into the file, past their start-up.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        const bool bothPlaying = running(ours) && running(theirs);
        const Figures tunvaro = memoryOf(ours), gstLaunch = memoryOf(theirs);
        stopProgram(ours);
        stopProgram(theirs);
        if (!bothPlaying || privateKiB(tunvaro) < 0 || privateKiB(gstLaunch) < 0) {
            state.SkipWithError("the probe or gst-launch-1.0 did not play");
            return;
        }
        state.counters["tunvaro_private_kib"] = privateKiB(tunvaro);
        state.counters["gst_launch_private_kib"] = privateKiB(gstLaunch);
        state.counters["tunvaro_rss_kib"] = tunvaro.at("Rss");
        state.counters["gst_launch_rss_kib"] = gstLaunch.at("Rss");
        state.counters["private_ratio"] = privateKiB(tunvaro) / privateKiB(gstLaunch);
    }
}
// Five rounds: the two processes share the cores with whatever else runs.
BENCHMARK(PrivateMemoryWhilePlaying)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseRealTime();

void IdleEngineAfterWarmUp(benchmark::State &state)
{
    constexpr int Rounds = 5;
    std::map<std::string, std::vector<double>> cold, warm;
    for (auto _ : state) {
        for (int round = 0; round < Rounds; ++round) {
            for (const bool warmed : { round % 2 == 1, round % 2 == 0 }) {
                const Figures figures
                    = parseMemory(outputOf({ TUNVARO_ENGINE_PROBE, "idle", warmed ? "warm" : "cold" })
                                      .value_or(QByteArray()));
                if (figures.count("Rss") == 0) {
                    state.SkipWithError("the probe failed");
                    return;
                }
                auto &into = warmed ? warm : cold;
                into["rss"].push_back(figures.at("Rss"));
                into["private"].push_back(privateKiB(figures));
            }
        }
    }
    state.counters["rss_kib_not_started"] = median(cold["rss"]);
    state.counters["rss_kib_warmed_up"] = median(warm["rss"]);
    state.counters["private_kib_not_started"] = median(cold["private"]);
    state.counters["private_kib_warmed_up"] = median(warm["private"]);
    state.counters["warm_up_adds_rss_kib"] = median(warm["rss"]) - median(cold["rss"]);
}
BENCHMARK(IdleEngineAfterWarmUp)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
