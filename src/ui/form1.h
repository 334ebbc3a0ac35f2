#pragma once

#include "core/filedetails.h"
#include "core/mcidevice.h"
#include "core/playerstate.h"
#include "core/playorder.h"
#include "core/transitions.h"
#include "ui/abouthost.h"
#include "ui/listmodels.h"
#include "ui/optionshost.h"
#include "ui/seekbar.h"
#include "ui/services.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPushButton;
class QSlider;
class QTimer;

namespace tunvaro {

// The outside world of the main window. Each has one real implementation;
// tests hand in fakes.
struct Form1Services {
    std::unique_ptr<MciDevice> device;
    std::unique_ptr<FileDetails> details;
    std::unique_ptr<FileDialogs> dialogs;
    std::unique_ptr<Prompts> prompts;
    std::unique_ptr<UrlOpener> opener;
    // Where the point each playlist's song was left at is kept between
    // runs (ResumeKeeper); empty keeps nothing.
    QString resumeFile;
    // Where the sound output the user chose is kept (SoundOutputMenu);
    // empty keeps nothing.
    QString soundOutputFile;
    // Where each playlist's shuffle round is kept; empty keeps none.
    QString roundsFile;
};

// The main window: its controls, the player's state and the window's own
// commands (used-folders toggle, help, shortcuts, exit). The other
// subsystems work on the controls and state held here; the composition in
// src/app wires their handlers to the controls.
class Form1 : public QMainWindow {
    Q_OBJECT

public:
    explicit Form1(Form1Services services, QWidget *parent = nullptr);
    ~Form1() override;

    MciDevice &device() { return *m_services.device; }
    FileDetails &details() { return *m_services.details; }
    FileDialogs &dialogs() { return *m_services.dialogs; }
    Prompts &prompts() { return *m_services.prompts; }
    UrlOpener &opener() { return *m_services.opener; }
    const QString &resumeFile() const { return m_services.resumeFile; }
    const QString &soundOutputFile() const { return m_services.soundOutputFile; }
    const QString &roundsFile() const { return m_services.roundsFile; }

    PlayerState state;
    // The order the playlist plays in (Shuffle, Repeat, the Play Next
    // queue), following the playlist's rows; declared before the playlist,
    // which shows the queue.
    PlayOrder order;

    // The three lists' entries: the playlist (ListB), the candidates (ListA)
    // and the used folders (ListOrigini). The views show them; the handlers
    // read and change the models, never the views.
    EntryListModel playlist;
    EntryListModel candidates;
    FolderListModel folders;

    // The Options window; the handlers read its settings as a value at the
    // moment of use (options().values()), never its controls. Read while
    // no window is open, they are the start values (a new window is made).
    Form3 &options() { return m_options.options(); }
    // The About window while it is open, else nullptr.
    Form2 *aboutWindow() const { return m_about.window(); }

