/*
 * Builds the Options window from fixed places, keeps a copy of the file filter and the switches in
 * step with their controls, and checks what is typed in the two group boxes. The constructor makes
 * every control, then takes and follows their values, then sets the tab chain and hooks the two
 * boxes, in that order because each step reads controls made before it. Keys in either box reach
 * opzQuanti_KeyDown or opzTempo_KeyDown through eventFilter, and those handlers turn Close off and
 * on. Close hands both boxes out through closeClicked and hides the window; the title-bar close
 * box emits discarded instead.
 */
#include "ui/form3.h"

#include "ui/controls.h"
#include "ui/keys.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tunvaro {

namespace {

using namespace colours;

// A white-bordered rectangle behind a group of controls.
QFrame *shape(QWidget *parent, const char *name, const QRect &rect)
{
    auto *f = place(new QFrame(parent), name, rect);
    f->setFrameStyle(QFrame::Box | QFrame::Plain);
    f->setLineWidth(1);
    setForeColor(f, bgr(White));
    return f;
}

// A horizontal rule from (x1, y) to (x2, y), both ends drawn.
QFrame *line(QWidget *parent, const char *name, int x1, int y, int x2)
{
    // One is added so both end pixels are covered: ends that land on pixels 56 and 192 give a rule
    // 137 pixels wide and one pixel high.
    auto *f = place(new QFrame(parent), name, QRect(tw(x1), tw(y), tw(x2) - tw(x1) + 1, 1));
    // With no frame, the one-pixel-high widget shows only its pink background, and that background
    // is the rule.
    f->setFrameShape(QFrame::NoFrame);
    setBackColor(f, bgr(Pink));
    return f;
}

// A caption in a box with room for two lines wraps at word boundaries. Our
// font runs a little wider than the one the places were made for, so a
// one-line caption that does not fit grows about its alignment point
// instead of losing letters.
QLabel *label(QWidget *parent, const char *name, const QString &text, const QRect &rect,
    Qt::Alignment align = Qt::AlignLeft)
{
    auto *l = place(new QLabel(text, parent), name, rect);
    // Captions hang from the top of their box whatever their horizontal alignment.
    l->setAlignment(align | Qt::AlignTop);
    setForeColor(l, bgr(Pink));
    const QFontMetrics metrics(l->font());
    if (rect.height() >= 2 * metrics.height()) {
        l->setWordWrap(true);
        return l;
    }
    // Only one-line boxes get here; extra is how many pixels the text runs past the box's width.
    const int extra = metrics.horizontalAdvance(text) - rect.width();
    if (extra > 0) {
        QRect wider = rect.adjusted(0, 0, extra, 0);
        // A 60-pixel box holding 70 pixels of text gets extra 10 and becomes 70 wide.
        // Right-aligned, it also moves 10 left so its right edge stays put; centred, it moves 5
        // left; left-aligned, it only grows to the right.
        if (align & Qt::AlignRight)
            wider.translate(-extra, 0);
        else if (align & Qt::AlignHCenter)
            wider.translate(-extra / 2, 0);
        l->setGeometry(wider);
    }
    return l;
}

// The check boxes carry no text: the label to their right names them.
QCheckBox *checkBox(QWidget *parent, const char *name, const QRect &rect)
{
    auto *c = place(new QCheckBox(parent), name, rect);
    // Every switch starts checked, and followControls takes this as its start value.
    c->setChecked(true);
    return c;
}

bool allDigits(const QString &text)
{
    // Compares each character with the ASCII digits, so other Unicode digits, signs, points and
    // spaces fail; an empty text passes because the loop never runs.
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

} // namespace

Form3::Form3(Prompts &prompts, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_prompts(prompts)
{
    setWindowTitle(QStringLiteral("   Tunvaro  v 1.2 -  Options"));
    setFixedSize(tw(3765), tw(5880));
    setBackColor(this, bgr(DarkGrey));
    setFont(QFont(QStringLiteral("Liberation Sans"), 8));
    // Only the main window's closing ends the run.
    setAttribute(Qt::WA_QuitOnClose, false);
    // The order matters: followControls and setFocusOrder read the controls that buildControls
    // makes, and the filters below need both boxes to exist.
    buildControls();
    followControls();
    setFocusOrder();
    // Only the two group boxes are filtered; their keys go to the _KeyDown handlers through
    // eventFilter.
    opzQuanti->installEventFilter(this);
    opzTempo->installEventFilter(this);
    // Only Close is wired here; the title-bar close box is handled in closeEvent.
    connect(comExit, &QPushButton::clicked, this, &Form3::comExit_Click);
}

void Form3::buildControls()
{
    // The rectangles come first so that every other control lies above them.
    Shape3 = shape(this, "Shape3", twRect(120, 120, 3495, 855));
    Shape2 = shape(this, "Shape2", twRect(120, 1130, 3495, 855));
    Shape1 = shape(this, "Shape1", twRect(120, 2160, 3495, 3015));

    Label12 = label(
        this, "Label12", QStringLiteral("File Filter"), twRect(840, 240, 2055, 255), Qt::AlignHCenter);
    Line3 = line(this, "Line3", 840, 480, 2880);
    Label13
        = label(this, "Label13", QStringLiteral("Name with "), twRect(240, 600, 855, 255), Qt::AlignRight);
    opzFiltro = textBox(this, "opzFiltro", QString(), twRect(1080, 600, 735, 285), Blue);
    Label14 = label(this, "Label14", QStringLiteral("Filetype"), twRect(1960, 600, 615, 255), Qt::AlignRight);
    optType = place(new QComboBox(this), "optType", twRect(2640, 560, 735, 315));
    // The box is editable, so any type can be typed, but NoInsert keeps typed text out of the list
    // of six.
    optType->setEditable(true);
    optType->setInsertPolicy(QComboBox::NoInsert);
    optType->addItems({ QStringLiteral("all"), QStringLiteral("mp3"), QStringLiteral("wav"),
        QStringLiteral("wma"), QStringLiteral("asx"), QStringLiteral("mid") });
    // It starts on "all", which followControls takes as the start filter type.
    optType->setCurrentIndex(0);
    setBackColor(optType, bgr(PaleCyan));

    Label1 = label(this, "Label1", QStringLiteral("Standard  Group  setting"), twRect(840, 1200, 2055, 255),
        Qt::AlignHCenter);
    Line2 = line(this, "Line2", 840, 1440, 2880);
    Label8 = label(this, "Label8", QStringLiteral("Files (nr)"), twRect(240, 1560, 615, 255), Qt::AlignRight);
    opzQuanti
        = textBox(this, "opzQuanti", QStringLiteral("10"), twRect(960, 1560, 615, 285), Blue, Qt::AlignRight);
    Label9 = label(
        this, "Label9", QStringLiteral("Duration (min) "), twRect(1680, 1560, 975, 255), Qt::AlignRight);
    opzTempo
        = textBox(this, "opzTempo", QStringLiteral("0"), twRect(2760, 1560, 615, 285), Blue, Qt::AlignRight);

    Label2 = label(
        this, "Label2", QStringLiteral("PlayList  Handling"), twRect(480, 2280, 2415, 255), Qt::AlignHCenter);
    Line1 = line(this, "Line1", 720, 2520, 2760);
    Label10 = label(this, "Label10", QStringLiteral("#  When you Close the Tunvaro program"),
        twRect(240, 2640, 3135, 255));
    oSaveOnExit = checkBox(this, "oSaveOnExit", twRect(360, 2880, 255, 255));
    Label11 = label(this, "Label11", QStringLiteral("Automatically save the current PlayList"),
        twRect(840, 2880, 2655, 375));
    Label5 = label(this, "Label5", QStringLiteral("#   When you Save the current PlayList"),
        twRect(240, 3480, 3135, 255));
    oSaveSuoFile = checkBox(this, "oSaveSuoFile", twRect(360, 3720, 255, 255));
    Label6 = label(
        this, "Label6", QStringLiteral("Keep trace of its last played song"), twRect(840, 3720, 2655, 255));
    Label3 = label(
        this, "Label3", QStringLiteral("#   When you Reload a saved PlayList"), twRect(240, 4200, 3255, 255));
    oRestartSuoFile = checkBox(this, "oRestartSuoFile", twRect(360, 4440, 255, 255));
    Label4 = label(
        this, "Label4", QStringLiteral("Restart from its last played song"), twRect(840, 4440, 2415, 255));
    oMaintPlayList = checkBox(this, "oMaintPlayList", twRect(360, 4800, 255, 255));
    Label7 = label(
        this, "Label7", QStringLiteral("Maintain with the current PlayList"), twRect(840, 4800, 2415, 255));

    comExit = place(new QPushButton(QStringLiteral("Close"), this), "comExit", twRect(2640, 5280, 975, 375));
}

void Form3::followControls()
{
    // The built controls are read before any connection exists, so values() is right before any
    // signal fires; the connections below then keep it in step.
    m_values = Options { opzFiltro->text(), optType->currentText(), oSaveOnExit->isChecked(),
        oSaveSuoFile->isChecked(), oRestartSuoFile->isChecked(), oMaintPlayList->isChecked() };
    // Each edit of the name or type text updates the copy at once, without waiting for Close.
    connect(opzFiltro, &QLineEdit::textChanged, this,
        [this](const QString &text) { m_values.filterName = text; });
    connect(optType, &QComboBox::currentTextChanged, this,
        [this](const QString &text) { m_values.filterType = text; });
    // Each check box is paired with the Options field it drives, through a pointer to member, so
    // one loop wires all four.
    const std::pair<QCheckBox *, bool Options::*> switches[]
        = { { oSaveOnExit, &Options::saveOnExit }, { oSaveSuoFile, &Options::saveLastSong },
              { oRestartSuoFile, &Options::restartLastSong }, { oMaintPlayList, &Options::keepPlaylist } };
    for (const auto &[box, field] : switches) {
        // field is copied into each lambda, which outlives the local array switches.
        connect(box, &QCheckBox::toggled, this, [this, field = field](bool checked) { m_values.*field = checked; });
    }
}

void Form3::setFocusOrder()
{
    // The tab chain runs from the count box through the three lower switches to Close, then the
    // minutes box, the first switch, the name filter and the type; each setTabOrder links one
    // entry to the next.
    QWidget *const order[] = { opzQuanti, oSaveSuoFile, oRestartSuoFile, oMaintPlayList, comExit, opzTempo,
        oSaveOnExit, opzFiltro, optType };
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
    // The window opens with the focus in the count box.
    opzQuanti->setFocus();
}

bool Form3::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses on the two group boxes are handled. Every event, handled or not, goes on to
    // QWidget::eventFilter, so the box still gets the key after the handler has run.
    if (event->type() == QEvent::KeyPress && (watched == opzQuanti || watched == opzTempo)) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Tab and Shift+Tab move the focus on; they never reach a box's key
        // handler, so tabbing through the window leaves Close as it is.
        if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) {
            // The handler runs before the box applies the key, so it sees the text as it stood
            // before this keystroke.
            if (watched == opzQuanti)
                opzQuanti_KeyDown(keyCodeOf(key), shiftMaskOf(key));
            else
                opzTempo_KeyDown(keyCodeOf(key), shiftMaskOf(key));
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Form3::opzQuanti_KeyDown(int KeyCode, int Shift)
{
    Q_UNUSED(Shift);
    // Any key, Enter included, first turns Close off; only an accepted Enter turns it back on.
    comExit->setEnabled(false);
    if (KeyCode != KeyEnter)
        return;
    // Enter on an empty box fills in 10, which then passes the check below.
    if (opzQuanti->text().isEmpty())
        opzQuanti->setText(QStringLiteral("10"));
    const QString count = opzQuanti->text();
    // Accepts "all" in any case, or digits only: "ALL" and "25" pass, while "2.5" and "-1" are
    // refused and Close stays off.
    if (count.toLower() != QLatin1String("all") && !allDigits(count)) {
        refuseEntry();
        return;
    }
    // A confirmed count sets the minutes to 0, so the two group values are not both set.
    opzTempo->setText(QStringLiteral("0"));
    comExit->setEnabled(true);
}

void Form3::opzTempo_KeyDown(int KeyCode, int Shift)
{
    Q_UNUSED(Shift);
    // Close goes off first and comes back at the end for every key except an Enter on text that
    // holds a non-digit.
    comExit->setEnabled(false);
    // Only Enter checks the text: "15" passes, while "1:30" is refused and Close stays off.
    if (KeyCode == KeyEnter && !allDigits(opzTempo->text())) {
        refuseEntry();
        return;
    }
    // Any key that gets this far, typed or confirmed, sets the count to 0.
    opzQuanti->setText(QStringLiteral("0"));
    comExit->setEnabled(true);
}

void Form3::comExit_Click()
{
    // Both boxes are handed out as text; they have been checked only if Enter was last pressed in
    // them.
    emit closeClicked(opzQuanti->text(), opzTempo->text());
    // Hiding does not run closeEvent, so discarded is not emitted, and the window and its values
    // stay for the next show.
    hide();
}

void Form3::closeEvent(QCloseEvent *event)
{
    // This is emitted while the close is still being handled; OptionsHost, which receives it,
    // defers deleting the window for that reason.
    emit discarded();
    QWidget::closeEvent(event);
}

void Form3::refuseEntry()
{
    // With MessagePrompts this is a modal box, so the key handler waits here until OK is pressed.
    m_prompts.message(
        this, QStringLiteral("Unvalid entry"), QStringLiteral("Error"), Prompts::Icon::Critical);
}

} // namespace tunvaro
