#include "app/player.h"

#include "routines/offthread.h"
#include "ui/keys.h"

#include <QAction>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace tunvaro {

namespace {

// How long the end of a process whose worker is stuck waits for the bus to
// take what was sent on it; within the 2 s of the close.
constexpr int FlushBusMs = 250;

// Hands every key pressed in a box to its key handler before the box sees
// the key. Tab and Shift+Tab only move the focus on and are not handed over.
// The filter belongs to the player whose handler it calls, so it goes with
// the player even when the window stays (see ~Player).
class KeyDownFilter : public QObject {
public:
    KeyDownFilter(QWidget *box, QObject *owner, std::function<void(int, int)> handler)
        : QObject(owner)
        , m_handler(std::move(handler))
    {
        box->installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
                m_handler(keyCodeOf(key), shiftMaskOf(key));
        }
        return false;
    }

private:
    std::function<void(int, int)> m_handler;
};

} // namespace

Player::Player(Form1Services services, QObject *parent)
    : QObject(parent)
    , m_form(std::make_unique<Form1>(std::move(services)))
    , m_device(*m_form)
    , m_details(*m_form)
    , m_editing(*m_form, m_device)
    , m_transport(*m_form, m_device, m_details)
    , m_candidates(*m_form, m_editing, m_transport)
    , m_folders(*m_form, m_candidates, m_editing, m_transport.scheduler())
    , m_playlistFile(*m_form, m_editing, m_transport, m_device)
    , m_jump(*m_form, m_transport)
    , m_soundOutputs(*m_form, m_form->soundOutputFile())
{
    // A key pressed in the window waits for a step of the transport, as a
    // click does.
    m_form->setKeyGate(
        [this](std::function<void()> handle) { m_transport.scheduler().run(std::move(handle)); });
    wireEditing();
    wireTransport();
    wireCandidates();
    wireFolders();
    wirePlaylistFile();
    // The device follows Tools -> Even Loudness from the start.
    connect(m_form->mEvenLoud, &QAction::toggled, this,
        [this](bool checked) { m_device.mEvenLoud_Toggled(checked); });
    m_device.mEvenLoud_Toggled(m_form->mEvenLoud->isChecked());
    // Tools -> Sound Output follows the outputs the device lists.
    if (SoundOutputWatch *watch = m_form->device().soundOutputWatch()) {
        connect(watch, &SoundOutputWatch::listed, this,
            [this](const QList<SoundOutput> &present, quint64 serial) {
                m_soundOutputs.listed(present, serial);
            });
        connect(
            watch, &SoundOutputWatch::gaveUp, this, [this](const QString &id) { m_soundOutputs.gaveUp(id); });
    }
    // Its requests go through the handlers wired above, after them.
    m_desktop = std::make_unique<DesktopSession>(*m_form, m_transport, m_device, m_folders, m_playlistFile);
}

Player::~Player()
{
    // Work still running off the window's thread may be using the window's
    // services (the file details, the device's open ahead); it ends before
    // they go. A worker stuck in a call that does not return (a stat on a
    // hung mount) would hold this for ever: after the bound the window is
    // let go of without being destroyed, so that the services it owns stay
    // valid for that worker whenever its call returns. Nothing of the player
    // refers to the window any more (its key filters are the player's
    // children, its connections end with the player, and the window's keys
    // are taken back from the player's scheduler here). main never gets here
    // with a worker stuck (leaveWhenWorkEnds ends the process first); any
    // other owner keeps the window's memory until the process ends.
    m_form->setKeyGate({});
    if (!finishWork())
        static_cast<void>(m_form.release());
}

bool Player::finishWork()
{
    return waitForWork(m_closing.value_or(QDeadlineTimer(ClosingWaitMs)));
}

void Player::emitClosed()
{
    if (m_closed)
        return;
    m_closed = true;
    emit closed();
}