    // Folder panel.
    QFrame *Frame3 = nullptr;
    QFrame *Shape2 = nullptr;
    QLabel *lblFolder = nullptr;
    QLabel *labelTuttiA = nullptr;
    QLineEdit *Origine = nullptr;
    QListView *ListOrigini = nullptr;
    QListView *ListA = nullptr;
    // Open button and group panel.
    QPushButton *ComOpen = nullptr;
    QFrame *ListeFiles = nullptr;
    QFrame *Shape3 = nullptr;
    QLabel *Label7 = nullptr;
    QLabel *Label6 = nullptr;
    QLineEdit *DaQui = nullptr;
    QLabel *Label5 = nullptr;
    QLineEdit *Quanti = nullptr;
    QLabel *Label4 = nullptr;
    QLineEdit *Tempo = nullptr;
    QPushButton *ComAddG = nullptr;
    // Move box.
    QFrame *Shape4 = nullptr;
    QPushButton *comUp = nullptr;
    QPushButton *comDw = nullptr;
    QLabel *Label3 = nullptr;
    // Playlist panel.
    QFrame *Frame2 = nullptr;
    QFrame *Shape1 = nullptr;
    QLabel *lblPList = nullptr;
    QLabel *inPList = nullptr;
    QLabel *DuPlist = nullptr;
    QLabel *TxtFile = nullptr;
    QLabel *txtArtist = nullptr;
    QLabel *txtYear = nullptr;
    QListView *ListB = nullptr;
    QLineEdit *PleaseWait = nullptr;
    // Volume panel.
    QFrame *Frame4 = nullptr;
    QLabel *lblVol = nullptr;
    QSlider *RegVolume = nullptr;
    QLabel *Picture2 = nullptr;
    QLabel *Picture3 = nullptr;
    QLabel *Picture1 = nullptr;
    // Progress row.
    // Shows the elapsed seconds; a click, a drag or a key on it asks to seek.
    SeekBar *ProgSong = nullptr;
    QLabel *Label9 = nullptr;
    QLabel *TempOra = nullptr;
    QLabel *Durata = nullptr;
    // Transport row.
    QFrame *Frame1 = nullptr;
    QPushButton *ComPlayPause = nullptr;
    QPushButton *ComStop = nullptr;
    QPushButton *ComFastB = nullptr;
    QPushButton *ComFastF = nullptr;
    QPushButton *ComPrev = nullptr;
    QPushButton *ComNext = nullptr;
    QPushButton *ComClose = nullptr;
    QPushButton *ComExit = nullptr;
    // Hidden picture holders and the clock.
    QLabel *PicPlay = nullptr;
    QLabel *PicPause = nullptr;
    QTimer *TimeMusic = nullptr;
    // Menus.
    QAction *mLoad = nullptr;
    QAction *mOpen = nullptr;
    QAction *mClearThis = nullptr;
    QAction *mClearFold = nullptr;
    QAction *mOpenPlist = nullptr;
    QAction *mClearPlay = nullptr;
    QAction *mSavePlist = nullptr;
    QAction *mSavePlistok = nullptr;
    QAction *mExit = nullptr;
    QAction *mSoloU = nullptr;
    QAction *mViewFold = nullptr;
    QAction *mOpzioni = nullptr;
    QAction *mJump = nullptr;
    QAction *mAllTypes = nullptr; // Tools -> All Sound Types, checkable
    QAction *mEvenLoud = nullptr; // Tools -> Even Loudness, checkable
    QAction *mStopAfter = nullptr; // Tools -> Stop After This Song, checkable
    QMenu *mSoundOut = nullptr; // Tools -> Sound Output, filled by SoundOutputMenu
    QAction *mShuffle = nullptr; // Playback -> Shuffle, checkable
    QAction *mRepeatList = nullptr; // Playback -> Repeat Playlist, checkable
    QAction *mRepeatSong = nullptr; // Playback -> Repeat Song, checkable; at most one of the two
    QAction *mPlayNext = nullptr; // Playback -> Play Next: the selected entries to the queue
    QAction *mClearQueue = nullptr; // Playback -> Clear Queue
    QAction *mHelp2 = nullptr;
    QAction *mShortcuts = nullptr;
    QAction *mAbout = nullptr;

    // Recurring control changes.
    void GroupInputsOn();
    void GroupInputsOff();
    void ShowPlaylistCount();
    void ShowCurrentFileCaption();
    void HideUsedFoldersIfShown();

    // The transport's controls are a picture of state.Controls: this is the
    // one place that writes Play/Pause (enabled and face), Stop, Rewind,
    // Forward, Previous, Next, Clear, the volume slider's enabled state, the
    // clock, ProgSong, TempOra and Durata. Writes what changed since the last
    // drawing and then announces it with transportChanged.
    void drawTransport();
    // Shorthands that change state.Controls and draw it.
    void PlayButtonShowsPlay();
    void PlayButtonShowsPause();
    // Whether Previous and Next have an entry to go to in the order of play
    // (in the playlist's own order: one above, one below).
    Neighbours neighbours();
    // Previous and Next on as neighbours() says.
    void ApplyTransportNeighbours();
    // Stop, rewind and forward off; previous and next by position.
    void NextPrevious();
    // Row of the selected entry of ListB, or of ListA; -1 when none is
    // selected. The selection, not the current row: a keyboard move
    // announces the new selection before the new current row.
    int selectedPlaylistEntry() const;
    int selectedCandidate() const;
    // Makes entry index of ListB the selected one, as a click on it would
    // (index -1 or past the end clears the selection), and announces it
    // through ListBSelected even when that entry was already selected.
    void selectPlaylistEntry(int index);

