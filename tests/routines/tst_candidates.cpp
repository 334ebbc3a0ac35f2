/*
 * Tests the candidates routine through a Form1 built by a PlayerRig. Each test fills the start
 * (DaQui), count (Quanti) and minutes (Tempo) boxes, or selects a row of ListA, then clicks Add
 * Group or double-clicks. It then checks the playlist shown in ListB, the prompts raised, the
 * device's commands and the state fields. The tests that add by minutes, and firstEntryPrepared,
 * call rig.settle() before checking the list; byCount checks straight after the click.
 */
#include "listentries.h"
#include "playerrig.h"
#include "routines/candidates.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace tunvaro;
using namespace tunvaro::test;

namespace {

// A player whose candidates are folder 01's files a.mp3 ... of the given
// count, in a real folder (the device opens only files that are there),
// each known to the details as lasting 100 seconds; folder 02 is another.
struct Rig : PlayerRig {
    // The candidates are named by consecutive letters from 'a', so the default of 6 gives a.mp3 to
    // f.mp3, and Rig(4) gives a.mp3 to d.mp3.
    explicit Rig(int candidates = 6)
    {
        // m_dir is a member, so it exists before this body runs and its path is valid here; both
        // folder paths end in "/" so a file name can be appended directly.
        jazz = m_dir.path() + QStringLiteral("/jazz/");
        rock = m_dir.path() + QStringLiteral("/rock/");
        QDir().mkpath(jazz);
        QDir().mkpath(rock);
        Form1 &f = form();
        // The "01-" and "02-" prefixes number the folders; every candidate entry below carries
        // "01-", tying it to the jazz folder.
        test::addFolders(f.folders, QStringLiteral("01-") + jazz);
        test::addFolders(f.folders, QStringLiteral("02-") + rock);
        f.state.FolderCount = 2;
        f.state.OpenedFolder = 1;
        for (int i = 0; i < candidates; ++i) {
            const QString name = QChar(QLatin1Char('a').unicode() + i) + QStringLiteral(".mp3");
            // The file is only created and left empty: existence is what the device needs, and
            // durations come from details, not from the file.
            QFile file(jazz + name);
            if (!file.open(QIODevice::WriteOnly))
                qFatal("cannot write a fixture file");
            test::addEntries(f.candidates, QStringLiteral("01-") + name);
            // Each candidate is registered as "0.01.40", which the rig's own comment gives as 100
            // seconds; the minute tests below count on that figure.
            details->add(jazz + name, QStringLiteral("0.01.40"));
        }
        // Origine starts at the candidates' folder; minutesInTheCandidatesOwnFolder points it
        // elsewhere to show that lookups ignore it.
        f.Origine->setText(jazz);
        // enterRules and clickEnablesAddGroupAgain rely on Add Group being enabled straight after
        // construction.
        f.GroupInputsOn();
    }
    Candidates &candidates() { return player->candidates(); }

    QString jazz, rock; // end with "/"

private:
    // Removed with the rig, taking the written files with it.
    QTemporaryDir m_dir;
};

// Adds the "01-" prefix so expected lists match the entries the rig puts in folder 01.
QStringList entries(std::initializer_list<const char *> names)
{
    QStringList out;
    for (const char *n : names)
        out.append(QStringLiteral("01-") + QLatin1String(n));
    return out;
}

} // namespace

class TestCandidates : public QObject {
    Q_OBJECT

private slots:
    // Selecting row 3, the fourth candidate d.mp3, puts the one-based number "4" into DaQui.
    void clickSetsTheStart()
    {
        Rig rig;
        Form1 &f = rig.form();
        f.GroupInputsOff();
        test::addEntries(f.playlist, QStringLiteral("01-a.mp3"));
        f.mViewFold->trigger();
        // A keyboard move or a click selects: the handler runs either way.
        test::selectRow(f.ListA, 3);
        QCOMPARE(f.DaQui->text(), QStringLiteral("4"));
        QVERIFY(f.ComAddG->isEnabled());
        QVERIFY(f.ComPlayPause->isEnabled());
        // Selecting a candidate hides ListOrigini; doubleClick shows it stays visible after
        // mViewFold alone.
        QVERIFY(!f.ListOrigini->isVisibleTo(&f));
        // Clearing the selection is no click on a candidate.
        f.ListA->clearSelection();
        QCOMPARE(f.DaQui->text(), QStringLiteral("4"));
    }

