/*
 * Drives Form1, the player's main window, through a FormRig that records the device commands sent,
 * the prompts shown and the URLs opened. The tests check the window's start-up state, geometry,
 * stacking order, key routing, menus, shutdown and how the transport is drawn. The helpers in the
 * anonymous namespace measure a QLabel by setting its text, calling adjustSize and then restoring
 * the label. referenceFit replays a slow shortening, one character at a time, and fitFileCaption
 * compares the window's caption fit against it. Each test slot builds its own rig, so no state
 * carries over between slots, and each _data slot feeds rows to the test of the same name.
 */
#include "app/identity.h"
#include "formrig.h"
#include "listentries.h"
#include "ui/controls.h"
#include "ui/form1.h"
#include "ui/form2.h"
#include "ui/form3.h"
#include "ui/keys.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <new>

using namespace tunvaro;
using namespace tunvaro::test;

namespace {

// Place of a control in the client area, in pixels.
QRect clientRect(Form1 &form, QWidget *w)
{
    // Maps the widget's origin into the central widget's coordinates, so a control inside a frame
    // is measured from the client origin and not from its frame. For this reason the layout rows
    // give such a control as frame offset plus control offset, for example Quanti at 4725 + 640.
    return QRect(w->mapTo(form.centralWidget(), QPoint(0, 0)), w->size());
}

// U+1D11E MUSICAL SYMBOL G CLEF, one character in two UTF-16 units.
const QString Clef = QString::fromUcs4(U"\U0001D11E");

// The widest the label may be before its caption is shortened.
constexpr int MaxCaptionTwips = 4100;

// How wide label is once laid out with text.
int referenceWidth(QLabel *label, const QString &text)
{
    // The old text is put back and the label laid out again, so a measurement leaves the label's
    // caption and size as they were. fitFileCaption relies on this when it compares TxtFile's
    // width after the fit.
    const QString was = label->text();
    label->setText(text);
    label->adjustSize();
    const int width = label->width();
    label->setText(was);
    label->adjustSize();
    return width;
}

// What the caption fit is expected to give: the label text, and a tooltip that is empty when
// nothing was cut.
struct Fitted {
    QString text;
    QString toolTip;
};

// The first ReferenceWindow characters of a caption decide where it is cut:
// the reference below is fed no more (a longer caption must be shortened
// within them, which the test checks), since it would take minutes over
// 60,000.
constexpr qsizetype ReferenceWindow = 400;

// The fit as the window did it before: the label laid out again after each
// character taken off the end of its caption (a surrogate pair going as one
// character), while it is 4100 twips wide or more.
Fitted referenceFit(QLabel *label, const QString &caption, const QString &file)
{
    // Each round removes one UTF-16 unit, then one more if the new end is a high surrogate. With a
    // caption ending in a clef, chopped(1) leaves the high surrogate at the end and chop(1)
    // removes it, so the pair goes as one.
    label->setText(caption);
    label->adjustSize();
    QString marker;
    // The test is >=, so a caption exactly 4100 twips wide is still cut and only one narrower
    // stays whole. The empty check ends the loop if even one character is too wide.
    while (label->width() * TwipsPerPixel >= MaxCaptionTwips && !label->text().isEmpty()) {
        QString text = label->text().chopped(1);
        if (!text.isEmpty() && text.back().isHighSurrogate())
            text.chop(1);
        label->setText(text);
        label->adjustSize();
        marker = QStringLiteral("...");
    }
    // The "..." is added after the loop and is never measured. The tooltip is the file name alone,
    // without the "File nr." lead, and only when something was cut.
    return { label->text() + marker, marker.isEmpty() ? QString() : file };
}

// "Take Five" and as many x as the caption lead + name can hold without
// being shortened, measured on the label itself.
QString widestFittingName(QLabel *label, const QString &lead)
{
    // The name grows only while lead + name + one more x stays under the limit, so the result is
    // the longest name that fits. One more letter (overBoundary 1) crosses the limit, which puts
    // the "exactly fitting" and "one letter too long" rows on either side of the boundary.
    QString name = QStringLiteral("Take Five");
    while (referenceWidth(label, lead + name + QLatin1Char('x')) * TwipsPerPixel < MaxCaptionTwips)
        name += QLatin1Char('x');
    return name;
}

} // namespace

