// The playback engine alone in a process of its own, for the memory
// benchmarks: nothing of the window, so that what it holds is the engine's.
//   tunvaro_engine_probe play FILE   plays FILE through the device until
//                                    killed; exits 3 at once when it cannot
//   tunvaro_engine_probe idle cold   prints its memory with the engine never
//                                    started
//   tunvaro_engine_probe idle warm   warms the engine up, lets it settle for
//                                    half a second, then prints its memory
// The memory is printed as "name kB" lines from /proc/self/smaps_rollup
// (Rss, Pss, Private_Clean, Private_Dirty).
#include "playback/gstmcidevice.h"
#include "playback/mcicommand.h"
#include "playback/playbackpipeline.h"

#include <QFile>
#include <QString>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

using namespace tunvaro;

namespace {

void printMemory()
{
    QFile rollup(QStringLiteral("/proc/self/smaps_rollup"));
    if (!rollup.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray &line : rollup.readAll().split('\n')) {
        for (const char *name : { "Rss:", "Pss:", "Private_Clean:", "Private_Dirty:" }) {
            if (line.startsWith(name)) {
                const QByteArray value = line.mid(qsizetype(std::strlen(name))).trimmed().split(' ').first();
                std::printf("%.*s %s\n", int(std::strlen(name) - 1), name, value.constData());
            }
        }
    }
    std::fflush(stdout);
}

int play(const char *path)
{
    GstMciDevice device;
    const QString open = QStringLiteral("open ") + quotedArgument(QFile::decodeName(path))
        + QStringLiteral(" type MPEGVideo Alias MP3Play Wait");
    if (device.sendString(open) != 0 || device.sendString(QStringLiteral("play MP3Play")) != 0)
        return 3;
    for (;;) {
        QString mode;
        device.sendString(QStringLiteral("status MP3Play mode"), &mode);
        if (mode != QLatin1String("playing"))
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "play") == 0)
        return play(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "idle") == 0) {
        if (std::strcmp(argv[2], "warm") == 0) {
            PlaybackPipeline::warmUp();
            // Waits for the warm-up to be done, as a first open would.
            if (!PlaybackPipeline::startEngine())
                return 3;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        printMemory();
        return 0;
    }
    std::fputs("usage: tunvaro_engine_probe play FILE | idle cold | idle warm\n", stderr);
    return 2;
}
