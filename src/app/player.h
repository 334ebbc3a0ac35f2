#pragma once

#include "desktop/desktopsession.h"
#include "routines/candidates.h"
#include "routines/detailslookup.h"
#include "routines/deviceroutines.h"
#include "routines/folders.h"
#include "routines/playlistediting.h"
#include "routines/playlistfile.h"
#include "routines/transport.h"
#include "ui/form1.h"

#include <QObject>

#include <memory>

namespace tunvaro {

// The composition of the player: the main window with its services, and the
// routines and handlers working on it, wired to its controls.
class Player : public QObject {
    Q_OBJECT

public:
    explicit Player(Form1Services services, QObject *parent = nullptr);
    ~Player() override;

    Form1 &form() { return *m_form; }
    DeviceRoutines &deviceRoutines() { return m_device; }
    DetailsLookup &detailsLookup() { return m_details; }
    PlaylistEditing &playlistEditing() { return m_editing; }
    Transport &transport() { return m_transport; }
    Candidates &candidates() { return m_candidates; }
    Folders &folders() { return m_folders; }
    PlaylistFile &playlistFile() { return m_playlistFile; }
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
    std::unique_ptr<DesktopSession> m_desktop; // last: it works on all of the above
    bool m_saveOnExit = false; // the window asked for the save on its way out
};

} // namespace tunvaro