class TestForm1 : public QObject {
    Q_OBJECT

private slots:
    // A freshly built window, before Form_Load or any click: transport buttons disabled, default
    // captions and inputs, empty lists, and no command sent to the device.
    void startUpState()
    {
        FormRig rig;
        Form1 &f = *rig.form;
        for (QPushButton *b : { f.ComPlayPause, f.ComStop, f.ComFastB, f.ComFastF, f.ComPrev, f.ComNext,
                 f.ComClose, f.comUp, f.comDw, f.ComAddG })
            QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
        QVERIFY(f.ComExit->isEnabled());
        QVERIFY(f.ComOpen->isEnabled());
        QVERIFY(!f.RegVolume->isEnabled());
        QCOMPARE(f.RegVolume->value(), 0);
        QCOMPARE(f.lblVol->text(), QStringLiteral("100%"));
        QCOMPARE(f.TxtFile->text(), QStringLiteral("No file"));
        QCOMPARE(f.labelTuttiA->text(), QStringLiteral("0 Candidate Files"));
        QCOMPARE(f.inPList->text(), QStringLiteral("0 Files"));
        QCOMPARE(f.DuPlist->text(), QStringLiteral("Tot.Time= 0"));
        QCOMPARE(f.Durata->text(), QStringLiteral("0'00\""));
        QCOMPARE(f.Origine->text(), QDir::currentPath());
        QCOMPARE(f.DaQui->text(), QStringLiteral("1"));
        QCOMPARE(f.Quanti->text(), QStringLiteral("10"));
        QCOMPARE(f.Tempo->text(), QStringLiteral("0"));
        for (QWidget *w : { static_cast<QWidget *>(f.DaQui), static_cast<QWidget *>(f.Quanti),
                 static_cast<QWidget *>(f.Tempo) })
            QVERIFY(!w->isEnabled());
        for (QLabel *l : { f.Label3, f.Label4, f.Label5, f.Label6, f.Label7 })
            QCOMPARE(foreColor(l), buttonShadowColor());
        QCOMPARE(f.ComPlayPause->toolTip(), QStringLiteral("Play"));
        QVERIFY(!f.TimeMusic->isActive());
        QCOMPARE(f.TimeMusic->interval(), 500);
        QVERIFY(f.ListOrigini->isHidden());
        QVERIFY(f.PleaseWait->isHidden());
        // A sum of zero means all three lists are empty, since a count is never negative.
        QCOMPARE(f.candidates.count() + f.playlist.count() + f.folders.count(), 0);
        QCOMPARE(f.state.VolumeText, QStringLiteral(" 1000"));
        QCOMPARE(f.state.FolderCount, 0);
        // The default-constructed TransportControls is the all-off state the window starts from.
        QVERIFY(f.state.Controls == TransportControls {});
        QCOMPARE(f.mViewFold->text(), QStringLiteral("View used Folders"));
        QVERIFY(f.mSoloU->isCheckable() && f.mSoloU->isChecked());
        QVERIFY(rig.device->commands.isEmpty());
    }

