// The main window's controls: places, sizes, texts and colours at creation.
#include "ui/controls.h"
#include "ui/form1.h"
#include "ui/pictures.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <algorithm>
#include <optional>

namespace tunvaro {

namespace {

using namespace colours;

// Builds the main window's widgets and menus at fixed places. Small helpers each create one widget
// through place() with an object name and a rectangle in twips, then set its colours and
// behaviour. buildControls puts everything on one fixed-size client widget. It creates the frames
// first and the controls after them, because later siblings are drawn over earlier ones. It stores
// each widget in a Form1 member, hides the widgets that only appear later, gives the picture-only
// controls accessible names and starts TimeMusic. The three lists show the candidates, folders and
// playlist models. buildMenus fills the File, Tools, Playback and "?" menus with named actions,
// their starting check states and their shortcuts.
QFrame *frame(QWidget *parent, const char *name, const QRect &rect, unsigned back)
{
    auto *f = place(new QFrame(parent), name, rect);
    f->setFrameShape(QFrame::NoFrame);
    setBackColor(f, bgr(back));
    return f;
}

// A back of std::nullopt sets no background, so the parent's colour shows through the label;
// leaving the argument out gives DarkGrey.
QLabel *label(QWidget *parent, const char *name, const QString &text, const QRect &rect, unsigned fore,
    std::optional<unsigned> back = DarkGrey, Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop)
{
    auto *l = place(new QLabel(text, parent), name, rect);
    l->setAlignment(align);
    if (back)
        setBackColor(l, bgr(*back));
    setForeColor(l, bgr(fore));
    return l;
}

// The list only shows and selects rows of the model passed in: NoEditTriggers keeps the view from
// editing them, and one row at a time can be selected.
QListView *listBox(QWidget *parent, const char *name, const QRect &rect, unsigned back, unsigned fore,
    QAbstractItemModel *model)
{
    auto *l = place(new QListView(parent), name, rect);
    l->setModel(model);
    l->setEditTriggers(QAbstractItemView::NoEditTriggers);
    setBackColor(l, bgr(back));
    setForeColor(l, bgr(fore));
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    // Every row is one line in one font: the list lays out a million rows
    // without measuring each one, and draws only the rows in sight.
    l->setUniformItemSizes(true);
    // Laid out a slice at a time between events: a million rows never hold
    // the window at once.
    l->setLayoutMode(QListView::Batched);
    // Twenty thousand rows per slice: a list of a million rows is laid out in 50 slices, with
    // events handled between them.
    l->setBatchSize(20000);
    // Scrolled by pixels, a row's height a step: scrolling by items makes
    // the list copy every row's place each time its size or length changes.
    l->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    return l;
}

// The icon is a square of iconSize pixels. With TabFocus the button takes keyboard focus only by
// Tab, so a click leaves the focus where it was.
QPushButton *pictureButton(QWidget *parent, const char *name, const QRect &rect, const QString &picture,
    int iconSize, const QString &toolTip = {})
{
    auto *b = place(new QPushButton(parent), name, rect);
    b->setIcon(pictureIcon(picture));
    b->setIconSize(QSize(iconSize, iconSize));
    b->setToolTip(toolTip);
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

// A screen reader names a control by its accessible name. A button that
// shows only a picture is named by its tool tip, and keeps following it (the
// play button's changes between "Play" and "Pause").
class NameFollowsToolTip : public QObject {
public:
    // The filter's parent is the control, so it is deleted with the control. The name is copied
    // once here because the filter only sees later tool tip changes.
    explicit NameFollowsToolTip(QWidget *control)
        : QObject(control)
    {
        control->setAccessibleName(control->toolTip());
        control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ToolTipChange) {
            auto *control = static_cast<QWidget *>(watched);
            control->setAccessibleName(control->toolTip());
        }
        // Returning false lets every event, the tool tip change included, go on to the control as
        // usual.
        return false;
    }
};

// The picture is fetched at the larger side of size and then stretched to exactly that size,
// ignoring its aspect ratio. For example, size 25×98 loads it at 98 and scales it to 25×98.
QLabel *pictureBox(
    QWidget *parent, const char *name, const QRect &rect, const QString &picture, const QSize &size)
{
    auto *l = place(new QLabel(parent), name, rect);
    l->setAlignment(Qt::AlignCenter);
    QPixmap pixmap = tunvaro::picture(picture, std::max(size.width(), size.height()));
    l->setPixmap(pixmap.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return l;
}

} // namespace

// Every control has an absolute place in twips converted by tw/twRect, and no layout moves them.
void Form1::buildControls()
{
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    // A fixed client size keeps all those absolute places valid, since the window cannot be
    // resized around them.
    client->setFixedSize(tw(6345), tw(7245));
    setBackColor(client, bgr(Black));
    setCentralWidget(client);

    // Frames and filled rectangles first, so everything else lies over them.
    Frame3 = frame(client, "Frame3", twRect(120, 0, 4455, 2850), DarkGrey);
    Frame3->setAcceptDrops(true);
    // The strip starts 20 twips above the frame and is 100 tall, so only a black band 80 twips
    // high shows along Frame3's top edge.
    Shape2 = frame(Frame3, "Shape2", twRect(0, -20, 4460, 100), Black);
    lblFolder
        = label(Frame3, "lblFolder", QStringLiteral("Current FOLDER =  "), twRect(600, 195, 1395, 255), Pink);
    labelTuttiA = label(Frame3, "labelTuttiA", QStringLiteral(" 0"), twRect(1980, 195, 2295, 255), Pink);

    ListeFiles = frame(client, "ListeFiles", twRect(4725, 705, 1455, 2130), DarkGrey);
    Shape3 = frame(ListeFiles, "Shape3", twRect(0, -20, 1440, 100), Black);
    Label7 = label(ListeFiles, "Label7", QStringLiteral("Set Group"), twRect(240, 200, 855, 255), Pink,
        DarkGrey, Qt::AlignHCenter | Qt::AlignTop);
    Label6 = label(ListeFiles, "Label6", QStringLiteral("from n."), twRect(120, 520, 495, 255), Pink);
    DaQui = textBox(
        ListeFiles, "DaQui", QStringLiteral("1"), twRect(640, 480, 615, 300), Navy, Qt::AlignHCenter);
    Label5 = label(ListeFiles, "Label5", QStringLiteral("for n."), twRect(120, 880, 495, 255), Pink);
    Quanti = textBox(
        ListeFiles, "Quanti", QStringLiteral("10"), twRect(640, 867, 615, 285), Navy, Qt::AlignHCenter);
    Label4 = label(
        ListeFiles, "Label4", QStringLiteral("for min."), twRect(120, 1240, 615, 255), Pink, std::nullopt);
    Tempo = textBox(ListeFiles, "Tempo", QString(), twRect(640, 1240, 615, 285), Blue, Qt::AlignHCenter);
    ComAddG = place(
        new QPushButton(QStringLiteral("Add Group"), ListeFiles), "ComAddG", twRect(120, 1660, 1215, 375));
    // The three group fields start disabled and are never enabled in this method.
    for (QWidget *w :
        { static_cast<QWidget *>(DaQui), static_cast<QWidget *>(Quanti), static_cast<QWidget *>(Tempo) })
        w->setEnabled(false);

    Shape4 = place(new QFrame(client), "Shape4", twRect(4720, 2960, 1455, 735));
    Shape4->setFrameShape(QFrame::Box);
    Shape4->setLineWidth(1);
    setBackColor(Shape4, bgr(DarkGrey));
    setForeColor(Shape4, bgr(White)); // the border

    Frame2 = frame(client, "Frame2", twRect(120, 2840, 4455, 2960), DarkGrey);
    Shape1 = frame(Frame2, "Shape1", twRect(0, 0, 4455, 105), Black);
    lblPList
        = label(Frame2, "lblPList", QStringLiteral("Current PLAY LIST ="), twRect(360, 165, 1575, 255), Red);
    inPList = label(Frame2, "inPList", QStringLiteral(" 0"), twRect(1900, 165, 855, 255), Red);
    DuPlist = label(Frame2, "DuPlist", QStringLiteral("Tot.Time= 0"), twRect(2760, 165, 1575, 255), Red);
    TxtFile = label(Frame2, "TxtFile", QStringLiteral("File Name"), twRect(120, 2445, 705, 195), Red);
    txtArtist = label(Frame2, "txtArtist", QStringLiteral("Artist"), twRect(120, 2655, 345, 195), Red);
    txtYear = label(Frame2, "txtYear", QStringLiteral("Year"), twRect(3480, 2650, 855, 195), Red);
    // A file name is shown as it is, never read as markup; the caption's fit
    // measures it as plain text.
    TxtFile->setTextFormat(Qt::PlainText);
    TxtFile->adjustSize();
    txtArtist->adjustSize();

    Frame4 = place(new QFrame(client), "Frame4", twRect(4725, 3780, 1455, 2010));
    Frame4->setFrameShape(QFrame::NoFrame);
    // Frame4 takes the system's button colour rather than one of the fixed colours, so it follows
    // the desktop theme.
    setBackColor(Frame4, QApplication::palette().color(QPalette::Button));
    // With no background set, the label shows Frame4's theme colour behind its text.
    lblVol = label(Frame4, "lblVol", QStringLiteral("100%"), twRect(705, 1560, 495, 255), Red, std::nullopt,
        Qt::AlignRight | Qt::AlignTop);

    Frame1 = frame(client, "Frame1", twRect(120, 6435, 4935, 705), Black);

    // Controls that lie on the window itself, over the frames.
    Origine = textBox(client, "Origine", QStringLiteral(" "), twRect(240, 405, 4215, 285), Navy);
    // The folder scan fills it in the order a file manager lists names, in one step.
    ListA = listBox(client, "ListA", twRect(240, 795, 4215, 2010), PaleCyan, Navy, &candidates);
    // ListOrigini covers the top of ListA (y 720–1560 against 795–2805). It starts hidden, so
    // ListA is what shows.
    ListOrigini = listBox(client, "ListOrigini", twRect(240, 720, 4215, 840), 0xC0FFFF, Blue, &folders);
    ListOrigini->hide();

    ComOpen = pictureButton(client, "ComOpen", twRect(4800, 165, 1335, 615), QStringLiteral("open"), 32);
    comUp = pictureButton(client, "comUp", twRect(4800, 3100, 375, 230), QStringLiteral("up"), 11);
    comDw = pictureButton(client, "comDw", twRect(4800, 3360, 375, 230), QStringLiteral("down"), 11);
    Label3 = label(client, "Label3", QStringLiteral("Move up/dw"), twRect(5200, 3240, 960, 255), Red);

    ListB = listBox(client, "ListB", twRect(240, 3250, 4215, 2010), PaleCyan, 0xC00000, &playlist);
    // A read-only, frameless text box used as a notice over the middle of ListB. It starts hidden.
    PleaseWait = textBox(client, "PleaseWait", QStringLiteral("... wait ..."), twRect(1440, 3960, 1935, 375),
        Red, Qt::AlignHCenter);
    PleaseWait->setFrame(false);
    PleaseWait->setReadOnly(true);
    setBackColor(PleaseWait, bgr(0xE0E0E0));
    // The fourth argument makes the font italic.
    QFont waitFont(QStringLiteral("Liberation Sans"), 12, QFont::Bold, true);
    PleaseWait->setFont(waitFont);
    PleaseWait->hide();

    // The target size goes through twRect like the box's own rectangle, so the picture fills the
    // box exactly.
    Picture2 = pictureBox(client, "Picture2", twRect(5100, 4140, 375, 1475), QStringLiteral("wedge"),
        twRect(0, 0, 375, 1475).size());
    RegVolume = place(new QSlider(Qt::Vertical, client), "RegVolume", twRect(4920, 4020, 615, 1740));
    // Twenty-one positions, 0 to 20. Value 0 is drawn at the top, and the inverted controls make
    // keys and the wheel move the same way as the picture.
    RegVolume->setRange(0, 20);
    RegVolume->setValue(0);
    RegVolume->setInvertedAppearance(true); // position 0 at the top
    RegVolume->setInvertedControls(true);
    RegVolume->setTickPosition(QSlider::NoTicks);
    Picture3 = pictureBox(
        client, "Picture3", twRect(5520, 4440, 495, 495), QStringLiteral("speaker"), QSize(32, 32));
    Picture1 = pictureBox(
        client, "Picture1", twRect(5475, 4800, 495, 495), QStringLiteral("notes"), QSize(32, 32));

    // A 0–100 scale with no text, starting empty.
    ProgSong = place(new SeekBar(client), "ProgSong", twRect(120, 5880, 6080, 255));
    ProgSong->setRange(0, 100);
    ProgSong->setValue(0);
    ProgSong->setTextVisible(false);
    Label9 = label(client, "Label9", QStringLiteral("0"), twRect(120, 6180, 255, 255), Red, Black);
    TempOra = label(client, "TempOra", QStringLiteral("0"), twRect(2760, 6180, 90, 195), Red, Black);
    // The label grows from its 90-twip width to fit its text.
    TempOra->adjustSize();
    Durata = label(client, "Durata", QStringLiteral("0'00\""), twRect(5240, 6180, 975, 255), Red, Black,
        Qt::AlignRight | Qt::AlignTop);

    // One row per transport button. All of them sit on one line at y 6600 and are 500 tall. Most
    // of them are spaced 66 twips apart: 240 + 500 + 66 = 806 for Stop, and 2504 + 900 + 66 = 3470
    // for Next.
    struct Transport {
        QPushButton **button;
        const char *name;
        int left, width;
        const char *tip, *picture;
        bool enabled;
    };
    const Transport transport[] = {
        { &ComPlayPause, "ComPlayPause", 240, 500, "Play", "play", false },
        { &ComStop, "ComStop", 806, 500, "Stop", "stop", true },
        { &ComFastB, "ComFastB", 1372, 500, "Rewind", "rewind", false },
        { &ComFastF, "ComFastF", 1938, 500, "Forward", "forward", true },
        { &ComPrev, "ComPrev", 2504, 900, "Previous", "previous", false },
        { &ComNext, "ComNext", 3470, 900, "Next", "next", false },
        { &ComClose, "ComClose", 4440, 500, "Clear Play List", "clear", false },
    };
    // Each button is written through its member pointer and gets the table's tool tip. Only Stop
    // and Forward start enabled.
    for (const Transport &t : transport) {
        *t.button = pictureButton(client, t.name, twRect(t.left, 6600, t.width, 500),
            QLatin1String(t.picture), 22, QLatin1String(t.tip));
        setBackColor(*t.button, bgr(White));
        (*t.button)->setEnabled(t.enabled);
    }
    ComExit = pictureButton(client, "ComExit", twRect(5160, 6525, 1060, 615), QStringLiteral("exit"), 32);

    // At y 7320 these two picture boxes lie below the client's 7245-twip height. They are also
    // hidden.
    PicPlay
        = pictureBox(client, "PicPlay", twRect(360, 7320, 500, 500), QStringLiteral("play"), QSize(22, 22));
    PicPause
        = pictureBox(client, "PicPause", twRect(960, 7320, 500, 500), QStringLiteral("pause"), QSize(22, 22));
    PicPlay->hide();
    PicPause->hide();

    // This runs after pictureButton has set the tool tips, so each filter starts with the right
    // name and then follows later changes.
    for (QPushButton *b : { ComPlayPause, ComStop, ComFastB, ComFastF, ComPrev, ComNext, ComClose })
        new NameFollowsToolTip(b);
    // The picture-only controls without a tool tip, and the three lists.
    ComOpen->setAccessibleName(QStringLiteral("Open Folder"));
    comUp->setAccessibleName(QStringLiteral("Move up"));
    comDw->setAccessibleName(QStringLiteral("Move down"));
    ComExit->setAccessibleName(QStringLiteral("Exit"));
    RegVolume->setAccessibleName(QStringLiteral("Volume"));
    Picture2->setAccessibleName(QStringLiteral("Volume scale"));
    Picture3->setAccessibleName(QStringLiteral("Loudspeaker"));
    Picture1->setAccessibleName(QStringLiteral("Music notes"));
    ListA->setAccessibleName(QStringLiteral("Candidates"));
    ListB->setAccessibleName(QStringLiteral("Playlist"));
    ListOrigini->setAccessibleName(QStringLiteral("Used folders"));

    TimeMusic = new QTimer(this);
    TimeMusic->setObjectName(QStringLiteral("TimeMusic"));
    // It ticks every 500 ms, twice a second, and it is already running when this method returns.
    TimeMusic->setInterval(500);
    TimeMusic->start();
}

void Form1::buildMenus()
{
    // Each action gets its caption and an object name so it can be found by name, like the
    // widgets.
    auto action = [](QMenu *menu, const char *name, const char *caption) {
        QAction *a = menu->addAction(QLatin1String(caption));
        a->setObjectName(QLatin1String(name));
        return a;
    };
    QMenu *mFile = menuBar()->addMenu(QStringLiteral("File"));
    mFile->setObjectName(QStringLiteral("mFile"));
    mLoad = action(mFile, "mLoad", "Load a File to Playlist");
    mFile->addSeparator();
    mOpen = action(mFile, "mOpen", "Open Folder");
    mClearThis = action(mFile, "mClearThis", "Clear current Folder");
    mClearFold = action(mFile, "mClearFold", "Clear all Folders and Playlist");
    mFile->addSeparator();
    mOpenPlist = action(mFile, "mOpenPlist", "Open Playlist");
    mClearPlay = action(mFile, "mClearPlay", "Clear Playlist");
    mSavePlist = action(mFile, "mSavePlist", "Save Playlist as ...");
    mSavePlistok = action(mFile, "mSavePlistok", "Save Playlist");
    mFile->addSeparator();
    mExit = action(mFile, "mExit", "Exit");

    QMenu *mTools = menuBar()->addMenu(QStringLiteral("Tools"));
    mTools->setObjectName(QStringLiteral("mTools"));
    mSoloU = action(mTools, "mSoloU", "Filter Folder Files");
    // Filtering is checked at every start.
    mSoloU->setCheckable(true);
    mSoloU->setChecked(true);
    // On at every start: the newer sound types count as sound files.
    mAllTypes = action(mTools, "mAllTypes", "All Sound Types");
    mAllTypes->setCheckable(true);
    mAllTypes->setChecked(true);
    mViewFold = action(mTools, "mViewFold", "View used Folders");
    mViewFold->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    mJump = action(mTools, "mJump", "Jump to Song");
    mJump->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
    mOpzioni = action(mTools, "mOpzioni", "Options");
    // Like the Options, not kept between runs: on at every start.
    mEvenLoud = action(mTools, "mEvenLoud", "Even Loudness");
    mEvenLoud->setCheckable(true);
    mEvenLoud->setChecked(true);
    // Off at every start; the end of the song it stops after unchecks it.
    mStopAfter = action(mTools, "mStopAfter", "Stop After This Song");
    mStopAfter->setCheckable(true);
    mStopAfter->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    mSoundOut = mTools->addMenu(QStringLiteral("Sound Output"));
    mSoundOut->setObjectName(QStringLiteral("mSoundOut"));

    // The order of play: every item off at every start.
    QMenu *mPlayback = menuBar()->addMenu(QStringLiteral("Playback"));
    mPlayback->setObjectName(QStringLiteral("mPlayback"));
    mShuffle = action(mPlayback, "mShuffle", "Shuffle");
    mShuffle->setCheckable(true);
    mShuffle->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    mRepeatList = action(mPlayback, "mRepeatList", "Repeat Playlist");
    mRepeatList->setCheckable(true);
    mRepeatList->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    mRepeatSong = action(mPlayback, "mRepeatSong", "Repeat Song");
    mRepeatSong->setCheckable(true);
    // With ExclusiveOptional, at most one of the two repeat items is checked, and both may be off.
    // Checking one unchecks the other. Shuffle stays outside the group and is independent.
    auto *repeats = new QActionGroup(mPlayback);
    repeats->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    repeats->addAction(mRepeatList);
    repeats->addAction(mRepeatSong);
    mPlayback->addSeparator();
    mPlayNext = action(mPlayback, "mPlayNext", "Play Next");
    mPlayNext->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    mClearQueue = action(mPlayback, "mClearQueue", "Clear Queue");

    // The help menu's title is just a question mark.
    QMenu *mHelp = menuBar()->addMenu(QStringLiteral("?"));
    mHelp->setObjectName(QStringLiteral("mHelp"));
    mHelp2 = action(mHelp, "mHelp2", "Help");
    mHelp2->setShortcut(QKeySequence(Qt::Key_F1));
    mShortcuts = action(mHelp, "mShortcuts", "Shortcuts");
    mHelp->addSeparator();
    mAbout = action(mHelp, "mAbout", "About");
    // Menu shortcuts work wherever the focus is in this window.
    for (QAction *a : { mViewFold, mJump, mStopAfter, mShuffle, mRepeatList, mPlayNext, mHelp2 })
        a->setShortcutContext(Qt::WindowShortcut);
}

} // namespace tunvaro
