// Play to sound when a reopened playlist plays on from where its song was
// left, against Play from the start of the same file, with the whole player
// on the real GStreamer device and the real file details, heard through the
// recording sink. Budget: resuming takes at most 1.2 times as long.
//   from_start_ms   median time from the click on Play to the first sound
//                   reaching the output, the song played from its start;
//   resuming_ms     the same with a point kept 5 s into the song;
//   ratio           resuming_ms / from_start_ms;
//   within_budget   1 when the ratio is at most 1.2.
// Each iteration is a new player that opens the playlist (not timed), then
// Play (timed); the two kinds take turns so that both see the same machine.
#include "app/player.h"
#include "benchsupport.h"
#include "core/resumepoints.h"
#include "playback/gstmcidevice.h"
#include "playback/outputrecorder.h"
#include "playback/playbackpipeline.h"
#include "routines/offthread.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

using namespace tunvaro;
using namespace tunvaro::bench;

namespace {

constexpr qint64 ResumeAtMs = 5000;
constexpr double Budget = 1.2;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// One player run: opens playlist, clicks Play and waits for the first sound:
// the first moment the recording sink has been handed sound and the
// device's position has moved past fromMs, where the song starts. A
// prerolled buffer reaches the sink before anything is heard (and before
// the seek of a resumed song), so the moving position is what says the
// sound is being played. The time in milliseconds, or -1 when no sound came
// within 10 s or a message box was shown.
double playToSound(
    const QString &playlist, const QString &resumeFile, qint64 fromMs, OutputRecorder &recorder)
{
    auto prompts = std::make_unique<CountingPrompts>();
    CountingPrompts *shown = prompts.get();
    Form1Services services = desktopServices(std::make_unique<GstMciDevice>());
    services.prompts = std::move(prompts);
    services.dialogs = std::make_unique<FixedDialogs>(playlist, QString());
    services.resumeFile = resumeFile;
    Player player(std::move(services));
    Form1 &f = player.form();
    player.playlistFile().openPlaylist(playlist);
    QElapsedTimer waited;
    waited.start();
    while ((pendingWork() > 0 || !f.ComPlayPause->isEnabled()) && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    // A pipeline of the run before, let go of on a helper thread, may still
    // hand the output a last buffer: the clock starts once none has come
    // for 50 ms.
    do {
        recorder.clear();
        QThread::msleep(50);
    } while (!recorder.buffers().empty());

    QElapsedTimer clock;
    clock.start();
    f.ComPlayPause->click();
    double elapsed = -1;
    while (clock.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (!recorder.buffers().empty() && f.device().positionOf(QStringLiteral("MP3Play")) > fromMs) {
            elapsed = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            break;
        }
    }
    // The player's end waits for its last writes.
    f.close();
    return shown->shown == 0 ? elapsed : -1;
}

void PlayToSoundResumingAgainstFromStart(benchmark::State &state)
{
    QTemporaryDir dir;
    // A 10 s constant-bitrate mp3 with a Xing header, so that its details
    // give its true length and the point 5 s in fits it.
    const QString song = dir.filePath(QStringLiteral("ten.mp3"));
    if (!runQuietly({ "gst-launch-1.0", "-q", "audiotestsrc", "wave=sine", "num-buffers=420",
            "samplesperbuffer=1050", "!", "audio/x-raw,rate=44100,channels=2", "!", "audioconvert", "!",
            "lamemp3enc", "target=bitrate", "bitrate=192", "cbr=true", "!", "xingmux", "!", "filesink",
            "location=" + QFile::encodeName(song) })) {
        state.SkipWithError("could not make the 10 s mp3 with gst-launch-1.0");
        return;
    }
    const QString playlist = dir.filePath(QStringLiteral("ten.plt"));
    QFile plt(playlist);
    if (!plt.open(QIODevice::WriteOnly)
        || plt.write("@ 01-ten.mp3\r\n# 01-" + QFile::encodeName(dir.path()) + "/\r\n$ 01-ten.mp3\r\n") < 0) {
        state.SkipWithError("could not write the playlist");
        return;
    }
    plt.close();
    const QString noPoint = dir.filePath(QStringLiteral("none/resume.json"));
    const QString withPoint = dir.filePath(QStringLiteral("kept/resume.json"));

    const auto recorder = std::make_shared<OutputRecorder>();
    PlaybackPipeline::recordOutputTo(recorder);
    // The engine's start and the plugins' first load are no part of either.
    playToSound(playlist, noPoint, 0, *recorder);

    std::vector<double> fromStart, resuming;
    int turn = 0;
    for (auto _ : state) {
        // The run before kept its own point: each resuming run starts from
        // the same one.
        if (!changeResumeFile(withPoint, { { playlist, { song, ResumeAtMs } } }).isEmpty()) {
            state.SkipWithError("could not write the resume file");
            break;
        }
        QFile::remove(noPoint);
        double startMs = 0, resumeMs = 0;
        if (turn++ % 2 == 0) {
            startMs = playToSound(playlist, noPoint, 0, *recorder);
            resumeMs = playToSound(playlist, withPoint, ResumeAtMs, *recorder);
        } else {
            resumeMs = playToSound(playlist, withPoint, ResumeAtMs, *recorder);
            startMs = playToSound(playlist, noPoint, 0, *recorder);
        }
        // A resumed run that played from the start would only pass its
        // point 5 s later, and show as such.
        if (startMs < 0 || resumeMs < 0) {
            state.SkipWithError("no sound within 10 s, or a message box");
            break;
        }
        fromStart.push_back(startMs);
        resuming.push_back(resumeMs);
    }
    PlaybackPipeline::recordOutputTo(nullptr);
    const double start = median(fromStart);
    const double resume = median(resuming);
    state.counters["from_start_ms"] = start;
    state.counters["resuming_ms"] = resume;
    state.counters["ratio"] = start > 0 ? resume / start : 0;
    state.counters["within_budget"] = start > 0 && resume <= Budget * start ? 1 : 0;
}
BENCHMARK(PlayToSoundResumingAgainstFromStart)->Unit(benchmark::kMillisecond)->Iterations(15)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // The player's window needs a display; without one it is drawn offscreen.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