    // Where files dropped from outside are taken: the playlist panel (its
    // frame, the playlist, the wait sign) or the folder panel (its frame,
    // the candidates, the used folders, Origine).
    QList<QWidget *> dropAreas(bool folderPanel) const;

    // Shows caption in TxtFile, shortened to its longest start narrower than
    // 4100 twips when it is 4100 twips wide or more; a shortened caption ends
    // with "..." and has the bare file name in its tool tip (empty tool tip
    // when the caption fits). The label gets its text once, whatever the
    // caption's length, and is measured O(log n) times on the way.
    void FitFileCaption(const QString &caption);

    // Where a key pressed in the window waits before Form_KeyDown handles
    // it: gate(handle) runs handle now or later. Without a gate a key is
    // handled at once; the composition hands keys to the routines'
    // scheduler, so that a key waits for a step of the transport.
    using KeyGate = std::function<void(std::function<void()> handle)>;
    void setKeyGate(KeyGate gate) { m_keyGate = std::move(gate); }

    // The window's own commands.
    void Form_Load();
    void Form_Unload();
    void Form_KeyDown(int KeyCode, int Shift);
    void mViewFold_Click();
    void Origine_Click();
    void Frame3_DragDrop();
    void comExit_Click();
    void mExit_Click();
    void mHelp2_Click();
    // Hands url to the desktop; 1 when something opened it, 0 otherwise.
    int OpenLocation(const QString &url, int WindowState);
    void mShortcuts_Click();
    void mOpzioni_Click();
    void mAbout_Click();

    static QString ShortcutsText();
    static QString ShortcutsTitle();
    // Where the help page that ships with the program is; empty if absent.
    static QString HelpPagePath();

signals:
    // The window is closing: the routines note where the song playing
    // stands, then stop and close the device.
    void leaving();
    // The window is closing with "Automatically save the current PlayList"
    // ticked: the playlist is saved now, after the device has stopped and
    // before the program ends (whatever the save does).
    void saveOnExit();
    // The window has closed and the program should end.
    void unloaded();
    // Every key pressed in the window, after the window's own keys were
    // handled; the playlist's Delete key is handled there.
    void keyDown(int KeyCode, int Shift);
    // ListB's selected entry was set, by the user or by selectPlaylistEntry.
    void ListBSelected();
    // The volume slider moved, by the user or by a command.
    void volumeMoved();
    // The transport's controls were drawn anew: what they show now, and
    // whether the player plays.
    void transportChanged(const tunvaro::TransportControls &controls, tunvaro::PlaybackStatus status);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void buildMenus();
    void connectOwnCommands();

    Form1Services m_services;
    OptionsHost m_options;
    AboutHost m_about;
    bool m_unloaded = false;
    // selectPlaylistEntry is selecting: it announces the selection once itself.
    bool m_selecting = false;
    // What drawTransport last wrote; nothing before the first drawing.
    std::optional<TransportControls> m_drawn;
    std::optional<PlaybackStatus> m_drawnStatus;
    KeyGate m_keyGate;
    // The key press last seen, as what it carries (a key pressed by the user
    // carries the time it was pressed), and the control it reached last.
    // Its address tells nothing: the next key press is often made where the
    // last one was.
    struct KeyPress {
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        QString text;
        bool autoRepeat = false;
        int count = 0;
        quint64 timestamp = 0;
        quint32 scanCode = 0;
        quint32 virtualKey = 0;
        quint32 nativeModifiers = 0;

        bool operator==(const KeyPress &) const = default;
    };
    std::optional<KeyPress> m_keyPress;
    QPointer<QWidget> m_keyReachedLast;
};

} // namespace tunvaro
