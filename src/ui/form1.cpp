/*
 * Builds the main window, keeps the transport controls in step with state.Controls and handles the
 * window's own commands. The constructor builds controls and menus, connects commands, ties
 * PlayOrder to playlist row changes, fixes the size, installs an application-wide event filter and
 * runs Form_Load last. drawTransport compares state.Controls with the copy it last drew and writes
 * only the differences before emitting transportChanged. eventFilter turns each key press into one
 * Form_KeyDown call, optionally through the key gate, and routes clicks on Origine and drops on
 * Frame3. Closing runs Form_Unload once, which emits leaving, saveOnExit and unloaded in that
 * order.
 */
#include "ui/form1.h"

#include "core/captionfit.h"
#include "core/rowchanges.h"
#include "core/textconv.h"
#include "ui/controls.h"
#include "ui/form3.h"
#include "ui/keys.h"
#include "ui/pictures.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QUrl>

namespace tunvaro {

namespace {

// GroupInputsOn paints the four group labels with this colour; GroupInputsOff greys them with the
// button-shadow colour instead.
constexpr QColor GroupLabelColor = bgr(0xFFC0FF);

// 4100 twips: the widest TxtFile may be before its caption is shortened.
constexpr int MaxCaptionTwips = 4100;

} // namespace

// m_options is built from *m_services.prompts, so it relies on m_services being declared, and thus
// moved in, before it.
Form1::Form1(Form1Services services, QWidget *parent)
    : QMainWindow(parent)
    , m_services(std::move(services))
    , m_options(*m_services.prompts)
    , m_about(pictureIcon(QStringLiteral("notes")))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("  Tunvaro v 2.0"));
    setWindowIcon(pictureIcon(QStringLiteral("tunvaro")));
    setFont(QFont(QStringLiteral("Liberation Sans"), 8));
    buildControls();
    buildMenus();
    connectOwnCommands();
    // The order follows the rows before anything that asks it where to go.
    playlist.showQueue(&order.queue());
    onRowChanges(&playlist, this, [this](const RowChange &change) { order.follow(change); });

    // Fixed size: no resizing and no maximise box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // Lays the window out once and pins it to that size, so width and height can never change
    // afterwards.
    adjustSize();
    setFixedSize(sizeHint());

    // Key preview: every key pressed in this window reaches Form_KeyDown
    // before the control that has the focus. The same filter sees the
    // clicks on Origine and the drops on Frame3; filtering those controls
    // again on their own would hand a key pressed in Origine over twice.
    qApp->installEventFilter(this);

    // Runs last, once every control exists, since it writes to nearly all of them.
    Form_Load();
}

Form1::~Form1()
{
    // The filter sits on the application, not this window, so it must be removed before the
    // members it reads are destroyed.
    qApp->removeEventFilter(this);
}

void Form1::connectOwnCommands()
{
    // A click or a keyboard move on the playlist selects an entry as the
    // program's own selection does.
    connect(ListB->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        // While selectPlaylistEntry works this is silenced, so that method's own emit is the only
        // announcement.
        if (!m_selecting)
            emit ListBSelected();
    });
    // A click also announces the row that is already current, which currentRowChanged does not
    // report.
    connect(ListB, &QListView::clicked, this, &Form1::ListBSelected);
    connect(RegVolume, &QSlider::valueChanged, this, &Form1::volumeMoved);
    connect(mViewFold, &QAction::triggered, this, &Form1::mViewFold_Click);
    connect(mExit, &QAction::triggered, this, &Form1::mExit_Click);
    connect(ComExit, &QPushButton::clicked, this, &Form1::comExit_Click);
    connect(mHelp2, &QAction::triggered, this, &Form1::mHelp2_Click);
    connect(mShortcuts, &QAction::triggered, this, &Form1::mShortcuts_Click);
    connect(mOpzioni, &QAction::triggered, this, &Form1::mOpzioni_Click);
    connect(mAbout, &QAction::triggered, this, &Form1::mAbout_Click);
    connect(&m_options, &OptionsHost::groupValuesChosen, this,
        [this](const QString &quanti, const QString &tempo) {
            Quanti->setText(quanti);
            Tempo->setText(tempo);
        });
}