void quitWhenClosed(Player &player)
{
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(&player, &Player::closed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void leaveWhenWorkEnds(Player &player, int exitCode)
{
    if (player.finishWork())
        return;
    // A worker is stuck in a call that does not return. Returning from
    // main would destroy the window and its services under it, and then
    // the static objects (TagLib's among them) while it may still wake and
    // use them. So the process ends here without running any destructor:
    // everything that must outlast it is written already. A save that
    // ended has renamed its file into place; one stuck on a hung disk has
    // only its temporary file beside the old playlist, which stays whole.
    // Standard error carries the refusals of the hand-overs answered at the
    // close, and the bus the dropped answer to a waiting second start:
    // both are flushed first.
    player.desktop().flushBus(FlushBusMs);
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

void Player::wireEditing()
{
    Form1 &f = *m_form;
    connect(f.comUp, &QPushButton::clicked, this, [this] { m_editing.comUp_Click(); });
    connect(f.comDw, &QPushButton::clicked, this, [this] { m_editing.comDw_Click(); });
    connect(f.ComClose, &QPushButton::clicked, this, [this] { m_editing.ComClose_Click(); });
    connect(f.mClearPlay, &QAction::triggered, this, [this] { m_editing.mClearPlay_Click(); });
    connect(&f, &Form1::ListBSelected, this, [this] { m_editing.ListB_Click(); });
    connect(&f, &Form1::keyDown, this, [this](int key, int shift) { m_editing.Form_KeyDown(key, shift); });
}

void Player::wireTransport()
{
    Form1 &f = *m_form;
    connect(f.ComPlayPause, &QPushButton::clicked, this, [this] { m_transport.ComPlayPause_Click(); });
    connect(f.ComStop, &QPushButton::clicked, this, [this] { m_transport.comStop_Click(); });
    connect(f.ComPrev, &QPushButton::clicked, this, [this] { m_transport.comPrev_Click(); });
    connect(f.ComNext, &QPushButton::clicked, this, [this] { m_transport.ComNext_Click(); });
    connect(f.ComFastB, &QPushButton::clicked, this, [this] { m_transport.ComFastB_Click(); });
    connect(f.ComFastF, &QPushButton::clicked, this, [this] { m_transport.ComFastF_Click(); });
    connect(f.ListB, &QListView::doubleClicked, this, [this] { m_transport.ListB_DblClick(); });
    connect(f.mJump, &QAction::triggered, this, [this] { m_jump.mJump_Click(); });
    connect(f.TimeMusic, &QTimer::timeout, this, [this] { m_transport.TimeMusic_Timer(); });
    connect(f.ProgSong, &SeekBar::seekRequested, this,
        [this](int seconds) { m_transport.ProgSong_Seek(seconds); });
    // A drag sends the level when the mouse lets go; the keyboard, the wheel
    // and a click beside the handle move the slider without holding it down,
    // and their level is sent at once.
    connect(f.RegVolume, &QSlider::sliderReleased, this, [this] { m_transport.RegVolume_MouseUp(); });
    connect(f.RegVolume, &QSlider::valueChanged, this, [this] {
        if (!m_form->RegVolume->isSliderDown())
            m_transport.RegVolume_Changed();
    });
}

void Player::wireCandidates()
{
    Form1 &f = *m_form;
    // A click, also on the candidate already selected, or a keyboard move.
    connect(f.ListA, &QListView::clicked, this, [this] { m_candidates.ListA_Click(); });
    connect(f.ListA->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        [this] { m_candidates.ListA_Click(); });
    connect(f.ListA, &QListView::doubleClicked, this, [this] { m_candidates.ListA_DblClick(); });
    connect(f.ComAddG, &QPushButton::clicked, this, [this] { m_candidates.comAddG_Click(); });
    new KeyDownFilter(
        f.Quanti, this, [this](int key, int shift) { m_candidates.Quanti_KeyDown(key, shift); });
    new KeyDownFilter(f.Tempo, this, [this](int key, int shift) { m_candidates.Tempo_KeyDown(key, shift); });
}

void Player::wireFolders()
{
    Form1 &f = *m_form;
    connect(f.ComOpen, &QPushButton::clicked, this, [this] { m_folders.ComOpen_Click(); });
    connect(f.mOpen, &QAction::triggered, this, [this] { m_folders.ComOpen_Click(); });
    connect(f.mLoad, &QAction::triggered, this, [this] { m_folders.mLoad_Click(); });
    // The action has toggled its own check mark by now; the handler toggles it.
    connect(f.mSoloU, &QAction::triggered, this, [this](bool checked) {
        m_form->mSoloU->setChecked(!checked);
        m_folders.mSoloU_Click();
    });
    connect(f.mClearThis, &QAction::triggered, this, [this] { m_folders.mClearThis_Click(); });
    connect(f.mClearFold, &QAction::triggered, this, [this] { m_folders.mClearFold_Click(); });
}

void Player::wirePlaylistFile()
{
    Form1 &f = *m_form;
    connect(f.mSavePlistok, &QAction::triggered, this, [this] { m_playlistFile.mSavePlistok_Click(); });
    connect(f.mSavePlist, &QAction::triggered, this, [this] { m_playlistFile.mSavePlist_Click(); });
    connect(f.mOpenPlist, &QAction::triggered, this, [this] { m_playlistFile.mOpenPlist_Click(); });
    // Where the song playing stands is noted before the device is stopped;
    // it is kept as the save on the way out goes (saveOnExit).
    connect(&f, &Form1::leaving, this, [this] {
        m_playlistFile.resumeKeeper().noteLeaving();
        // The sound stops before anything else happens; the answers do not
        // matter, nothing may be open.
        m_device.MP3Stop();
        m_device.MP3Close();
    });
    connect(&f, &Form1::saveOnExit, this, [this] { m_saveOnExit = true; });
    connect(&f, &Form1::unloaded, this, [this] {
        m_playlistFile.stopReading();
        // The program ends once the save on the way out is written and its
        // failure, if any, shown, and the resume point written; a write stuck
        // on a hung disk is given up at the closing's bound (its temporary
        // file leaves the old file whole).
        m_playlistFile.saveOnExit(m_saveOnExit, [this] { emitClosed(); });
        m_closing = QDeadlineTimer(ClosingWaitMs);
        QTimer::singleShot(ClosingWaitMs, this, [this] { emitClosed(); });
    });
}

} // namespace tunvaro
