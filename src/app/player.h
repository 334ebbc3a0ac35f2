#pragma once

#include "desktop/desktopsession.h"
#include "routines/candidates.h"
#include "routines/detailslookup.h"
#include "routines/deviceroutines.h"
#include "routines/folders.h"
#include "routines/jumptosong.h"
#include "routines/playlistediting.h"
#include "routines/playlistfile.h"
#include "routines/soundoutputmenu.h"
#include "routines/transport.h"
#include "ui/form1.h"

#include <QObject>

#include <QDeadlineTimer>

#include <memory>
#include <optional>

namespace tunvaro {

// The composition of the player: the main window with its services, and the
// routines and handlers working on it, wired to its controls.
class Player : public QObject {
    Q_OBJECT

public:
    explicit Player(Form1Services services, QObject *parent = nullptr);
    // Waits for the work running off the window's thread (finishWork).
    // Should a worker still be stuck then, the window and its services are
    // left alive, not destroyed under it (see the destructor).
    ~Player() override;

    // The longest closing waits for work still running off the window's
    // thread: a save, a scan, a lookup or a check that ends normally ends
    // well within it; one stuck on a hung file system is given up. With the
    // end of the event loop around it, the program ends within 2 s of the
    // window's close.
    static constexpr int ClosingWaitMs = 1500;

    // Waits for the work off the window's thread (routines/offthread.h, both
    // pools) at most until ClosingWaitMs after the window's close (after the
    // close's own dialogs), or ClosingWaitMs from now when the window has not
    // closed; true when it has all ended, false when a worker is still in a
    // call that has not returned.
    bool finishWork();

    Form1 &form() { return *m_form; }
    DeviceRoutines &deviceRoutines() { return m_device; }
    DetailsLookup &detailsLookup() { return m_details; }
    PlaylistEditing &playlistEditing() { return m_editing; }
    Transport &transport() { return m_transport; }
    Candidates &candidates() { return m_candidates; }
    Folders &folders() { return m_folders; }
    PlaylistFile &playlistFile() { return m_playlistFile; }
    JumpToSong &jumpToSong() { return m_jump; }
    SoundOutputMenu &soundOutputs() { return m_soundOutputs; }
    // Media keys, open requests from outside, drops; on a bus once published.
    DesktopSession &desktop() { return *m_desktop; }

signals:
    // The window has closed and the playlist saved on the way out, if any,
    // is written (or its failure shown): the program may end.
    void closed();

private:
    void wireEditing();
    void wireTransport();
    void wireCandidates();
    void wireFolders();
    void wirePlaylistFile();

    std::unique_ptr<Form1> m_form;
    DeviceRoutines m_device;
    DetailsLookup m_details;
    PlaylistEditing m_editing;
    Transport m_transport;
    Candidates m_candidates;
    Folders m_folders;
    PlaylistFile m_playlistFile;
    JumpToSong m_jump;
    SoundOutputMenu m_soundOutputs;
    std::unique_ptr<DesktopSession> m_desktop; // last: it works on all of the above
    bool m_saveOnExit = false; // the window asked for the save on its way out
    bool m_closed = false; // closed() was emitted
    std::optional<QDeadlineTimer> m_closing; // the bound of the closing's waits
    void emitClosed();
};

// main's event loop ends once the player has closed (Player::closed), not
// when its window closes (Qt's quitting on the last window closed is
// turned off): the save on the way out and the resume point are applied
// first, within the closing's bound.
void quitWhenClosed(Player &player);

// The end of main, once the event loop has ended with exitCode: returns
// when the work off the window's thread has ended (Player::finishWork), and
// main then returns exitCode as usual. When a worker is still stuck, ends
// the process at once with exitCode instead and never returns: see the
// definition for why that is safe.
void leaveWhenWorkEnds(Player &player, int exitCode);

} // namespace tunvaro