// --- Recurring control changes -------------------------------------------

void Form1::GroupInputsOn()
{
    // The casts give the initializer list one element type; the four group inputs are always
    // switched together.
    for (QWidget *w : { static_cast<QWidget *>(DaQui), static_cast<QWidget *>(Quanti),
             static_cast<QWidget *>(Tempo), static_cast<QWidget *>(ComAddG) })
        w->setEnabled(true);
    for (QLabel *l : { Label4, Label5, Label6, Label7 })
        setForeColor(l, GroupLabelColor);
}

void Form1::GroupInputsOff()
{
    for (QWidget *w : { static_cast<QWidget *>(DaQui), static_cast<QWidget *>(Quanti),
             static_cast<QWidget *>(Tempo), static_cast<QWidget *>(ComAddG) })
        w->setEnabled(false);
    for (QLabel *l : { Label4, Label5, Label6, Label7 })
        setForeColor(l, buttonShadowColor());
}

void Form1::ShowPlaylistCount()
{
    inPList->setText(SpacedNumber(playlist.count()) + QStringLiteral("  Files"));
}

void Form1::ShowCurrentFileCaption()
{
    // CurrentIndex counts from 0 while the caption counts from 1: index 0 is shown as file number
    // 1.
    FitFileCaption(QStringLiteral("File nr.") + PlainNumber(state.CurrentIndex + 1) + QStringLiteral(" - ")
        + state.CurrentFile);
}

void Form1::HideUsedFoldersIfShown()
{
    // Hiding goes through Form_KeyDown, so the menu text flips too and keyDown is emitted as for a
    // real Ctrl+F.
    if (ListOrigini->isVisibleTo(this))
        Form_KeyDown(KeyF, MaskCtrl);
}

void Form1::PlayButtonShowsPlay()
{
    state.Controls.showsPause = false;
    drawTransport();
}

void Form1::PlayButtonShowsPause()
{
    state.Controls.showsPause = true;
    drawTransport();
}

Neighbours Form1::neighbours()
{
    const int rows = playlist.count();
    // PlayOrder answers -1 when there is no entry to go to; any row of 0 or more turns the button
    // on.
    return Neighbours { order.previous(state.CurrentIndex, rows) >= 0,
        order.next(state.CurrentIndex, rows, false) >= 0 };
}

void Form1::ApplyTransportNeighbours()
{
    const Neighbours n = neighbours();
    state.Controls.previous = n.previous;
    state.Controls.next = n.next;
    drawTransport();
}

void Form1::NextPrevious()
{
    state.Controls.stop = false;
    state.Controls.rewind = false;
    state.Controls.forward = false;
    ApplyTransportNeighbours();
}

