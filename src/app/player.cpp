#include "app/player.h"

#include "routines/offthread.h"
#include "ui/keys.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <functional>

namespace tunvaro {

namespace {

// Hands every key pressed in a box to its key handler before the box sees
// the key. Tab and Shift+Tab only move the focus on and are not handed over.
class KeyDownFilter : public QObject {
public:
    KeyDownFilter(QWidget *box, std::function<void(int, int)> handler)
        : QObject(box)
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
    , m_folders(*m_form, m_candidates, m_editing)
    , m_playlistFile(*m_form, m_editing, m_transport)
{
    wireEditing();
    wireTransport();
    wireCandidates();
    wireFolders();
    wirePlaylistFile();
    // Its requests go through the handlers wired above, after them.
    m_desktop = std::make_unique<DesktopSession>(*m_form, m_transport, m_device, m_folders, m_playlistFile);
}

Player::~Player()
{
    // Work still running off the window's thread may be using the window's
    // services; it ends before they go.
    workPool().waitForDone();
    lookupPool().waitForDone();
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
    connect(f.ListB, &QListWidget::itemDoubleClicked, this, [this] { m_transport.ListB_DblClick(); });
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
    connect(f.ListA, &QListWidget::itemClicked, this, [this] { m_candidates.ListA_Click(); });
    connect(f.ListA, &QListWidget::itemSelectionChanged, this, [this] { m_candidates.ListA_Click(); });
    connect(f.ListA, &QListWidget::itemDoubleClicked, this, [this] { m_candidates.ListA_DblClick(); });
    connect(f.ComAddG, &QPushButton::clicked, this, [this] { m_candidates.comAddG_Click(); });
    new KeyDownFilter(f.Quanti, [this](int key, int shift) { m_candidates.Quanti_KeyDown(key, shift); });
    new KeyDownFilter(f.Tempo, [this](int key, int shift) { m_candidates.Tempo_KeyDown(key, shift); });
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
    connect(&f, &Form1::saveOnExit, this, [this] { m_saveOnExit = true; });
    connect(&f, &Form1::unloaded, this, [this] {
        m_playlistFile.stopReading();
        m_playlistFile.saveOnExit(m_saveOnExit, [this] { emit closed(); });
    });
}

} // namespace tunvaro
