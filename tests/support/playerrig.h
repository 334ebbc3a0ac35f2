#pragma once

#include "app/player.h"
#include "formrig.h"

#include <memory>

namespace tunvaro::test {

// The whole player (window, routines and their wiring) built offscreen with
// every outside service faked; the raw pointers reach the fakes it owns.
struct PlayerRig : FakeHandles {
    PlayerRig();
    // With a real device or real details in place of the fakes (their
    // pointers below then stay null), and where the songs' points, the
    // chosen sound output and the shuffle rounds are kept (nowhere by
    // default).
    explicit PlayerRig(std::unique_ptr<MciDevice> realDevice,
        std::unique_ptr<FileDetails> realDetails = nullptr, const QString &resumeFile = QString(),
        const QString &soundOutputFile = QString(), const QString &roundsFile = QString());

    Form1 &form() { return player->form(); }
    // Lets the event loop run until the work started off the window's
    // thread has been applied or dropped (at most 10 s).
    void settle();
    // What the user does, each followed by settle(): opens playlist through
    // Open Playlist, presses Play, closes the window.
    void openPlaylist(const QString &playlist);
    void pressPlay();
    void closeWindow();

    std::unique_ptr<Player> player;
};

// The texts a list shows, top to bottom.
QStringList itemsOf(const QListView *list);

} // namespace tunvaro::test