void Form1::drawTransport()
{
    const TransportControls &c = state.Controls;
    const PlaybackStatus status = PlaybackStatusOf(c, state.PauseState);
    // Nothing is written and transportChanged is not emitted unless the controls or the derived
    // status differ from the last drawing.
    if (m_drawn == c && m_drawnStatus == status)
        return;
    // Before the first drawing every conditional write below runs, and was holds only default
    // values.
    const bool first = !m_drawn;
    const TransportControls was = m_drawn.value_or(TransportControls {});
    if (first || c.showsPause != was.showsPause) {
        ComPlayPause->setToolTip(c.showsPause ? QStringLiteral("Pause") : QStringLiteral("Play"));
        ComPlayPause->setIcon(QIcon((c.showsPause ? PicPause : PicPlay)->pixmap()));
    }
    // Enabled states are set on every drawing; only the face, timer, range and texts are written
    // conditionally.
    ComPlayPause->setEnabled(c.playPause);
    ComStop->setEnabled(c.stop);
    ComFastB->setEnabled(c.rewind);
    ComFastF->setEnabled(c.forward);
    ComPrev->setEnabled(c.previous);
    ComNext->setEnabled(c.next);
    ComClose->setEnabled(c.clear);
    RegVolume->setEnabled(c.volume);
    if (first || c.clock != was.clock) {
        // Started or stopped only when the clock flag flips, since starting a running QTimer would
        // restart its interval.
        if (c.clock)
            TimeMusic->start();
        else
            TimeMusic->stop();
    }
    if (first || c.progressMaximum != was.progressMaximum)
        ProgSong->setRange(0, c.progressMaximum);
    // The value is written again when only the maximum changed, because setRange clamps the old
    // value: progress 200 with a new maximum of 100 would be left at 100.
    if (first || c.progress != was.progress || c.progressMaximum != was.progressMaximum)
        ProgSong->setValue(c.progress);
    if (first || c.elapsedCaption != was.elapsedCaption) {
        TempOra->setText(c.elapsedCaption);
        // The elapsed label is resized to its new text; Durata keeps its size.
        TempOra->adjustSize();
    }
    if (first || c.durationCaption != was.durationCaption)
        Durata->setText(c.durationCaption);
    // The copy is recorded before the emit, so a listener that redraws finds the controls already
    // current and returns at once.
    m_drawn = c;
    m_drawnStatus = status;
    emit transportChanged(c, status);
}

namespace {

int selectedRow(const QListView *view)
{
    const QModelIndexList selected = view->selectionModel()->selectedIndexes();
    // The first selected index, or -1 when the selection is empty.
    return selected.isEmpty() ? -1 : selected.constFirst().row();
}

} // namespace

int Form1::selectedPlaylistEntry() const
{
    return selectedRow(ListB);
}

int Form1::selectedCandidate() const
{
    return selectedRow(ListA);
}

QList<QWidget *> Form1::dropAreas(bool folderPanel) const
{
    if (folderPanel)
        return { Frame3, ListA->viewport(), ListOrigini->viewport(), Origine };
    return { Frame2, ListB->viewport(), PleaseWait };
}

void Form1::selectPlaylistEntry(int index)
{
    {
        // m_selecting is restored when this inner block ends, before the single ListBSelected emit
        // below.
        const QScopedValueRollback selecting(m_selecting, true);
        QItemSelectionModel *selection = ListB->selectionModel();
        // Any index outside the rows, -1 included, clears the selection.
        if (index >= 0 && index < playlist.count()) {
            const QModelIndex row = playlist.index(index);
            selection->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect);
            ListB->scrollTo(row);
        } else {
            selection->clear();
        }
    }
    emit ListBSelected();
}

void Form1::FitFileCaption(const QString &caption)
{
    // The label is measured from its font, not laid out again for each
    // length tried: one text and one announcement to screen readers.
    TxtFile->ensurePolished();
    const auto fits = [this](QStringView start) {
        // The width is compared in twips: 273 pixels is 4095 twips and fits, while 274 pixels is
        // 4110 and does not.
        return plainLabelWidth(*TxtFile, start) * TwipsPerPixel < MaxCaptionTwips;
    };
    const qsizetype kept = LongestFittingStart(caption, fits);
    const bool shortened = kept < caption.size();
    // The tool tip carries state.CurrentFile, the bare file name, not the numbered caption.
    TxtFile->setToolTip(shortened ? state.CurrentFile : QString());
    TxtFile->setText(shortened ? caption.first(kept) + QStringLiteral("...") : caption);
    TxtFile->adjustSize();
}

// --- Start-up and shutdown -----------------------------------------------

