// The whole player window in a process of its own, started as the program
// starts it, for bench_windowmemory:
//   tunvaro_window_probe warm   starts the sound engine once the window is
//                               painted, as the program does
//   tunvaro_window_probe cold   never starts the sound engine
// Runs until it is ended by a signal or its window is closed.
#include "app/identity.h"
#include "app/player.h"
#include "benchsupport.h"
#include "desktop/startup.h"
#include "playback/enginewarmup.h"
#include "playback/gstmcidevice.h"

#include <QApplication>
#include <QStyleFactory>

#include <cstdio>
#include <cstring>

using namespace tunvaro;

int main(int argc, char *argv[])
{
    if (argc != 2 || (std::strcmp(argv[1], "warm") != 0 && std::strcmp(argv[1], "cold") != 0)) {
        std::fputs("usage: tunvaro_window_probe warm | cold\n", stderr);
        return 2;
    }
    const bool warm = std::strcmp(argv[1], "warm") == 0;
    QApplication app(argc, argv);
    identifyApplication();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    Player player(bench::desktopServices(std::make_unique<GstMciDevice>()));
    if (const auto exitCode = StartAsThePlayer(player.desktop(), {}, {}))
        return *exitCode;
    QObject::connect(&player.form(), &Form1::unloaded, &app, &QApplication::quit, Qt::QueuedConnection);
    if (warm)
        warmUpEngineOnceShown(&player.form());
    player.form().show();
    return app.exec();
}