    // With no selection a double-click adds nothing. With row 2 (c.mp3) selected, the emitted
    // signal and the direct call each add it, so ListB holds c.mp3 twice.
    void doubleClick()
    {
        Rig rig;
        Form1 &f = rig.form();
        // Nothing selected: nothing at all happens.
        f.mViewFold->trigger();
        rig.candidates().ListA_DblClick();
        QCOMPARE(f.playlist.count(), 0);
        QVERIFY(f.ListOrigini->isVisibleTo(&f));

        test::selectRow(f.ListA, 2);
        emit f.ListA->doubleClicked(f.candidates.index(2));
        rig.candidates().ListA_DblClick();
        QCOMPARE(itemsOf(f.ListB), entries({ "c.mp3", "c.mp3" }));
        QCOMPARE(f.inPList->text(), QStringLiteral(" 2  Files"));
        QCOMPARE(f.state.CurrentIndex, 0);
        // Candidates are copied to the playlist, not moved: ListA still has all 6.
        QCOMPARE(itemsOf(f.ListA).size(), 6);
    }

    // "all" is taken in any case. A count larger than what is left stops at the last candidate:
    // from 3, "10" adds c to f. A start of 9 past 6 candidates adds nothing.
    void byCount_data()
    {
        QTest::addColumn<QString>("daQui");
        QTest::addColumn<QString>("quanti");
        QTest::addColumn<QStringList>("added");
        QTest::newRow("all from 1") << QStringLiteral("1") << QStringLiteral("all")
                                    << entries({ "a.mp3", "b.mp3", "c.mp3", "d.mp3", "e.mp3", "f.mp3" });
        QTest::newRow("ALL from 4") << QStringLiteral("4") << QStringLiteral("ALL")
                                    << entries({ "d.mp3", "e.mp3", "f.mp3" });
        QTest::newRow("10 with 4 left")
            << QStringLiteral("3") << QStringLiteral("10") << entries({ "c.mp3", "d.mp3", "e.mp3", "f.mp3" });
        QTest::newRow("2 from 2") << QStringLiteral("2") << QStringLiteral("2")
                                  << entries({ "b.mp3", "c.mp3" });
        QTest::newRow("0") << QStringLiteral("1") << QStringLiteral("0") << QStringList();
        QTest::newRow("past the end") << QStringLiteral("9") << QStringLiteral("3") << QStringList();
    }
    void byCount()
    {
        QFETCH(QString, daQui);
        QFETCH(QString, quanti);
        QFETCH(QStringList, added);
        Rig rig;
        Form1 &f = rig.form();
        f.DaQui->setText(daQui);
        f.Quanti->setText(quanti);
        f.Tempo->setText(QStringLiteral("nothing"));
        f.ComAddG->click();
        // Adding by count resets the minutes box to "0", even when it held text that is no number.
        QCOMPARE(f.Tempo->text(), QStringLiteral("0"));
        QCOMPARE(itemsOf(f.ListB), added);
        QCOMPARE(f.inPList->text(), SpacedNumber(added.size()) + QStringLiteral("  Files"));
        QVERIFY(rig.prompts->shown.isEmpty());
        // Counting needs no durations beyond the totals'.
        QCOMPARE(f.candidates.count(), 6);
        // An empty addition leaves no current row and CurrentIndex at 0.
        if (added.isEmpty()) {
            QCOMPARE(test::currentRow(f.ListB), -1);
            QCOMPARE(f.state.CurrentIndex, 0);
        }
    }

    // The start must be a whole number of 1 or more, and the count a word the box accepts or a
    // non-negative number. With a non-zero minutes value an empty start is refused too.
    void refused_data()
    {
        QTest::addColumn<QString>("daQui");
        QTest::addColumn<QString>("quanti");
        QTest::addColumn<QString>("tempo");
        QTest::newRow("start 0") << QStringLiteral("0") << QStringLiteral("2") << QStringLiteral("0");
        QTest::newRow("start words") << QStringLiteral("x") << QStringLiteral("2") << QStringLiteral("0");
        QTest::newRow("start fraction")
            << QStringLiteral("1.5") << QStringLiteral("2") << QStringLiteral("0");
        QTest::newRow("count words") << QStringLiteral("1") << QStringLiteral("ten") << QStringLiteral("0");
        QTest::newRow("count negative") << QStringLiteral("1") << QStringLiteral("-1") << QStringLiteral("0");
        QTest::newRow("minutes, start empty") << QString() << QStringLiteral("2") << QStringLiteral("3");
    }
    void refused()
    {
        QFETCH(QString, daQui);
        QFETCH(QString, quanti);
        QFETCH(QString, tempo);
        Rig rig;
        Form1 &f = rig.form();
        f.DaQui->setText(daQui);
        f.Quanti->setText(quanti);
        f.Tempo->setText(tempo);
        rig.candidates().comAddG_Click();
        QCOMPARE(f.playlist.count(), 0);
        QCOMPARE(rig.prompts->shown.size(), 1);
        QCOMPARE(rig.prompts->shown.constFirst().text, QStringLiteral("Unvalid entry"));
        QCOMPARE(rig.prompts->shown.constFirst().title, QStringLiteral("Error"));
        QCOMPARE(rig.prompts->shown.constFirst().icon, Prompts::Icon::Critical);
        // The refusal comes before any duration is asked of details.
        QCOMPARE(rig.details->lookups, 0);
    }