void Form1::Form_Load()
{
    state.ElapsedSeconds = 0;
    ComOpen->setEnabled(true);
    GroupInputsOff();
    DaQui->setText(QStringLiteral("1"));
    Quanti->setText(QStringLiteral("10"));
    Tempo->setText(QStringLiteral("0"));
    // Every transport control off, the clock stopped, Play/Pause showing Play.
    state.Controls = TransportControls {};
    drawTransport();
    ComExit->setEnabled(true);
    TxtFile->setText(QStringLiteral("No file"));
    TxtFile->adjustSize();
    // A QSlider shows no value tip while dragged, so nothing needs switching off.
    state.VolumeText = SpacedNumber(1000);
    comUp->setEnabled(false);
    comDw->setEnabled(false);
    setForeColor(Label3, buttonShadowColor());
    labelTuttiA->setText(QStringLiteral("0 Candidate Files"));
    inPList->setText(QStringLiteral("0 Files"));
    state.FolderCount = 0;
    // The folder box starts at the process's current directory.
    Origine->setText(QDir::currentPath());
}

void Form1::Form_Unload()
{
    // A second close request reaches this again; the flag keeps each signal to a single emission.
    if (m_unloaded)
        return;
    m_unloaded = true;
    emit leaving();
    // The option is read at this moment, so the tick in place when the window closes decides.
    if (options().values().saveOnExit)
        emit saveOnExit();
    emit unloaded();
}

void Form1::closeEvent(QCloseEvent *event)
{
    Form_Unload();
    // Closing is never refused.
    event->accept();
}

void Form1::comExit_Click()
{
    // close() goes through closeEvent, so the button and the menu both run Form_Unload.
    close();
}

void Form1::mExit_Click()
{
    comExit_Click();
}

// --- Keys and the used-folders toggle --------------------------------------

void Form1::Form_KeyDown(int KeyCode, int Shift)
{
    // Only Ctrl alone toggles the list: Ctrl+Shift+F does not. Every key, Ctrl+F included, is
    // still passed on through keyDown.
    if (Shift == MaskCtrl && KeyCode == KeyF) {
        const bool wasVisible = ListOrigini->isVisibleTo(this);
        ListOrigini->setVisible(!wasVisible);
        // The menu text names what the next use will do.
        mViewFold->setText(
            wasVisible ? QStringLiteral("View used folders") : QStringLiteral("Hide used folders"));
    }
    emit keyDown(KeyCode, Shift);
}

void Form1::mViewFold_Click()
{
    Form_KeyDown(KeyF, MaskCtrl);
}

void Form1::Origine_Click()
{
    HideUsedFoldersIfShown();
}

void Form1::Frame3_DragDrop()
{
    HideUsedFoldersIfShown();
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *widget = qobject_cast<QWidget *>(watched);
        // The filter sees every object in the application; keys meant for other top-level windows,
        // such as About or Options, are skipped.
        if (!widget || widget->window() != this)
            break;
        // A key a control ignores travels on to its parent, and so on up; it
        // is still the same key press and is handled once, when it first
        // arrives.
        const auto *key = static_cast<QKeyEvent *>(event);
        const KeyPress press { key->key(), key->modifiers(), key->text(), key->isAutoRepeat(), key->count(),
            key->timestamp(), key->nativeScanCode(), key->nativeVirtualKey(), key->nativeModifiers() };
        // A key ignored by ListB's viewport is delivered next to ListB; the press data is equal
        // and ListB is the viewport's parent, so no second Form_KeyDown happens.
        const bool travelling
            = m_keyPress == press && m_keyReachedLast && widget == m_keyReachedLast->parentWidget();
        // Updated on every hop, so the following step up the parent chain is recognised as well.
        m_keyPress = press;
        m_keyReachedLast = widget;
        if (!travelling) {
            const int code = keyCodeOf(key);
            const int shift = shiftMaskOf(key);
            // code and shift are copied into the lambda, so a gate that runs it later still has
            // them after the event is gone.
            const auto handle = [this, code, shift] { Form_KeyDown(code, shift); };
            if (m_keyGate)
                m_keyGate(handle);
            else
                handle();
        }
        break;
    }
    case QEvent::MouseButtonPress:
        // The click is not consumed; Origine still receives it.
        if (watched == Origine)
            Origine_Click();
        break;
    case QEvent::DragEnter:
        if (watched == Frame3)
            static_cast<QDragEnterEvent *>(event)->acceptProposedAction();
        break;
    case QEvent::Drop:
        if (watched == Frame3) {
            static_cast<QDropEvent *>(event)->acceptProposedAction();
            Frame3_DragDrop();
            // Returning true consumes the drop here, so Frame3 does not handle it again.
            return true;
        }
        break;
    default: break;
    }
    return QMainWindow::eventFilter(watched, event);
}

