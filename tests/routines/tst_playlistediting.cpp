/*
 * Tests of playlist editing in the player window: recomputing the total time, moving the selected
 * entry up or down, deleting entries with the Delete keys, and clearing the whole list. Each test
 * builds a PlayerRig, fills the form's folder and entry lists through fillPlaylist, triggers a
 * button, key, menu action or PlaylistEditing slot, and compares the form's widgets and
 * PlayerState afterwards. The rig's details table supplies durations and its device records the
 * commands sent. The total-time caption is written only after rig.settle(), so every check of
 * DuPlist comes after that call. CursorRecord observes the override cursor across a call to
 * confirm the window never shows a busy cursor.
 */
#include "details/tagfiledetails.h"
#include "devicecommands.h"
#include "listentries.h"
#include "playerrig.h"
#include "ui/controls.h"
#include "ui/keys.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tunvaro;
using namespace tunvaro::test;

namespace {

// Folder paths end in a slash, so Jazz + "a.mp3" is the full path the details table is keyed by;
// prefixed with "01-" or "02-" they become folder list items.
const QString Jazz = QStringLiteral("/music/jazz/");
const QString Rock = QStringLiteral("/music/rock/");

// The entries as the list shows them, each with its two-digit folder tag, e.g. "01-a.mp3".
QStringList playlistOf(const Form1 &f)
{
    return shown(f.playlist);
}

// Row of the first selected index in ListB, or -1 when the selection is empty; used to see where
// the selection lands after a move or delete.
int selectedRow(const Form1 &f)
{
    const QModelIndexList selected = f.ListB->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

// Two folders and the given entries, with the entry at current prepared as
// the current file (its name in CurrentFile and the caption).
void fillPlaylist(PlayerRig &rig, const QStringList &entries, int current = 0)
{
    Form1 &f = rig.form();
    test::addFolders(f.folders, QStringLiteral("01-") + Jazz);
    test::addFolders(f.folders, QStringLiteral("02-") + Rock);
    // Kept in step with the two folders added above, so the form's folder count matches its folder
    // list.
    f.state.FolderCount = 2;
    test::addEntries(f.playlist, entries);
    f.state.CurrentIndex = current;
    // mid(3) drops the "NN-" tag, e.g. "02-c.mp3" gives "c.mp3"; value() gives an empty QString
    // instead of failing when the list has no entry at current.
    f.state.CurrentFile = entries.value(current).mid(3);
    f.ShowCurrentFileCaption();
}

// Every change of the application's override cursor seen while it is
// recording: the cursor's shape at each event delivered, written down when
// it differs from the one before (-1: none set). Starts with the cursor as
// it is.
class CursorRecord : public QObject {
public:
    // The shape is noted before the filter is installed, so shapes always starts with the cursor
    // as it was before any event.
    CursorRecord()
    {
        note();
        qApp->installEventFilter(this);
    }
    // The filter is removed on destruction so the application never calls into a deleted object.
    ~CursorRecord() override { qApp->removeEventFilter(this); }
    QList<int> shapes;

protected:
    // Returns false so every event still reaches its target; the filter only observes.
    bool eventFilter(QObject *, QEvent *) override
    {
        note();
        return false;
    }

private:
    void note()
    {
        const QCursor *cursor = QApplication::overrideCursor();
        const int shape = cursor ? int(cursor->shape()) : -1;
        // Only changes are appended, so a cursor that never changes from none leaves exactly { -1
        // }.
        if (shapes.isEmpty() || shapes.constLast() != shape)
            shapes.append(shape);
    }
};

// Letters a to e with mixed folders; the move tests read the letter at index 3 of each entry to
// spell the order, e.g. "abcde".
const QStringList FiveEntries = { QStringLiteral("01-a.mp3"), QStringLiteral("01-b.mp3"),
    QStringLiteral("02-c.mp3"), QStringLiteral("01-d.mp3"), QStringLiteral("02-e.mp3") };

} // namespace

class TestPlaylistEditing : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the entries and the caption expected after totalling; durations come from the
    // table filled in totals(), in h.mm.ss form.
    void totals_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("caption");
        QTest::newRow("empty") << QStringList {} << QStringLiteral("Tot.Time=  0' 0\"");
        QTest::newRow("no duration") << QStringList { QStringLiteral("01-silent.wav") }
                                     << QStringLiteral("Tot.Time=  3' 0\"+x");
        // 1.00.00 is 3600 s and 0.02.05 is 125 s; 3725 s is shown as 62' 5".
        QTest::newRow("62 minutes 5 seconds") << QStringList { QStringLiteral("01-long.mp3"),
            QStringLiteral("02-short.mp3") } << QStringLiteral("Tot.Time=  62' 5\"");
        // gone.mp3 is not in the table, so only short.mp3's 2' 5" is counted.
        QTest::newRow("missing entry last") << QStringList { QStringLiteral("02-short.mp3"),
            QStringLiteral("01-gone.mp3") } << QStringLiteral("Tot.Time=  2' 5\"");
        // No folder 05: the name must not be looked up anywhere else (the
        // table answers for the bare name, as a look-up in the working
        // directory would).
        QTest::newRow("folder no longer listed") << QStringList { QStringLiteral("02-short.mp3"),
            QStringLiteral("05-short.mp3") } << QStringLiteral("Tot.Time=  2' 5\"");
    }
    // Checks that totalling sets the caption, Play and the move buttons, and takes the folder tag
    // and folder path from the last entry, while leaving the playing file's clock state alone.
    void totals()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, caption);
        PlayerRig rig;
        Form1 &f = rig.form();
        rig.details->add(Jazz + QStringLiteral("silent.wav"), QString());
        rig.details->add(Jazz + QStringLiteral("long.mp3"), QStringLiteral("1.00.00"));
        rig.details->add(Rock + QStringLiteral("short.mp3"), QStringLiteral("0.02.05"));
        // The bare-name row lets the "folder no longer listed" case fail visibly if the look-up
        // falls back to the name without a folder.
        rig.details->add(QStringLiteral("short.mp3"), QStringLiteral("0.02.05"));
        fillPlaylist(rig, entries);
        // What the clock needs of the file playing; the totals must not touch it.
        f.state.ListedSeconds = 77;
        f.state.FileMissing = true;
        f.state.FolderTag = QStringLiteral("99");
        f.Origine->setText(QStringLiteral("/before/"));
        // Both move buttons start enabled so the test can see the totalling disable them.
        f.comUp->setEnabled(true);
        f.comDw->setEnabled(true);

        // The entries are looked up off the window's thread: the window
        // never looks busy meanwhile, nor after.
        CursorRecord cursor;
        rig.player->playlistEditing().RefreshPlaylistTotals();
        rig.settle();
        // Only -1 recorded: no override cursor was set at any time while totalling.
        QCOMPARE(cursor.shapes, QList<int> { -1 });
        QCOMPARE(f.DuPlist->text(), caption);
        QCOMPARE(f.ComPlayPause->isEnabled(), !entries.isEmpty());
        QVERIFY(!f.comUp->isEnabled());
        QVERIFY(!f.comDw->isEnabled());
        // Label3 turns red when entries exist, and shows the button shadow colour for an empty
        // list.
        QCOMPARE(foreColor(f.Label3), entries.isEmpty() ? buttonShadowColor() : bgr(colours::Red));
        QCOMPARE(f.state.ListedSeconds, 77);
        QCOMPARE(f.state.FileMissing, true);
        // With no entries FolderTag and Origine are left alone; otherwise they follow the last
        // entry, e.g. "05-short.mp3" gives tag "05" and an empty Origine since no folder 05 is
        // listed.
        if (entries.isEmpty()) {
            QCOMPARE(f.state.FolderTag, QStringLiteral("99"));
            QCOMPARE(f.Origine->text(), QStringLiteral("/before/"));
        } else {
            const QString last = entries.last();
            QCOMPARE(f.state.FolderTag, last.left(2));
            QCOMPARE(f.Origine->text(),
                last.startsWith(QStringLiteral("01"))       ? Jazz
                    : last.startsWith(QStringLiteral("02")) ? Rock
                                                            : QString());
        }
    }

    // Uses TagFileDetails on copies of real fixture files in a temporary folder, instead of the
    // rig's table of made-up durations.
    void totalsOfRealFiles()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.path() + QLatin1Char('/');
        for (const char *name : { "tone.mp3", "tone.wav" })
            QVERIFY(QFile::copy(QStringLiteral(TUNVARO_FIXTURES_DIR "/playback/") + QLatin1String(name),
                folder + QLatin1String(name)));
        PlayerRig rig(nullptr, std::make_unique<TagFileDetails>());
        Form1 &f = rig.form();
        test::addFolders(f.folders, QStringLiteral("01-") + folder);
        test::addEntries(f.playlist,
            { QStringLiteral("01-tone.mp3"), QStringLiteral("01-tone.wav"), QStringLiteral("01-tone.mp3"),
                QStringLiteral("01-absent.mp3") });
        rig.player->playlistEditing().RefreshPlaylistTotals();
        // 1.541 s and 1.5 s round to 2 s each.
        rig.settle();
        // Two tones of 2 s each plus the mp3 listed twice make 6 s; the absent file adds nothing.
        QCOMPARE(f.DuPlist->text(), QStringLiteral("Tot.Time=  0' 6\""));
    }

    // order spells the entries' letters after the move; selectedAfter and currentAfter are rows
    // after the move; upOn and downOn are the expected move button states.
    void moves_data()
    {
        QTest::addColumn<bool>("upwards");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("order");
        QTest::addColumn<int>("selectedAfter");
        QTest::addColumn<int>("currentAfter");
        QTest::addColumn<bool>("upOn");
        QTest::addColumn<bool>("downOn");
        // The selected entry is the current one, so the current index moves with it from 3 to 2.
        QTest::newRow("up: the current entry from 3")
            << true << 3 << 3 << QStringLiteral("abdce") << 2 << 2 << true << true;
        // d moves from 3 above the current c at 2, so c shifts down and the current index becomes
        // 3.
        QTest::newRow("up: past the current entry")
            << true << 3 << 2 << QStringLiteral("abdce") << 2 << 3 << true << true;
        QTest::newRow("up: to the top")
            << true << 1 << 4 << QStringLiteral("bacde") << 0 << 4 << false << true;
        QTest::newRow("down: the current entry to the end")
            << false << 3 << 3 << QStringLiteral("abced") << 4 << 4 << true << false;
        // a moves from 0 below the current b at 1, so b becomes row 0 and stays current.
        QTest::newRow("down: past the current entry")
            << false << 0 << 1 << QStringLiteral("bacde") << 1 << 0 << true << true;
    }
    void moves()
    {
        QFETCH(bool, upwards);
        QFETCH(int, selected);
        QFETCH(int, current);
        QFETCH(QString, order);
        QFETCH(int, selectedAfter);
        QFETCH(int, currentAfter);
        QFETCH(bool, upOn);
        QFETCH(bool, downOn);
        PlayerRig rig;
        Form1 &f = rig.form();
        fillPlaylist(rig, FiveEntries, current);
        f.selectPlaylistEntry(selected);
        // Remembered so the test can check the same file is still current at its new row.
        const QString currentName = f.state.CurrentFile;

        (upwards ? f.comUp : f.comDw)->click();

        QStringList names;
        // Character 3 of "NN-x.mp3" is the single-letter name used to spell the order.
        for (const QString &e : playlistOf(f))
            names.append(e.mid(3, 1));
        QCOMPARE(names.join(QString()), order);
        QCOMPARE(selectedRow(f), selectedAfter);
        QCOMPARE(int(f.state.CurrentIndex), currentAfter);
        QCOMPARE(test::shownAt(f.playlist, currentAfter).mid(3), currentName);
        // The caption numbers from 1, e.g. current row 2 shows "File nr.3 - c.mp3".
        QCOMPARE(f.TxtFile->text(),
            QStringLiteral("File nr.") + QString::number(currentAfter + 1) + QStringLiteral(" - ")
                + currentName);
        // In a five-entry list Previous is on unless the current row is 0, Next unless it is 4.
        QCOMPARE(f.ComPrev->isEnabled(), currentAfter > 0);
        QCOMPARE(f.ComNext->isEnabled(), currentAfter < 4);
        QCOMPARE(f.comUp->isEnabled(), upOn);
        QCOMPARE(f.comDw->isEnabled(), downOn);
    }

    // Moves blocked at either end of the list, or made with no selection, must change nothing.
    void movesThatDoNothing_data()
    {
        QTest::addColumn<bool>("upwards");
        QTest::addColumn<int>("selected");
        QTest::newRow("first entry up") << true << 0;
        QTest::newRow("last entry down") << false << 4;
        QTest::newRow("up with nothing selected") << true << -1;
        QTest::newRow("down with nothing selected") << false << -1;
    }
    void movesThatDoNothing()
    {
        QFETCH(bool, upwards);
        QFETCH(int, selected);
        PlayerRig rig;
        Form1 &f = rig.form();
        fillPlaylist(rig, FiveEntries, 2);
        f.selectPlaylistEntry(selected);
        const bool upOn = f.comUp->isEnabled();
        const bool downOn = f.comDw->isEnabled();
        const QString caption = f.TxtFile->text();

        PlaylistEditing &editing = rig.player->playlistEditing();
        // The slots are called directly, not through the buttons, because a disabled button
        // ignores click(); this tests the slots' own guards.
        upwards ? editing.comUp_Click() : editing.comDw_Click();

        QCOMPARE(playlistOf(f), FiveEntries);
        QCOMPARE(selectedRow(f), selected);
        QCOMPARE(int(f.state.CurrentIndex), 2);
        QCOMPARE(f.TxtFile->text(), caption);
        QCOMPARE(f.comUp->isEnabled(), upOn);
        QCOMPARE(f.comDw->isEnabled(), downOn);
    }

    // Selecting a row alone sets the move buttons: no Up on the first row, no Down on the last.
    void selectionSetsMoveButtons_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("upOn");
        QTest::addColumn<bool>("downOn");
        QTest::newRow("first") << 0 << false << true;
        QTest::newRow("middle") << 2 << true << true;
        QTest::newRow("last") << 4 << true << false;
    }
    void selectionSetsMoveButtons()
    {
        QFETCH(int, selected);
        QFETCH(bool, upOn);
        QFETCH(bool, downOn);
        PlayerRig rig;
        Form1 &f = rig.form();
        fillPlaylist(rig, FiveEntries);
        f.selectPlaylistEntry(selected);
        QCOMPARE(f.comUp->isEnabled(), upOn);
        QCOMPARE(f.comDw->isEnabled(), downOn);
    }

    // mode is the device's reply to Mode; shift carries the modifier mask, which the rows vary to
    // show it makes no difference; after and currentAfter are the list and current index expected.
    void deleting_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<int>("shift");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("currentAfter");
        // b.mp3 stands in both folders, at rows 1 and 3.
        const QStringList withTwin = { QStringLiteral("01-a.mp3"), QStringLiteral("01-b.mp3"),
            QStringLiteral("02-c.mp3"), QStringLiteral("02-b.mp3") };
        QTest::newRow("playing: the playing entry stays")
            << QStringLiteral("playing") << 1 << 1 << KeyDelete << 0 << withTwin << 1;
        // Row 3 is 02-b.mp3, another file with the playing entry's name; it stays as well.
        QTest::newRow("playing: same name in another folder stays")
            << QStringLiteral("playing") << 1 << 3 << KeyKeypadDelete << 0 << withTwin << 1;
        // Deleting row 0, above the current row 1, shifts the current index down to 0.
        QTest::newRow("playing: an entry above goes")
            << QStringLiteral("playing") << 1 << 0 << KeyDelete << MaskShift
            << QStringList { QStringLiteral("01-b.mp3"), QStringLiteral("02-c.mp3"),
                   QStringLiteral("02-b.mp3") }
            << 0;
        QTest::newRow("playing: an entry below goes")
            << QStringLiteral("playing") << 1 << 2 << KeyDelete << (MaskCtrl | MaskAlt)
            << QStringList { QStringLiteral("01-a.mp3"), QStringLiteral("01-b.mp3"),
                   QStringLiteral("02-b.mp3") }
            << 1;
        QTest::newRow("paused: the current entry goes")
            << QStringLiteral("paused") << 1 << 1 << KeyDelete << 0
            << QStringList { QStringLiteral("01-a.mp3"), QStringLiteral("02-c.mp3"),
                   QStringLiteral("02-b.mp3") }
            << 1;
        // Removing the current last row 3 leaves row 2 as the new last and current entry.
        QTest::newRow("stopped: the current last entry goes, the new last is current")
            << QStringLiteral("stopped") << 3 << 3 << KeyKeypadDelete << 0
            << QStringList { QStringLiteral("01-a.mp3"), QStringLiteral("01-b.mp3"),
                   QStringLiteral("02-c.mp3") }
            << 2;
        // Key code 8 is not a delete key, so the list, device and count caption stay untouched.
        QTest::newRow("other keys do nothing")
            << QStringLiteral("stopped") << 1 << 0 << 8 << 0 << withTwin << 1;
    }
    void deleting()
    {
        QFETCH(QString, mode);
        QFETCH(int, current);
        QFETCH(int, selected);
        QFETCH(int, keyCode);
        QFETCH(int, shift);
        QFETCH(QStringList, after);
        QFETCH(int, currentAfter);
        PlayerRig rig;
        Form1 &f = rig.form();
        const QStringList entries = { QStringLiteral("01-a.mp3"), QStringLiteral("01-b.mp3"),
            QStringLiteral("02-c.mp3"), QStringLiteral("02-b.mp3") };
        // Each entry gets one minute in its own folder, so the total after a delete is the
        // remaining count in minutes, e.g. 3 entries give 3' 0".
        for (const QString &e : entries)
            rig.details->add(
                (e.startsWith(QStringLiteral("01")) ? Jazz : Rock) + e.mid(3), QStringLiteral("0.01.00"));
        fillPlaylist(rig, entries, current);
        rig.device->setReply(Mode, mode);
        f.selectPlaylistEntry(selected);
        const QString caption = f.TxtFile->text();
        // A stale count shows whether the count caption is rewritten.
        f.inPList->setText(QStringLiteral("stale"));

        f.Form_KeyDown(keyCode, shift);

        QCOMPARE(playlistOf(f), after);
        QCOMPARE(int(f.state.CurrentIndex), currentAfter);
        // The current file's caption is unchanged in every row, even when the current index moves.
        QCOMPARE(f.TxtFile->text(), caption);
        const bool handled = keyCode == KeyDelete || keyCode == KeyKeypadDelete;
        if (!handled) {
            QVERIFY(rig.device->commands.isEmpty());
            QCOMPARE(f.inPList->text(), QStringLiteral("stale"));
            return;
        }
        // The device is only asked whether it plays; nothing is stopped.
        QCOMPARE(rig.device->commands, QStringList { Mode });
        // Refused or not, count, totals and selection are shown afresh.
        QCOMPARE(
            f.inPList->text(), QLatin1Char(' ') + QString::number(after.size()) + QStringLiteral("  Files"));
        rig.settle();
        QCOMPARE(f.DuPlist->text(),
            QStringLiteral("Tot.Time=  ") + QString::number(after.size()) + QStringLiteral("' 0\""));
        // After a delete the selection goes to the current entry.
        QCOMPARE(selectedRow(f), currentAfter);
        QCOMPARE(f.ComPrev->isEnabled(), currentAfter > 0);
        QCOMPARE(f.ComNext->isEnabled(), currentAfter < after.size() - 1);
        QVERIFY(f.comUp->isEnabled() == (currentAfter > 0));
    }

    void deletingWithNothingSelected()
    {
        PlayerRig rig;
        Form1 &f = rig.form();
        fillPlaylist(rig, FiveEntries, 2);
        f.selectPlaylistEntry(-1);
        // A marker caption: if totals were recomputed it would be overwritten after settle().
        f.DuPlist->setText(QStringLiteral("unchanged"));
        f.Form_KeyDown(KeyDelete, 0);
        QCOMPARE(playlistOf(f), FiveEntries);
        rig.settle();
        QCOMPARE(f.DuPlist->text(), QStringLiteral("unchanged"));
        QVERIFY(rig.device->commands.isEmpty());
    }

    // Deleting the only entry leaves an empty list with the transport buttons off and Label3 back
    // to the shadow colour.
    void deletingTheLastRemainingEntry()
    {
        PlayerRig rig;
        Form1 &f = rig.form();
        rig.details->add(Jazz + QStringLiteral("a.mp3"), QStringLiteral("0.03.25"));
        fillPlaylist(rig, { QStringLiteral("01-a.mp3") });
        // Play/Pause is switched on first so its disabling by the delete can be seen.
        f.state.Controls.playPause = true;
        f.drawTransport();
        f.selectPlaylistEntry(0);

        f.Form_KeyDown(KeyDelete, 0);

        QCOMPARE(f.playlist.count(), 0);
        QCOMPARE(f.inPList->text(), QStringLiteral(" 0  Files"));
        rig.settle();
        QCOMPARE(f.DuPlist->text(), QStringLiteral("Tot.Time=  0' 0\""));
        QCOMPARE(selectedRow(f), -1);
        QCOMPARE(int(f.state.CurrentIndex), 0);
        QVERIFY(!f.ComPlayPause->isEnabled());
        QVERIFY(!f.ComPrev->isEnabled());
        QVERIFY(!f.ComNext->isEnabled());
        QCOMPARE(foreColor(f.Label3), buttonShadowColor());
    }

    // The window sees every key first, so the keypad's Del key removes the
    // selected entry even while a group input has the focus.
    void deleteKeyFromAnyControl_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("removes");
        QTest::newRow("keypad point in Quanti")
            << QStringLiteral("Quanti") << int(Qt::Key_Period) << int(Qt::KeypadModifier) << true;
        QTest::newRow("keypad comma in Tempo")
            << QStringLiteral("Tempo") << int(Qt::Key_Comma) << int(Qt::KeypadModifier) << true;
        QTest::newRow("keypad Del in DaQui")
            << QStringLiteral("DaQui") << int(Qt::Key_Delete) << int(Qt::KeypadModifier) << true;
        QTest::newRow("Delete with Ctrl in ListB")
            << QStringLiteral("ListB") << int(Qt::Key_Delete) << int(Qt::ControlModifier) << true;
        QTest::newRow("main keyboard point in Quanti")
            << QStringLiteral("Quanti") << int(Qt::Key_Period) << int(Qt::NoModifier) << false;
    }
    void deleteKeyFromAnyControl()
    {
        QFETCH(QString, control);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, removes);
        PlayerRig rig;
        Form1 &f = rig.form();
        fillPlaylist(rig, FiveEntries, 0);
        // Enables the group inputs so Quanti, Tempo and DaQui can take key events.
        f.GroupInputsOn();
        f.selectPlaylistEntry(3);
        auto *target = f.findChild<QWidget *>(control);
        QVERIFY(target);

        QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        // Row 3 of FiveEntries is 01-d.mp3, so a removing key leaves four entries without it.
        QCOMPARE(f.playlist.count(), removes ? 4 : 5);
        QCOMPARE(playlistOf(f).contains(QStringLiteral("01-d.mp3")), !removes);
    }

    // The same clearing is reached from the ComClose button and from the Clear Playlist menu
    // action.
    void clearing_data()
    {
        QTest::addColumn<bool>("fromMenu");
        QTest::newRow("ComClose") << false;
        QTest::newRow("Clear Playlist") << true;
    }
    void clearing()
    {
        QFETCH(bool, fromMenu);
        PlayerRig rig;
        Form1 &f = rig.form();
        fillPlaylist(rig, FiveEntries, 2);
        // Candidates are filled so the test can show clearing leaves them alone.
        test::addEntries(f.candidates, { QStringLiteral("02-x.mp3"), QStringLiteral("02-y.mp3") });
        PlayerState &st = f.state;
        st.PlayMode = true;
        st.PauseState = PauseMode::Paused;
        st.FastWasOn = true;
        st.CurrentPath = Rock + QStringLiteral("c.mp3");
        st.FolderTag = QStringLiteral("02");
        st.ListedSeconds = 205;
        st.FileMissing = true;
        st.PlaylistPath = QStringLiteral("/lists/a.plt");
        st.PlaylistDir = QStringLiteral("/lists/");
        st.ElapsedSeconds = 12.5;
        f.GroupInputsOn();
        TransportControls &c = st.Controls;
        // Every transport control is turned on before clearing, so each one being turned off is
        // visible.
        c.playPause = c.showsPause = c.stop = c.rewind = c.forward = c.previous = c.next = true;
        c.clear = c.volume = c.clock = true;
        c.progress = 40;
        f.drawTransport();
        f.RegVolume->setValue(6);
        for (QPushButton *b : { f.comUp, f.comDw })
            b->setEnabled(true);
        f.selectPlaylistEntry(1);
        // Commands sent while setting up are dropped, so only those of the clear are compared.
        rig.device->commands.clear();

        if (fromMenu)
            f.mClearPlay->trigger();
        else
            f.ComClose->click();

        // The device gets exactly a stop, then a close of the song.
        QCOMPARE(rig.device->commands,
            (QStringList { QStringLiteral("stop MP3Play"), QStringLiteral("close MP3Play") }));
        QVERIFY(!f.TimeMusic->isActive());
        QCOMPARE(st.ElapsedSeconds, 0.0);
        QCOMPARE(f.ComPlayPause->toolTip(), QStringLiteral("Play"));
        for (QPushButton *b :
            { f.ComPlayPause, f.ComStop, f.ComFastB, f.ComFastF, f.ComPrev, f.ComNext, f.comUp, f.comDw })
            QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
        QVERIFY(f.ComClose->isEnabled());
        QCOMPARE(f.playlist.count(), 0);
        QCOMPARE(f.ProgSong->value(), 0);
        QCOMPARE(int(st.CurrentIndex), 0);
        QCOMPARE(foreColor(f.Label3), buttonShadowColor());
        // After clearing the count caption is "0 Files" without the leading space that deleting
        // writes.
        QCOMPARE(f.inPList->text(), QStringLiteral("0 Files"));
        rig.settle();
        // The total caption after clearing has its own form, "Tot.Time= 0", not the
        // minutes-and-seconds form.
        QCOMPARE(f.DuPlist->text(), QStringLiteral("Tot.Time= 0"));
        QCOMPARE(f.txtArtist->text(), QStringLiteral("Artist"));
        QCOMPARE(f.txtYear->text(), QStringLiteral("Year"));
        QCOMPARE(f.TxtFile->text(), QStringLiteral("No file"));
        QCOMPARE(f.TempOra->text(), QStringLiteral("0"));
        QCOMPARE(f.Durata->text(), QStringLiteral("0'00\""));

        // Left alone: playback wishes, the current file, the folders and
        // candidates, the group inputs and the volume.
        QVERIFY(st.PlayMode);
        QCOMPARE(st.PauseState, PauseMode::Paused);
        QVERIFY(st.FastWasOn);
        QCOMPARE(st.CurrentFile, QStringLiteral("c.mp3"));
        QCOMPARE(st.CurrentPath, Rock + QStringLiteral("c.mp3"));
        QCOMPARE(st.FolderTag, QStringLiteral("02"));
        QCOMPARE(st.ListedSeconds, 205);
        QVERIFY(st.FileMissing);
        QCOMPARE(st.PlaylistPath, QStringLiteral("/lists/a.plt"));
        QCOMPARE(st.PlaylistDir, QStringLiteral("/lists/"));
        QCOMPARE(f.folders.count(), 2);
        QCOMPARE(st.FolderCount, 2);
        QCOMPARE(f.candidates.count(), 2);
        QVERIFY(f.Quanti->isEnabled());
        QVERIFY(f.ComAddG->isEnabled());
        QVERIFY(f.RegVolume->isEnabled());
        QCOMPARE(f.RegVolume->value(), 6);
    }
};

// Generates main(), which runs every private slot of the class as a test and its _data slot as its
// table.
QTEST_MAIN(TestPlaylistEditing)
#include "tst_playlistediting.moc"
