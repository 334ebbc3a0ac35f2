// The idle window's memory against its budget: the resident memory (VmRSS
// of /proc/PID/status) 3 s after start-up of the whole player window with
// the sound engine warmed up once the window is painted, at most 1.2 times
// that of the same window whose engine is never started, both measured in
// one run. The program itself has no way to leave the warm-up out, so both
// are tunvaro_window_probe, which starts the window as the program does;
// the program itself (which warms up) is measured beside them, to show the
// probe stands for it.
// Each process runs offscreen on a session bus of the run's own, one at a
// time (a second start on the same bus would hand over to the first), in
// alternating order over several rounds; the medians are reported.
// Beside it, the private memory (Private_Clean + Private_Dirty of
// /proc/PID/smaps_rollup) of the program playing an mp3 (started with the
// file and told to play through its media interface, as playerctl does)
// and of gst-launch-1.0 playing the same file with playbin into a fakesink
// at the speed of sound, side by side, and the CPU (user and system, from
// /proc/PID/stat) each spends over the same five seconds of it:
// at most 1.1 times gst-launch-1.0's. The engine's own budget against
// gst-launch-1.0 is bench_enginememory's; this one shows what the window
// adds to it.
#include "../tests/support/procstatus.h"
#include "benchsupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <map>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

using namespace tunvaro::bench;
using tunvaro::test::procFigure;
using tunvaro::test::procText;