// --- Help and shortcuts -----------------------------------------------------

QString Form1::HelpPagePath()
{
    const QString relative = QStringLiteral("contiene/TUNVAROH2.HTM");
    const QString appDir = QCoreApplication::applicationDirPath();
    const QStringList candidates = {
        appDir + QLatin1Char('/') + relative,
        appDir + QStringLiteral("/../share/tunvaro/") + relative,
        QStringLiteral(TUNVARO_HELP_SOURCE),
    };
    // The locations are tried in order: next to the program, then ../share/tunvaro, then the
    // build-time source path; the first existing file wins.
    for (const QString &path : candidates) {
        if (QFileInfo(path).isFile())
            return QFileInfo(path).absoluteFilePath();
    }
    return {};
}

void Form1::mHelp2_Click()
{
    // The second argument has no effect in OpenLocation.
    OpenLocation(HelpPagePath(), 1);
}

int Form1::OpenLocation(const QString &url, int WindowState)
{
    Q_UNUSED(WindowState); // the desktop decides how the browser window opens
    // An empty address, such as HelpPagePath's answer when no page is found, returns 0 without
    // asking the desktop.
    if (url.isEmpty())
        return 0;
    // An absolute path becomes a file URL; anything else goes through fromUserInput, which
    // supplies a scheme when the text has none.
    const QUrl address = QDir::isAbsolutePath(url) ? QUrl::fromLocalFile(url) : QUrl::fromUserInput(url);
    return opener().open(address) ? 1 : 0;
}

QString Form1::ShortcutsText()
{
    // The runs of spaces line up the "=" parts as they are written.
    const auto blanks = [](int n) { return QString(n, QLatin1Char(' ')); };
    const QStringList lines = {
        QStringLiteral("Ctrl+F") + blanks(30) + QStringLiteral("= View/Hide used Folders"),
        QStringLiteral("Click on a Candidate file") + blanks(3)
            + QStringLiteral("= Hide used Folders (if opened)"),
        QStringLiteral("2click on a Candidate file = Add it to Playlist"),
        QStringLiteral("2click on a Playlist file") + blanks(7)
            + QStringLiteral("= Makes it the current to play"),
        QStringLiteral("Canc key") + blanks(26) + QStringLiteral("= Erase from Playlist the selected file"),
        blanks(45) + QStringLiteral("if it is not on playing"),
        QStringLiteral("F1") + blanks(37) + QStringLiteral("= Show Online Help"),
    };
    // The lines are joined with CR LF.
    return lines.join(QStringLiteral("\r\n"));
}

QString Form1::ShortcutsTitle()
{
    return QString(11, QLatin1Char(' ')) + QStringLiteral("TUNVARO SHORTCUTS");
}

void Form1::mOpzioni_Click()
{
    // The current group values are handed over as the Options window's starting values.
    m_options.show(Quanti->text(), Tempo->text());
}

void Form1::mAbout_Click()
{
    // An About window that is already open is brought forward rather than duplicated.
    m_about.show();
}

void Form1::mShortcuts_Click()
{
    prompts().message(this, ShortcutsText(), ShortcutsTitle(), Prompts::Icon::None);
}

} // namespace tunvaro
