#include "app/endsignals.h"
#include "app/identity.h"
#include "app/player.h"
#include "core/playerfiles.h"
#include "desktop/arrivals.h"
#include "desktop/mediaplayer.h"
#include "desktop/startup.h"
#include "details/tagfiledetails.h"
#include "playback/enginewarmup.h"
#include "playback/gstmcidevice.h"
#include "ui/desktopopener.h"
#include "ui/messageprompts.h"
#include "ui/qtfiledialogs.h"

#include <QApplication>
#include <QStyleFactory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    tunvaro::identifyApplication();
    // Fusion follows the colours the windows set on their controls on every
    // desktop.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    // One player at a time: a second start hands its files to the first.
    QStringList refused;
    const QStringList paths = tunvaro::ArgumentsAsPaths(argc, argv, &refused);
    if (const auto exitCode = tunvaro::HandOverToRunningPlayer(paths, refused))
        return *exitCode;

    tunvaro::Form1Services services;
    services.device = std::make_unique<tunvaro::GstMciDevice>();
    services.details = std::make_unique<tunvaro::TagFileDetails>();
    services.dialogs = std::make_unique<tunvaro::QtFileDialogs>();
    services.prompts = std::make_unique<tunvaro::MessagePrompts>();
    services.opener = std::make_unique<tunvaro::DesktopOpener>();
    services.resumeFile = tunvaro::playerFile(tunvaro::PlayerFile::Resume);
    services.soundOutputFile = tunvaro::playerFile(tunvaro::PlayerFile::SoundOutput);
    services.roundsFile = tunvaro::playerFile(tunvaro::PlayerFile::Rounds);

    tunvaro::Player player(std::move(services));
    if (const auto exitCode = tunvaro::StartAsThePlayer(player.desktop(), paths, refused))
        return *exitCode;
    tunvaro::quitWhenClosed(player);
    // A signal to end (a logout's SIGTERM, Ctrl+C, a hang-up) ends the player
    // as a media client's Quit does: the window closes with its save and
    // resume point, whatever box is open.
    tunvaro::EndSignals endSignals;
    QObject::connect(&endSignals, &tunvaro::EndSignals::received, &player,
        [&player] { player.desktop().mediaPlayer().Quit(); });
    // The sound engine starts on a worker thread once the window is on
    // screen, so that the window comes first and the first Play is quick.
    tunvaro::warmUpEngineOnceShown(&player.form());
    player.form().show();
    const int exitCode = app.exec();
    // Work still running is waited for a short while; a worker stuck on a
    // hung file system ends the process here.
    tunvaro::leaveWhenWorkEnds(player, exitCode);
    return exitCode;
}