namespace {

constexpr int Rounds = 3;
constexpr auto SettleTime = std::chrono::seconds(3);
// The stretch of the 10 s file over which the CPU of both players is
// compared: from CpuStart after gst-launch-1.0 started (the program plays a
// little longer already), for CpuWindow, well before either reaches the end.
constexpr auto CpuStart = std::chrono::seconds(1);
constexpr auto CpuWindow = std::chrono::seconds(5);

bool running(pid_t pid)
{
    int status = 0;
    return pid > 0 && waitpid(pid, &status, WNOHANG) == 0;
}

// User and system CPU of a whole process, threads that ended included, from
// /proc/PID/stat (in clock ticks, 10 ms apiece); -1 when it cannot be read.
double statCpuSeconds(pid_t pid)
{
    const QByteArray stat = procText("stat", pid);
    // The fields after the command name, which is in parentheses and may
    // hold spaces: state is the 3rd field, utime the 14th and stime the 15th.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (stat.isEmpty() || fields.size() < 13)
        return -1;
    return (fields[11].toDouble() + fields[12].toDouble()) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

struct Memory {
    double rss = -1; // kB
    double privateKib = -1; // Private_Clean + Private_Dirty, kB
};

// Starts args, waits SettleTime, reads its memory and ends it; rss stays -1
// when it did not start or ended by itself.
Memory settledMemoryOf(const std::vector<QByteArray> &args)
{
    Memory memory;
    const pid_t pid = spawnQuietly(args);
    std::this_thread::sleep_for(SettleTime);
    if (running(pid)) {
        memory.rss = procFigure(procText("status", pid), "VmRSS:");
        const QByteArray rollup = procText("smaps_rollup", pid);
        const double clean = procFigure(rollup, "Private_Clean:");
        const double dirty = procFigure(rollup, "Private_Dirty:");
        if (clean >= 0 && dirty >= 0)
            memory.privateKib = clean + dirty;
    }
    stopProgram(pid);
    return memory;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

// A dbus-daemon of this run, ended with it.
class SessionBus {
public:
    SessionBus()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return;
        m_daemon.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_daemon.start(daemon,
            { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                QStringLiteral("--print-address=1") });
        if (m_daemon.waitForStarted(10000) && m_daemon.waitForReadyRead(10000))
            address = m_daemon.readLine().trimmed();
    }
    ~SessionBus()
    {
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }

    QByteArray address; // empty when the daemon did not start

private:
    QProcess m_daemon;
};

// The children's environment: offscreen, on bus.
bool useBus(benchmark::State &state, const SessionBus &bus)
{
    if (bus.address.isEmpty()) {
        state.SkipWithError("dbus-daemon did not start (scripts/install-deps.sh installs it)");
        return false;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return true;
}

void IdleWindowMemory(benchmark::State &state)
{
    SessionBus bus;
    if (!useBus(state, bus))
        return;

    const std::map<std::string, std::vector<QByteArray>> kinds {
        { "not_started", { TUNVARO_WINDOW_PROBE, "cold" } },
        { "warmed_up", { TUNVARO_WINDOW_PROBE, "warm" } },
        { "program", { TUNVARO_PROGRAM } },
    };
    std::map<std::string, std::vector<double>> rss, privateKib;
    for (auto _ : state) {
        for (int round = 0; round < Rounds; ++round) {
            std::vector<std::string> order { "not_started", "warmed_up", "program" };
            std::rotate(order.begin(), order.begin() + round % 3, order.end());
            for (const std::string &kind : order) {
                const Memory memory = settledMemoryOf(kinds.at(kind));
                if (memory.rss < 0) {
                    state.SkipWithError("a window did not keep running for 3 s");
                    return;
                }
                rss[kind].push_back(memory.rss);
                privateKib[kind].push_back(memory.privateKib);
            }
        }
    }
    for (const auto &[kind, values] : rss) {
        state.counters["rss_kib_" + kind] = median(values);
        state.counters["private_kib_" + kind] = median(privateKib[kind]);
    }
    state.counters["rss_ratio"] = median(rss["warmed_up"]) / median(rss["not_started"]);
}
BENCHMARK(IdleWindowMemory)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// What playerctl says of the program's playback status ("Playing", ...);
// empty when it finds no player.
QByteArray playbackStatus()
{
    QProcess playerctl;
    playerctl.start(QStringLiteral("playerctl"),
        { QStringLiteral("-p"), QStringLiteral("tunvaro"), QStringLiteral("status") });
    if (!playerctl.waitForFinished(5000) || playerctl.exitCode() != 0)
        return {};
    return playerctl.readAllStandardOutput().trimmed();
}

// Tells the program to play once it is on the bus (at most 10 s); true
// when it says it plays.
bool startPlaying()
{
    for (int tries = 0; tries < 50; ++tries) {
        if (!playbackStatus().isEmpty())
            return runQuietly({ "playerctl", "-p", "tunvaro", "play" }) && playbackStatus() == "Playing";
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

void PrivateMemoryWhilePlaying(benchmark::State &state)
{
    SessionBus bus;
    if (!useBus(state, bus))
        return;
    if (QStandardPaths::findExecutable(QStringLiteral("playerctl")).isEmpty()) {
        state.SkipWithError("playerctl is not installed (scripts/install-deps.sh installs it)");
        return;
    }
    const TenSecondMp3 tenSeconds;
    if (!tenSeconds.made()) {
        state.SkipWithError(TenSecondMp3::NotMade);
        return;
    }
    const QString mp3 = tenSeconds.path();
    const QByteArray uri = tenSeconds.uriProperty();
    std::vector<double> ours, theirs, ourCpu, theirCpu, ourThreadsCpu, theirThreadsCpu;
    for (auto _ : state) {
        for (int round = 0; round < Rounds; ++round) {
            const pid_t player = spawnQuietly({ TUNVARO_PROGRAM, QFile::encodeName(mp3) });
            const bool playing = startPlaying();
            const pid_t gstLaunch
                = spawnQuietly({ "gst-launch-1.0", "playbin", uri, "audio-sink=fakesink sync=true" });
            // Both past their start-up, then the CPU each spends over the
            // same stretch of playing, the memory read half way through it.
            std::this_thread::sleep_for(CpuStart);
            const double player0 = statCpuSeconds(player), gstLaunch0 = statCpuSeconds(gstLaunch);
            const double playerThreads0 = cpuSeconds(player), gstLaunchThreads0 = cpuSeconds(gstLaunch);
            std::this_thread::sleep_for(SettleTime - CpuStart);
            const bool bothPlaying
                = playing && running(player) && running(gstLaunch) && playbackStatus() == "Playing";
            const auto privateOf = [](pid_t pid) {
                const QByteArray rollup = procText("smaps_rollup", pid);
                const double clean = procFigure(rollup, "Private_Clean:");
                const double dirty = procFigure(rollup, "Private_Dirty:");
                return clean < 0 || dirty < 0 ? -1 : clean + dirty;
            };
            ours.push_back(privateOf(player));
            theirs.push_back(privateOf(gstLaunch));
            std::this_thread::sleep_for(CpuWindow - (SettleTime - CpuStart));
            const bool stillPlaying = running(player) && running(gstLaunch) && playbackStatus() == "Playing";
            const double player1 = statCpuSeconds(player), gstLaunch1 = statCpuSeconds(gstLaunch);
            const double playerThreads1 = cpuSeconds(player), gstLaunchThreads1 = cpuSeconds(gstLaunch);
            ourCpu.push_back((player1 - player0) * 1000.0);
            theirCpu.push_back((gstLaunch1 - gstLaunch0) * 1000.0);
            ourThreadsCpu.push_back((playerThreads1 - playerThreads0) * 1000.0);
            theirThreadsCpu.push_back((gstLaunchThreads1 - gstLaunchThreads0) * 1000.0);
            stopProgram(player);
            stopProgram(gstLaunch);
            if (!bothPlaying || !stillPlaying || ours.back() < 0 || theirs.back() < 0 || player0 < 0
                || gstLaunch0 < 0 || player1 < 0 || gstLaunch1 < 0) {
                state.SkipWithError("the program or gst-launch-1.0 did not play");
                return;
            }
        }
    }
    state.counters["player_private_kib"] = median(ours);
    state.counters["gst_launch_private_kib"] = median(theirs);
    state.counters["private_ratio"] = median(ours) / median(theirs);
    // A few ticks apiece per round: the ratio is of the sums over all rounds,
    // and the scheduler's nanosecond counters of the threads alive at both
    // ends give a finer second opinion.
    const auto sum = [](const std::vector<double> &values) {
        return std::accumulate(values.begin(), values.end(), 0.0);
    };
    state.counters["player_cpu_ms"] = sum(ourCpu) / Rounds;
    state.counters["gst_launch_cpu_ms"] = sum(theirCpu) / Rounds;
    state.counters["cpu_ratio"] = sum(ourCpu) / sum(theirCpu);
    state.counters["cpu_ratio_live_threads"] = sum(ourThreadsCpu) / sum(theirThreadsCpu);
}
BENCHMARK(PrivateMemoryWhilePlaying)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Prints the usual table, then the budget worked out from its figures.
class BudgetReporter : public SummaryReporter {
public:
    void summarize() const override
    {
        const double cold = figure("rss_kib_not_started");
        const double warm = figure("rss_kib_warmed_up");
        if (cold > 0 && warm > 0)
            idleSummary(cold, warm);
        const double player = figure("player_private_kib");
        const double gstLaunch = figure("gst_launch_private_kib");
        if (player > 0 && gstLaunch > 0)
            std::printf("\nplaying an mp3, private kB: the program %8.0f, gst-launch-1.0 %8.0f, %4.2f x\n",
                player, gstLaunch, player / gstLaunch);
        const double playerCpu = figure("player_cpu_ms");
        const double gstLaunchCpu = figure("gst_launch_cpu_ms");
        if (playerCpu > 0 && gstLaunchCpu > 0)
            std::printf("playing an mp3, CPU ms per %lld s (mean of rounds): the program %6.1f, "
                        "gst-launch-1.0 %6.1f, %4.2f x "
                        "(live threads: %4.2f x; budget <= 1.1 x)\n",
                static_cast<long long>(CpuWindow.count()), playerCpu, gstLaunchCpu, playerCpu / gstLaunchCpu,
                figure("cpu_ratio_live_threads"));
    }

private:
    void idleSummary(double cold, double warm) const
    {
        std::printf("\nthe idle window 3 s after start-up, resident kB (private kB):\n");
        std::printf("  engine never started:  %8.0f (%8.0f)\n", cold, figure("private_kib_not_started"));
        std::printf("  engine warmed up:      %8.0f (%8.0f)\n", warm, figure("private_kib_warmed_up"));
        std::printf("  the program itself:    %8.0f (%8.0f)\n", figure("rss_kib_program"),
            figure("private_kib_program"));
        std::printf("  warmed up / never started: %4.2f x (budget <= 1.2 x)\n", warm / cold);
    }

    void record(const Run &run) override
    {
        if (run.error_occurred)
            return;
        for (const auto &[name, counter] : run.counters)
            setFigure(name, counter.value);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    BudgetReporter reporter;
    return runBenchmarks(argc, argv, {}, &reporter);
}