    void window()
    {
        FormRig rig;
        Form1 &f = *rig.form;
        // The expected title keeps its two leading spaces.
        QCOMPARE(f.windowTitle(), QStringLiteral("  Tunvaro v 2.0"));
        // On the desktop the title reads exactly so: Qt appends the display
        // name to every title only once one is set, and an unset one follows
        // the application name.
        identifyApplication();
        // After identifyApplication, both the application name and the desktop file name read
        // "tunvaro".
        QCOMPARE(QGuiApplication::applicationName(), QStringLiteral("tunvaro"));
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("tunvaro"));
        // The display name is read after a rename and before identifying again; reading "renamed"
        // shows that no display name was set and it follows the application name. The second
        // identifyApplication call puts the identity back for the later tests.
        QGuiApplication::setApplicationName(QStringLiteral("renamed"));
        const QString displayName = QGuiApplication::applicationDisplayName();
        identifyApplication();
        QCOMPARE(displayName, QStringLiteral("renamed"));
        QCOMPARE(f.centralWidget()->size(), QSize(423, 483));
        // Equal minimum and maximum sizes fix the window's size, which goes with the missing
        // maximize button checked next.
        QCOMPARE(f.minimumSize(), f.maximumSize());
        QVERIFY(!f.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(f.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QCOMPARE(f.mViewFold->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
        QCOMPARE(f.mHelp2->shortcut(), QKeySequence(Qt::Key_F1));
    }

    void layout_data()
    {
        QTest::addColumn<QString>("name");
        // Rects are in twips and converted with tw() in layout(). A width of -1 marks an
        // auto-sized label whose width is not compared.
        QTest::addColumn<QRect>("twips");
        QTest::newRow("Origine") << QStringLiteral("Origine") << QRect(240, 405, 4215, 285);
        QTest::newRow("ListA") << QStringLiteral("ListA") << QRect(240, 795, 4215, 2010);
        QTest::newRow("ListOrigini") << QStringLiteral("ListOrigini") << QRect(240, 720, 4215, 840);
        QTest::newRow("ListB") << QStringLiteral("ListB") << QRect(240, 3250, 4215, 2010);
        QTest::newRow("Quanti in its frame")
            << QStringLiteral("Quanti") << QRect(4725 + 640, 705 + 867, 615, 285);
        QTest::newRow("TxtFile in its frame")
            << QStringLiteral("TxtFile") << QRect(120 + 120, 2840 + 2445, -1, 195);
        QTest::newRow("ProgSong") << QStringLiteral("ProgSong") << QRect(120, 5880, 6080, 255);
        QTest::newRow("ComPlayPause") << QStringLiteral("ComPlayPause") << QRect(240, 6600, 500, 500);
        QTest::newRow("ComNext") << QStringLiteral("ComNext") << QRect(3470, 6600, 900, 500);
        QTest::newRow("ComExit") << QStringLiteral("ComExit") << QRect(5160, 6525, 1060, 615);
        QTest::newRow("RegVolume") << QStringLiteral("RegVolume") << QRect(4920, 4020, 615, 1740);
        QTest::newRow("Durata") << QStringLiteral("Durata") << QRect(5240, 6180, 975, 255);
    }
    void layout()
    {
        QFETCH(QString, name);
        QFETCH(QRect, twips);
        FormRig rig;
        auto *w = rig.form->findChild<QWidget *>(name);
        QVERIFY(w);
        const QRect got = clientRect(*rig.form, w);
        // Only the top-left corner is compared for every row; the width is skipped for auto-sized
        // labels and the height is always compared.
        QCOMPARE(got.topLeft(), QPoint(tw(twips.x()), tw(twips.y())));
        if (twips.width() >= 0) // auto-sized labels take their text's width
            QCOMPARE(got.width(), tw(twips.width()));
        QCOMPARE(got.height(), tw(twips.height()));
    }

    void stacking()
    {
        FormRig rig;
        Form1 &f = *rig.form;
        // children() lists siblings in creation order, which is also their painting order, so a
        // larger index means the control is drawn on top.
        const QList<QObject *> order = f.centralWidget()->children();
        // Later siblings lie over earlier ones.
        QVERIFY(order.indexOf(f.ListOrigini) > order.indexOf(f.ListA));
        QVERIFY(order.indexOf(f.PleaseWait) > order.indexOf(f.ListB));
        QVERIFY(order.indexOf(f.ListB) > order.indexOf(f.Frame2));
        QVERIFY(order.indexOf(f.RegVolume) > order.indexOf(f.Frame4));
        // Shown, the used folders cover ListA from its top down to 1560 twips.
        QCOMPARE(clientRect(f, f.ListOrigini).bottom() + 1, tw(1560));
    }

    // The window sees every key first, and each key press exactly once,
    // whichever control has the focus: a Delete pressed in a text box takes
    // one entry out of the playlist, not two.
    void eachKeyOnce_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("playlist") << QStringLiteral("ListB");
        QTest::newRow("candidates") << QStringLiteral("ListA");
        QTest::newRow("folder box") << QStringLiteral("Origine");
        QTest::newRow("start box") << QStringLiteral("DaQui");
        QTest::newRow("minutes box") << QStringLiteral("Tempo");
        QTest::newRow("Play button") << QStringLiteral("ComPlayPause");
    }
    void eachKeyOnce()
    {
        QFETCH(QString, control);
        FormRig rig;
        Form1 &f = *rig.form;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        auto *target = f.findChild<QWidget *>(control);
        QVERIFY(target);
        // DaQui and Tempo start disabled (see startUpState), and a disabled widget takes neither
        // focus nor keys, so the target is enabled first.
        target->setEnabled(true);
        target->setFocus();
        QSignalSpy keys(&f, &Form1::keyDown);
        QTest::keyClick(target, Qt::Key_Delete);
        QTest::keyClick(target, Qt::Key_Delete);
        // Exactly two signals for two presses: a key handled both by the control and again by the
        // window would give four.
        QCOMPARE(keys.size(), 2);
        for (const QList<QVariant> &key : keys)
            QCOMPARE(key.at(0).toInt(), KeyDelete);
    }

    // A new key press is often made where the last one was: each is handled
    // whatever its address, also when it goes to a control the last one
    // travelled through.
    void keysAtOneAddress_data()
    {
        QTest::addColumn<int>("secondKey");
        QTest::addColumn<quint64>("secondTime");
        QTest::addColumn<QString>("secondTarget");
        QTest::newRow("pressed later, to the playlist's parent")
            << int(Qt::Key_F5) << quint64(1001) << QStringLiteral("parent");
        QTest::newRow("another key, to the playlist's parent")
            << int(Qt::Key_F6) << quint64(1000) << QStringLiteral("parent");
        QTest::newRow("pressed later, to the window")
            << int(Qt::Key_F5) << quint64(1001) << QStringLiteral("window");
        QTest::newRow("the same again, to the window")
            << int(Qt::Key_F5) << quint64(1000) << QStringLiteral("window");
        QTest::newRow("pressed later, to the playlist")
            << int(Qt::Key_F5) << quint64(1001) << QStringLiteral("playlist");
    }
    void keysAtOneAddress()
    {
        QFETCH(int, secondKey);
        QFETCH(quint64, secondTime);
        QFETCH(QString, secondTarget);
        FormRig rig;
        Form1 &f = *rig.form;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // The second event goes to ListB itself, to its parent, or to the window, which are all
        // points the first F5 passed on its way up.
        QWidget *target = secondTarget == QLatin1String("window") ? &f
            : secondTarget == QLatin1String("parent")             ? f.ListB->parentWidget()
                                                                  : f.ListB;
        QVERIFY(target == f.ListB || target->isAncestorOf(f.ListB));
        QSignalSpy keys(&f, &Form1::keyDown);
        // Both key presses live in the same storage, one after the other.
        alignas(QKeyEvent) unsigned char storage[sizeof(QKeyEvent)];
        auto *first = new (storage) QKeyEvent(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
        first->setTimestamp(1000);
        QApplication::sendEvent(f.ListB, first); // nothing takes F5: it travels up to the window
        first->~QKeyEvent();
        auto *second = new (storage) QKeyEvent(QEvent::KeyPress, secondKey, Qt::NoModifier);
        QCOMPARE(static_cast<void *>(second), static_cast<void *>(first));
        // The rows vary key, timestamp and target. "the same again, to the window" repeats F5 at
        // timestamp 1000 and must still be counted.
        second->setTimestamp(secondTime);
        QApplication::sendEvent(target, second);
        second->~QKeyEvent();
        QCOMPARE(keys.size(), 2);
        QCOMPARE(keys.at(0).at(0).toInt(), 116); // F5
        // F6 is expected as 117, and F5 again as 116.
        QCOMPARE(keys.at(1).at(0).toInt(), secondKey == Qt::Key_F5 ? 116 : 117);
    }

    void ctrlF_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("toggles");
        // Only Ctrl on its own toggles the used-folders list. Adding Shift or Alt, or pressing F
        // with no modifier, must leave its visibility as it was.
        QTest::newRow("Ctrl+F") << int(Qt::ControlModifier) << true;
        QTest::newRow("Ctrl+Shift+F") << int(Qt::ControlModifier | Qt::ShiftModifier) << false;
        QTest::newRow("Alt+F") << int(Qt::AltModifier) << false;
        QTest::newRow("Ctrl+Alt+F") << int(Qt::ControlModifier | Qt::AltModifier) << false;
        QTest::newRow("F") << int(Qt::NoModifier) << false;
    }
    void ctrlF()
    {
        QFETCH(int, modifiers);
        QFETCH(bool, toggles);
        FormRig rig;
        Form1 &f = *rig.form;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        for (QWidget *target : { static_cast<QWidget *>(f.ListB), static_cast<QWidget *>(f.Origine) }) {
            target->setFocus();
            // Visibility is read again for each target, so on the second pass a toggle is checked
            // going back the other way.
            const bool before = f.ListOrigini->isVisible();
            QTest::keyClick(target, Qt::Key_F, Qt::KeyboardModifiers(modifiers));
            QCOMPARE(f.ListOrigini->isVisible(), toggles ? !before : before);
        }
    }

    void toggleCaptions()
    {
        FormRig rig;
        Form1 &f = *rig.form;
        f.show();
        // The direct slot call and the action's trigger both flip the list, and the menu caption
        // follows each time.
        f.mViewFold_Click();
        QVERIFY(f.ListOrigini->isVisible());
        QCOMPARE(f.mViewFold->text(), QStringLiteral("Hide used folders"));
        f.mViewFold->trigger();
        QVERIFY(f.ListOrigini->isHidden());
        // After a toggle back, the caption reads "folders" in lower case, unlike the start-up
        // caption checked in startUpState.
        QCOMPARE(f.mViewFold->text(), QStringLiteral("View used folders"));
    }

    void hideUsedFoldersIfShown()
    {
        FormRig rig;
        Form1 &f = *rig.form;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // With the list already hidden, a click on the folder box hides nothing and leaves the
        // start-up caption as it is.
        QTest::mouseClick(f.Origine, Qt::LeftButton);
        QVERIFY(f.ListOrigini->isHidden());
        QCOMPARE(f.mViewFold->text(), QStringLiteral("View used Folders")); // unchanged

        // Once the list is shown, a click on the folder box hides it and sets the caption back. A
        // drop on Frame3 hides it as well.
        f.mViewFold_Click();
        QTest::mouseClick(f.Origine, Qt::LeftButton);
        QVERIFY(f.ListOrigini->isHidden());
        QCOMPARE(f.mViewFold->text(), QStringLiteral("View used folders"));

        f.mViewFold_Click();
        f.Frame3_DragDrop();
        QVERIFY(f.ListOrigini->isHidden());
    }

    void shortcutsBox()
    {
        FormRig rig;
        rig.form->mShortcuts->trigger();
        // Exactly one prompt, with no icon. Lines are separated by CRLF, and the last line has no
        // line ending after it.
        QCOMPARE(rig.prompts->shown.size(), 1);
        const FakePrompts::Shown box = rig.prompts->shown.constFirst();
        QCOMPARE(box.title, QStringLiteral("           TUNVARO SHORTCUTS"));
        QCOMPARE(box.icon, Prompts::Icon::None);
        const QStringList lines = box.text.split(QStringLiteral("\r\n"));
        const QStringList expected = {
            QStringLiteral("Ctrl+F                              = View/Hide used Folders"),
            QStringLiteral("Click on a Candidate file   = Hide used Folders (if opened)"),
            QStringLiteral("2click on a Candidate file = Add it to Playlist"),
            QStringLiteral("2click on a Playlist file       = Makes it the current to play"),
            QStringLiteral("Canc key                          = Erase from Playlist the selected file"),
            QStringLiteral("                                             if it is not on playing"),
            QStringLiteral("F1                                     = Show Online Help"),
        };
        QCOMPARE(lines, expected);
        QVERIFY(!box.text.endsWith(QLatin1Char('\n')));
    }

    void helpPage()
    {
        FormRig rig;
        Form1 &f = *rig.form;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // The menu and F1 pressed in the playlist each open the help page once, which gives two
        // URLs. Each must be a local file that exists on disk.
        f.mHelp2->trigger();
        f.ListB->setFocus();
        QTest::keyClick(f.ListB, Qt::Key_F1);
        QCOMPARE(rig.opener->opened.size(), 2);
        for (const QUrl &url : rig.opener->opened) {
            QVERIFY(url.isLocalFile());
            QVERIFY2(url.path().endsWith(QStringLiteral("/contiene/TUNVAROH2.HTM")), qPrintable(url.path()));
            QVERIFY(QFile::exists(url.toLocalFile()));
        }
        // A desktop that cannot open it changes nothing and reports nothing.
        rig.opener->result = false;
        f.mHelp2_Click();
        QVERIFY(rig.prompts->shown.isEmpty());
    }

    void shutdown_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("close box") << QStringLiteral("close");
        QTest::newRow("Exit button") << QStringLiteral("ComExit");
        QTest::newRow("Exit menu") << QStringLiteral("mExit");
    }
    void shutdown()
    {
        QFETCH(QString, how);
        FormRig rig;
        Form1 &f = *rig.form;
        f.show();
        QSignalSpy left(&f, &Form1::leaving);
        QSignalSpy ended(&f, &Form1::unloaded);
        // Whichever way the window is closed, it must hide and emit leaving and unloaded once
        // each.
        if (how == QStringLiteral("close"))
            f.close();
        else if (how == QStringLiteral("ComExit"))
            f.ComExit->click();
        else
            f.mExit->trigger();
        QVERIFY(!f.isVisible());
        // The routines stop the device as the window leaves; the window
        // itself sends no command.
        QCOMPARE(left.count(), 1);
        QCOMPARE(rig.device->commands, QStringList());
        QCOMPARE(ended.count(), 1);
        // A second close does not run the shutdown again.
        f.close();
        QCOMPARE(left.count(), 1);
        QCOMPARE(ended.count(), 1);
    }

