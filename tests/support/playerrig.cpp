/*
 * Builds the PlayerRig declared in playerrig.h and gives it the user's actions. The constructors
 * hand the services from fakeServices, or a real device or real details in their place, to one
 * Player. Each action calls the matching routine, then settle() waits until the work that routine
 * started off the window's thread is done.
 */
#include "playerrig.h"

#include "listentries.h"

#include "routines/offthread.h"
#include "routines/playlistfile.h"
#include "routines/transport.h"

#include <QCoreApplication>
#include <QListView>
#include <QTest>

namespace tunvaro::test {

PlayerRig::PlayerRig()
    : PlayerRig(nullptr)
{
}

namespace {

// Takes the services by value and returns the copy with the three file paths put in, as given.
Form1Services withKeptFiles(Form1Services services, const QString &resumeFile, const QString &soundOutputFile,
    const QString &roundsFile)
{
    services.resumeFile = resumeFile;
    services.soundOutputFile = soundOutputFile;
    services.roundsFile = roundsFile;
    return services;
}

} // namespace

PlayerRig::PlayerRig(std::unique_ptr<MciDevice> realDevice, std::unique_ptr<FileDetails> realDetails,
    const QString &resumeFile, const QString &soundOutputFile, const QString &roundsFile)
    : player(std::make_unique<Player>(
        withKeptFiles(fakeServices(*this, std::move(realDevice), std::move(realDetails)), resumeFile,
            soundOutputFile, roundsFile)))
{
}

// The macro polls pendingWork() and fails the test after 10000 ms. The last processEvents delivers
// what the final piece of work posted back to the window.
void PlayerRig::settle()
{
    QTRY_VERIFY_WITH_TIMEOUT(pendingWork() == 0, 10000);
    QCoreApplication::processEvents();
}

void PlayerRig::openPlaylist(const QString &playlist)
{
    // The answer is queued before the click, so the faked file dialog returns playlist when Open
    // Playlist asks for a file.
    dialogs->answers = { playlist };
    player->playlistFile().mOpenPlist_Click();
    settle();
}

void PlayerRig::pressPlay()
{
    player->transport().ComPlayPause_Click();
    settle();
}

void PlayerRig::closeWindow()
{
    form().close();
    settle();
}

QStringList itemsOf(const QListView *list)
{
    return shown(*list->model());
}

} // namespace tunvaro::test
