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
#include "benchsupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

#include <sys/prctl.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace tunvaro::bench;

namespace {

constexpr int Rounds = 3;
constexpr auto SettleTime = std::chrono::seconds(3);

// The kB figure of the line that starts with name ("VmRSS:"); -1 when none.
double kibOf(const QByteArray &text, const QByteArray &name)
{
    for (const QByteArray &line : text.split('\n')) {
        if (line.startsWith(name))
            return line.mid(name.size()).simplified().split(' ').value(0).toDouble();
    }
    return -1;
}

QByteArray procFile(pid_t pid, const char *name)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool running(pid_t pid)
{
    int status = 0;
    return pid > 0 && waitpid(pid, &status, WNOHANG) == 0;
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
        memory.rss = kibOf(procFile(pid, "status"), "VmRSS:");
        const QByteArray rollup = procFile(pid, "smaps_rollup");
        const double clean = kibOf(rollup, "Private_Clean:");
        const double dirty = kibOf(rollup, "Private_Dirty:");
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

void IdleWindowMemory(benchmark::State &state)
{
    SessionBus bus;
    if (bus.address.isEmpty()) {
        state.SkipWithError("dbus-daemon did not start (scripts/install-deps.sh installs it)");
        return;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address);
    qputenv("QT_QPA_PLATFORM", "offscreen");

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

// Prints the usual table, then the budget worked out from its figures.
class BudgetReporter : public SummaryReporter {
public:
    void summarize() const override
    {
        const double cold = figure("rss_kib_not_started");
        const double warm = figure("rss_kib_warmed_up");
        if (cold <= 0 || warm <= 0)
            return;
        std::printf("\nthe idle window 3 s after start-up, resident kB (private kB):\n");
        std::printf("  engine never started:  %8.0f (%8.0f)\n", cold, figure("private_kib_not_started"));
        std::printf("  engine warmed up:      %8.0f (%8.0f)\n", warm, figure("private_kib_warmed_up"));
        std::printf("  the program itself:    %8.0f (%8.0f)\n", figure("rss_kib_program"),
            figure("private_kib_program"));
        std::printf("  warmed up / never started: %4.2f x (budget <= 1.2 x)\n", warm / cold);
    }

private:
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