    // Candidates are added while the running total is below the limit, and the one that reaches it
    // is included. For 3 minutes (180 s): a gives 100, b gives 200, stop. For 005 (300 s): 100,
    // 200, then c gives 300, stop. A negative limit still adds the first candidate. The box text
    // is rewritten without leading zeros.
    void byMinutes_data()
    {
        QTest::addColumn<QString>("daQui");
        QTest::addColumn<QString>("tempo");
        QTest::addColumn<QString>("tempoAfter");
        QTest::addColumn<QStringList>("added");
        QTest::newRow("3 min of 100 s") << QStringLiteral("1") << QStringLiteral("3") << QStringLiteral("3")
                                        << entries({ "a.mp3", "b.mp3" });
        QTest::newRow("from 5") << QStringLiteral("5") << QStringLiteral("3") << QStringLiteral("3")
                                << entries({ "e.mp3", "f.mp3" });
        QTest::newRow("candidates end") << QStringLiteral("4") << QStringLiteral("60") << QStringLiteral("60")
                                        << entries({ "d.mp3", "e.mp3", "f.mp3" });
        QTest::newRow("negative") << QStringLiteral("2") << QStringLiteral("-3") << QStringLiteral("-3")
                                  << entries({ "b.mp3" });
        QTest::newRow("leading zeros") << QStringLiteral("1") << QStringLiteral("005") << QStringLiteral("5")
                                       << entries({ "a.mp3", "b.mp3", "c.mp3" });
    }
    void byMinutes()
    {
        QFETCH(QString, daQui);
        QFETCH(QString, tempo);
        QFETCH(QString, tempoAfter);
        QFETCH(QStringList, added);
        Rig rig;
        Form1 &f = rig.form();
        f.DaQui->setText(daQui);
        f.Quanti->setText(QStringLiteral("all"));
        f.Tempo->setText(tempo);
        f.ComAddG->click();
        rig.settle();
        QCOMPARE(f.Tempo->text(), tempoAfter);
        QCOMPARE(itemsOf(f.ListB), added);
    }

    // Each candidate is looked up in its own folder, whatever Origine shows;
    // the lookups leave the current file's duration as it was.
    void minutesInTheCandidatesOwnFolder()
    {
        // rock/a.mp3 is registered at 10 minutes. If lookups followed Origine, a alone would fill
        // 3 minutes; adding both a and b (200 s) shows they used jazz/a.mp3 at 100 s.
        Rig rig(4);
        Form1 &f = rig.form();
        rig.details->add(rig.rock + QStringLiteral("a.mp3"), QStringLiteral("0.10.00"));
        f.Origine->setText(rig.rock);
        f.state.ListedSeconds = 77;
        f.state.FileMissing = true;
        // The playlist already holds an entry, so the new ones are appended after it.
        test::addEntries(f.playlist, QStringLiteral("02-x.mp3"));
        f.Tempo->setText(QStringLiteral("3"));
        rig.candidates().comAddG_Click();
        rig.settle();
        QCOMPARE(itemsOf(f.ListB),
            QStringList(
                { QStringLiteral("02-x.mp3"), QStringLiteral("01-a.mp3"), QStringLiteral("01-b.mp3") }));
        QCOMPARE(f.state.ListedSeconds, 77);
        QVERIFY(f.state.FileMissing);
    }

