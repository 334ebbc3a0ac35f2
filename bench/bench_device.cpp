// The playback device against its budgets:
//   open to playing for a local mp3, median at most 50 ms;
//   CPU while an mp3 plays, no more than gst-launch-1.0 playing the same file;
//   500 open/play/close cycles leave memory, descriptors and threads where
//   they were after the first 10.
#include "playback/gstmcidevice.h"
#include "playback/mcicommand.h"

#include <QDir>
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
#include <thread>
#include <vector>

extern char **environ;

using namespace tunvaro;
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

// Starts a program with its output thrown away; 0 when it cannot start.
pid_t spawnQuietly(const std::vector<QByteArray> &args)
{
    std::vector<char *> argv;
    for (const QByteArray &a : args)
        argv.push_back(const_cast<char *>(a.constData()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv.front(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : 0;
}

bool runQuietly(const std::vector<QByteArray> &args)
{
    const pid_t pid = spawnQuietly(args);
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// CPU time of every live thread of a process in seconds, from the
// scheduler's nanosecond counters (/proc/<pid>/task/*/schedstat); the tick
// counts of /proc/<pid>/stat are too coarse for a few seconds of playing.
double cpuSeconds(pid_t pid)
{
    const QString tasks
        = pid == 0 ? QStringLiteral("/proc/self/task") : QStringLiteral("/proc/%1/task").arg(pid);
    double total = 0;
    bool any = false;
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks + QLatin1Char('/') + task + QStringLiteral("/schedstat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        total += stat.readAll().split(' ').value(0).toDouble() / 1e9;
        any = true;
    }
    return any ? total : -1;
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
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("Threads:"))
            return line.mid(8).trimmed().toDouble();
    }
    return -1;
}

void OpenToPlaying(benchmark::State &state)
{
    GstMciDevice device;
    const QString open = openCommand(fixture("tone.mp3"));
    // The first open of a process also starts GStreamer and finds the sound
    // output; it is reported on its own.
    const auto first = Clock::now();
    device.sendString(open);
    state.counters["first_open_ms"] = millisecondsSince(first);
    device.sendString(Close);

    std::vector<double> times;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (device.sendString(open) != 0) {
            state.SkipWithError("open failed");
            break;
        }
        device.sendString(QStringLiteral("setaudio MP3Play volume to 1000"));
        device.sendString(QStringLiteral("play MP3Play"));
        QString mode;
        device.sendString(QStringLiteral("status MP3Play mode"), &mode);
        times.push_back(millisecondsSince(start));
        if (mode != QLatin1String("playing")) {
            state.SkipWithError("not playing");
            break;
        }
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

// Plays a 10 s mp3 in this process and in gst-launch-1.0 at the same time
// and compares the CPU each spends over the same seven seconds.
void CpuWhilePlaying(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString mp3 = dir.filePath(QStringLiteral("ten seconds.mp3"));
    if (!runQuietly({ "gst-launch-1.0", "-q", "audiotestsrc", "wave=sine", "num-buffers=420",
            "samplesperbuffer=1050", "!", "audio/x-raw,rate=44100,channels=2", "!", "audioconvert", "!",
            "lamemp3enc", "bitrate=192", "!", "filesink", "location=" + QFile::encodeName(mp3) })) {
        state.SkipWithError("could not make the 10 s mp3 with gst-launch-1.0");
        return;
    }
    const QByteArray uri = "uri=" + QUrl::fromLocalFile(mp3).toEncoded();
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
        if (other > 0) {
            kill(other, SIGTERM);
            waitpid(other, nullptr, 0);
        }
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

BENCHMARK_MAIN();