    void fitFileCaption_data()
    {
        // An empty file column means the name is built at run time with widestFittingName, then
        // padded with overBoundary extra x letters.
        QTest::addColumn<QString>("file"); // empty: built at the boundary
        QTest::addColumn<int>("overBoundary"); // letters past the widest name that fits
        QTest::addColumn<bool>("shortened");
        QTest::newRow("short") << QStringLiteral("Take Five.mp3") << 0 << false;
        QTest::newRow("exactly fitting") << QString() << 0 << false;
        QTest::newRow("one letter too long") << QString() << 1 << true;
        QTest::newRow("too wide") << QStringLiteral(
            "A very long name of a live recording, with all the musicians named one by one.mp3")
                                  << 0 << true;
        QTest::newRow("multi-byte, fits") << QStringLiteral("Žluťoučký kůň.mp3") << 0 << false;
        QTest::newRow("multi-byte, too wide")
            << QStringLiteral("Dvořák – Symfonie č. 9 „Z Nového světa“, Largo, Česká filharmonie.mp3") << 0
            << true;
        QTest::newRow("CJK, too wide")
            << QStringLiteral("坂本龍一 – 戦場のメリークリスマス、ライヴ・イン・東京、一九八四年.mp3") << 0
            << true;
        QTest::newRow("surrogate pairs, too wide") << Clef.repeated(80) + QStringLiteral(".mp3") << 0 << true;
        QTest::newRow("markup shown as written")
            << QStringLiteral("<b>Bold</b> &amp; <i>Italic</i> and a few more words to go past the end.mp3")
            << 0 << true;
        QTest::newRow("60,000 characters")
            << QStringLiteral("A") + QString(59995, QLatin1Char('x')) + QStringLiteral(".mp3") << 0 << true;
    }
    void fitFileCaption()
    {
        QFETCH(QString, file);
        QFETCH(int, overBoundary);
        QFETCH(bool, shortened);
        FormRig rig;
        Form1 &f = *rig.form;
        // The lead below shows the index plus one: index 4 is expected to read "File nr.5 - ".
        f.state.CurrentIndex = 4;
        const QString lead = QStringLiteral("File nr.5 - ");
        if (file.isEmpty())
            file = widestFittingName(f.TxtFile, lead) + QString(overBoundary, QLatin1Char('x'));
        // Only the first 400 characters go to the reference, which keeps the 60,000-character row
        // quick. This holds because every cut falls inside that window.
        const Fitted expected = referenceFit(f.TxtFile, (lead + file).left(ReferenceWindow), file);
        // Checks that the row's "shortened" flag agrees with what the reference actually did.
        QCOMPARE(!expected.toolTip.isEmpty(), shortened);
        // The label is reset so that a caption or tooltip left over from the reference run cannot
        // pass the comparison.
        f.TxtFile->setText(QStringLiteral("No file"));
        f.TxtFile->setToolTip(QString());

        f.state.CurrentFile = file;
        f.ShowCurrentFileCaption();

        QCOMPARE(f.TxtFile->text(), expected.text);
        QCOMPARE(f.TxtFile->toolTip(), expected.toolTip);
        // After the fit, the label must be exactly as wide as its new text laid out on its own.
        QCOMPARE(f.TxtFile->width(), referenceWidth(f.TxtFile, expected.text));
    }