    // Enter confirms a box; any other key disables Add Group.
    void enterRules_data()
    {
        QTest::addColumn<bool>("tempoBox");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("textAfter");
        QTest::addColumn<bool>("addEnabled");
        QTest::addColumn<QString>("otherAfter");
        QTest::addColumn<bool>("refused");
        const QString other = QStringLiteral("7");
        const int enter = Qt::Key_Return;
        QTest::newRow("count digits") << false << QStringLiteral("25") << enter << QStringLiteral("25")
                                      << true << QStringLiteral("0") << false;
        QTest::newRow("count empty") << false << QString() << enter << QStringLiteral("10") << true
                                     << QStringLiteral("0") << false;
        QTest::newRow("count ALL") << false << QStringLiteral("ALL") << enter << QStringLiteral("ALL") << true
                                   << QStringLiteral("0") << false;
        QTest::newRow("count decimal")
            << false << QStringLiteral("1.5") << enter << QStringLiteral("1.5") << false << other << true;
        QTest::newRow("keypad enter") << false << QStringLiteral("3") << int(Qt::Key_Enter)
                                      << QStringLiteral("3") << true << QStringLiteral("0") << false;
        QTest::newRow("minutes digits") << true << QStringLiteral("45") << enter << QStringLiteral("45")
                                        << true << QStringLiteral("0") << false;
        QTest::newRow("minutes empty")
            << true << QString() << enter << QStringLiteral("10") << true << QStringLiteral("0") << false;
        QTest::newRow("minutes all") << true << QStringLiteral("all") << enter << QStringLiteral("all")
                                     << false << other << true;
        QTest::newRow("minutes blank")
            << true << QStringLiteral(" 5") << enter << QStringLiteral(" 5") << false << other << true;
        QTest::newRow("minutes decimal")
            << true << QStringLiteral("1.5") << enter << QStringLiteral("1.5") << false << other << true;
        QTest::newRow("arrow key") << false << QStringLiteral("25") << int(Qt::Key_Left)
                                   << QStringLiteral("25") << false << other << false;
        QTest::newRow("digit key") << true << QStringLiteral("4") << int(Qt::Key_5) << QStringLiteral("45")
                                   << false << other << false;
    }
    void enterRules()
    {
        QFETCH(bool, tempoBox);
        QFETCH(QString, text);
        QFETCH(int, key);
        QFETCH(QString, textAfter);
        QFETCH(bool, addEnabled);
        QFETCH(QString, otherAfter);
        QFETCH(bool, refused);
        Rig rig;
        Form1 &f = rig.form();
        QLineEdit *box = tempoBox ? f.Tempo : f.Quanti;
        QLineEdit *otherBox = tempoBox ? f.Quanti : f.Tempo;
        box->setText(text);
        otherBox->setText(QStringLiteral("7"));
        QVERIFY(f.ComAddG->isEnabled());
        // keyClick sends a real key event, so the digit row also shows the key's text being typed:
        // "4" becomes "45".
        QTest::keyClick(box, Qt::Key(key));
        QCOMPARE(box->text(), textAfter);
        QCOMPARE(f.ComAddG->isEnabled(), addEnabled);
        QCOMPARE(otherBox->text(), otherAfter);
        QCOMPARE(rig.prompts->shown.size(), refused ? 1 : 0);
        if (refused)
            QCOMPARE(rig.prompts->shown.constFirst().text, QStringLiteral("Unvalid entry"));
    }

    // Typing in a box disables Add Group; selecting a candidate enables it again.
    void clickEnablesAddGroupAgain()
    {
        Rig rig;
        Form1 &f = rig.form();
        QTest::keyClick(f.Quanti, Qt::Key_3);
        QVERIFY(!f.ComAddG->isEnabled());
        test::selectRow(f.ListA, 1);
        QVERIFY(f.ComAddG->isEnabled());
    }

    // The first addition to an empty playlist makes its first entry current:
    // prepared, and played at once only in play mode.
    void firstEntryPrepared_data()
    {
        QTest::addColumn<bool>("playMode");
        QTest::newRow("prepared") << false;
        QTest::newRow("played") << true;
    }
    // Start 2 with count 3 adds b, c and d. The first becomes current and is shown as "File nr.1 -
    // b.mp3". A "play MP3Play" command is sent only when PlayMode is set.
    void firstEntryPrepared()
    {
        QFETCH(bool, playMode);
        Rig rig;
        Form1 &f = rig.form();
        f.state.PlayMode = playMode;
        f.DaQui->setText(QStringLiteral("2"));
        f.Quanti->setText(QStringLiteral("3"));
        f.ComAddG->click();
        rig.settle();
        QCOMPARE(itemsOf(f.ListB), entries({ "b.mp3", "c.mp3", "d.mp3" }));
        QCOMPARE(test::currentRow(f.ListB), 0);
        QCOMPARE(f.state.CurrentIndex, 0);
        QCOMPARE(f.state.CurrentFile, QStringLiteral("b.mp3"));
        QVERIFY(f.TxtFile->text().startsWith(QStringLiteral("File nr.1 - b.mp3")));
        QCOMPARE(rig.device->commands.contains(QStringLiteral("play MP3Play")), playMode);

        // A playlist with entries keeps its current entry.
        const int sent = rig.device->commands.size();
        // Row 5 is f.mp3. Adding it to a playlist that has entries leaves the current entry and
        // sends no play.
        test::selectRow(f.ListA, 5);
        rig.candidates().ListA_DblClick();
        QCOMPARE(f.playlist.count(), 4);
        QCOMPARE(f.state.CurrentIndex, 0);
        QCOMPARE(f.state.CurrentFile, QStringLiteral("b.mp3"));
        QVERIFY(!rig.device->commands.mid(sent).contains(QStringLiteral("play MP3Play")));
    }
};

// QTEST_MAIN is used rather than the GUI-less form, because these tests create and click widgets.
QTEST_MAIN(TestCandidates)
#include "tst_candidates.moc"