    // The old fit took over 20 s for a name of 60,000 characters; each of
    // these is fitted well inside a screen refresh or two.
    void fitLongCaptionQuickly_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("60,000 letters") << QString(60000, QLatin1Char('W'));
        QTest::newRow("60,000 CJK characters") << QString(60000, QChar(0x97F3));
        QTest::newRow("30,000 surrogate pairs") << Clef.repeated(30000);
    }
    void fitLongCaptionQuickly()
    {
        QFETCH(QString, file);
        FormRig rig;
        Form1 &f = *rig.form;
        // The font and any fallback font for these characters load first.
        f.state.CurrentFile = file.left(10);
        f.ShowCurrentFileCaption();
        f.state.CurrentFile = file;

        QElapsedTimer clock;
        clock.start();
        f.ShowCurrentFileCaption();
        const qint64 ms = clock.elapsed();

        // 50 ms is the bound for a full fit of each long caption.
        QVERIFY2(ms < 50, qPrintable(QStringLiteral("%1 ms").arg(ms)));
        // The longest start narrower than 4100 twips, measured on the label.
        QVERIFY(f.TxtFile->text().endsWith(QStringLiteral("...")));
        const QString kept = f.TxtFile->text().chopped(3);
        const QString caption = QStringLiteral("File nr.1 - ") + file;
        QVERIFY(caption.startsWith(kept));
        QVERIFY(referenceWidth(f.TxtFile, kept) * TwipsPerPixel < MaxCaptionTwips);
        // The character after the kept part is two units when it is a surrogate pair. With 30,000
        // clefs, caption.at(kept.size()) is a high surrogate, so next is 2. The kept part fits,
        // but adding one more character must not, which proves the cut is the longest start that
        // fits.
        const qsizetype next = caption.at(kept.size()).isHighSurrogate() ? 2 : 1;
        QVERIFY(
            referenceWidth(f.TxtFile, caption.left(kept.size() + next)) * TwipsPerPixel >= MaxCaptionTwips);
        // The tooltip holds the full file name, without the "File nr." lead.
        QCOMPARE(f.TxtFile->toolTip(), file);
    }

    void optionsMenu()
    {
        FormRig rig;
        Form1 &f = *rig.form;
        // The settings are there before the window was ever shown.
        QVERIFY(!f.options().isVisible());
        QCOMPARE(f.options().opzQuanti->text(), QStringLiteral("10"));
        f.Quanti->setText(QStringLiteral("7"));
        f.Tempo->setText(QStringLiteral("25"));
        // Opening the options copies Quanti and Tempo into it, and its Exit button copies the
        // count back to Quanti.
        f.mOpzioni->trigger();
        QVERIFY(f.options().isVisible());
        QCOMPARE(f.options().opzQuanti->text(), QStringLiteral("7"));
        QCOMPARE(f.options().opzTempo->text(), QStringLiteral("25"));
        f.options().opzQuanti->setText(QStringLiteral("12"));
        f.options().comExit->click();
        QVERIFY(!f.options().isVisible());
        QCOMPARE(f.Quanti->text(), QStringLiteral("12"));
        QCOMPARE(f.Tempo->text(), QStringLiteral("25"));
    }

    void aboutMenu()
    {
        FormRig rig;
        Form1 &f = *rig.form;
        // No about window exists until the menu is first used.
        QVERIFY(!f.aboutWindow());
        f.mAbout->trigger();
        Form2 *about = f.aboutWindow();
        QVERIFY(about && about->isVisible());
        // After one timer tick, a second trigger must return the same window with its scroll
        // position unchanged.
        about->Timer1_Timer();
        const int scrolled = about->ScrollY;
        f.mAbout->trigger(); // brought to the front, not restarted
        QCOMPARE(f.aboutWindow(), about);
        QCOMPARE(about->ScrollY, scrolled);
    }

    void recurringChanges()
    {
        FormRig rig;
        Form1 &f = *rig.form;
        // Enabling the group inputs turns on DaQui, Quanti, Tempo and ComAddG, and changes
        // Label4's colour.
        f.GroupInputsOn();
        QVERIFY(
            f.DaQui->isEnabled() && f.Quanti->isEnabled() && f.Tempo->isEnabled() && f.ComAddG->isEnabled());
        QCOMPARE(foreColor(f.Label4), bgr(0xFFC0FF));
        f.PlayButtonShowsPause();
        QCOMPARE(f.ComPlayPause->toolTip(), QStringLiteral("Pause"));
        f.PlayButtonShowsPlay();
        QCOMPARE(f.ComPlayPause->toolTip(), QStringLiteral("Play"));

        for (int i = 0; i < 3; ++i)
            test::addEntries(f.playlist, QStringLiteral("01-%1.mp3").arg(i));
        f.ShowPlaylistCount();
        // The count caption is padded, " 3  Files", unlike the "0 Files" shown at start.
        QCOMPARE(f.inPList->text(), QStringLiteral(" 3  Files"));

        f.state.Controls.stop = f.state.Controls.rewind = f.state.Controls.forward = true;
        f.drawTransport();
        QVERIFY(f.ComStop->isEnabled() && f.ComFastB->isEnabled() && f.ComFastF->isEnabled());
        f.state.CurrentIndex = 0;
        // With index 0 in a three-entry list, stop, rewind, forward and Prev are off, and only
        // Next is on.
        f.NextPrevious();
        QVERIFY(!f.ComStop->isEnabled() && !f.ComFastB->isEnabled() && !f.ComFastF->isEnabled());
        QVERIFY(!f.ComPrev->isEnabled() && f.ComNext->isEnabled());
        f.state.CurrentIndex = 2;
        // At index 2, the last entry, Prev is on and Next is off.
        f.ApplyTransportNeighbours();
        QVERIFY(f.ComPrev->isEnabled() && !f.ComNext->isEnabled());
    }

    // The transport's controls show state.Controls, drawn in one place and
    // announced once for each change.
    void transportIsDrawnFromTheState()
    {
        FormRig rig;
        Form1 &f = *rig.form;
        // Form_Load runs first so that the transport starts from the window's loaded state.
        f.Form_Load();
        QList<PlaybackStatus> announced;
        // Records each status the window announces, in order.
        connect(&f, &Form1::transportChanged, this,
            [&](const TransportControls &, PlaybackStatus status) { announced.append(status); });

        TransportControls &c = f.state.Controls;
        c.playPause = c.showsPause = c.next = c.clear = c.volume = c.clock = true;
        c.progressMaximum = 200;
        c.progress = 30;
        c.elapsedCaption = QStringLiteral("0'30\"");
        c.durationCaption = QStringLiteral(" 3' 20\"");
        f.drawTransport();
        // Drawing this state once gives a single Playing announcement. The controls are enabled
        // exactly as the flags say, and the timer runs because clock is set.
        QCOMPARE(announced, QList<PlaybackStatus> { PlaybackStatus::Playing });
        QCOMPARE(f.ComPlayPause->toolTip(), QStringLiteral("Pause"));
        QVERIFY(f.ComPlayPause->isEnabled() && f.ComNext->isEnabled() && f.ComClose->isEnabled());
        QVERIFY(f.RegVolume->isEnabled());
        QVERIFY(!f.ComStop->isEnabled() && !f.ComFastB->isEnabled() && !f.ComFastF->isEnabled());
        QVERIFY(!f.ComPrev->isEnabled());
        QVERIFY(f.TimeMusic->isActive());
        QCOMPARE(f.ProgSong->maximum(), 200);
        QCOMPARE(f.ProgSong->value(), 30);
        QCOMPARE(f.TempOra->text(), QStringLiteral("0'30\""));
        QCOMPARE(f.Durata->text(), QStringLiteral(" 3' 20\""));

        // Nothing changed: nothing is announced.
        f.drawTransport();
        // A second draw with no change announces nothing, so the count stays at 1.
        QCOMPARE(announced.size(), 1);

        // Paused: Play shows, the clock stops, and the status says so.
        c.showsPause = false;
        c.clock = false;
        // With showsPause and clock off and PauseState set to Paused, the status becomes Paused
        // and the timer stops.
        f.state.PauseState = PauseMode::Paused;
        f.drawTransport();
        QCOMPARE(announced.constLast(), PlaybackStatus::Paused);
        QCOMPARE(f.ComPlayPause->toolTip(), QStringLiteral("Play"));
        QVERIFY(!f.TimeMusic->isActive());

        f.state.PauseState = PauseMode::NotPaused;
        f.drawTransport();
        // Clearing the pause with showsPause still off gives Stopped, which makes three
        // announcements in all: one for each real change.
        QCOMPARE(announced.constLast(), PlaybackStatus::Stopped);
        QCOMPARE(announced.size(), 3);
    }
};

// QTEST_MAIN creates a QApplication, which the widget tests need.
QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
