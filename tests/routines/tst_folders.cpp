/*
 * Drives the player's folder routines through a PlayerRig whose file dialog and prompts are fakes.
 * Each open queues the path the dialog will return, clicks Open and settles the rig. Picking a
 * file registers its folder under a two-digit number and scans it. The sound files from the picked
 * one onward are listed as candidates, prefixed with that number. The tests read the folder list,
 * candidates, playlist, labels, state counters, recorded dialog requests and prompts. Together
 * they cover filtering, numbering, the folder limit, single-file loads, clearing, unreadable or
 * overlong paths, cue sheets and scans cut short by other actions.
 */
#include "listentries.h"
#include "longpaths.h"
#include "playerrig.h"
#include "routines/folders.h"
#include "ui/form3.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tunvaro;
using namespace tunvaro::test;

namespace {

// These are the title and filter the open dialog must receive. The filter is a sequence of
// description|pattern pairs, with ";" separating the patterns of one entry.
const QString OpenTitle = QStringLiteral("Choose your folder and the first file you want");
// Every sound type, as All Sound Types is checked at every start.
const QString GeneralFilter = QStringLiteral(
    "Sound Files (*.mp3;*.wav;*.wma;*.asx;*.mid;*.flac;*.ogg;*.oga;*.opus;*.m4a;*.wv;*.aif;*.aiff)"
    "|*.mp3;*.wav;*.wma;*.asx;*.mid;*.flac;*.ogg;*.oga;*.opus;*.m4a;*.wv;*.aif;*.aiff|All Files (*.*)|*.*");

// A folder on disk with the given files (empty ones: the scan reads no
// content), its path ending with "/".
class Folder {
public:
    // Each Folder owns its own temporary directory, so two Folders never share a path, even with
    // the same sub. qFatal stops the whole run if a fixture file cannot be created.
    explicit Folder(const QStringList &names, const QString &sub = QStringLiteral("music"))
    {
        path = m_dir.path() + QLatin1Char('/') + sub + QLatin1Char('/');
        QDir().mkpath(path);
        for (const QString &name : names) {
            QFile f(path + name);
            if (!f.open(QIODevice::WriteOnly))
                qFatal("cannot write a fixture file");
        }
    }
    QString path;

private:
    // QTemporaryDir removes the tree when the Folder is destroyed. path is assigned in the
    // constructor body, after m_dir already exists.
    QTemporaryDir m_dir;
};

// This is true only when all four group inputs are on, while groupInputsOff needs all four off. A
// mixed state therefore fails both checks.
bool groupInputsOn(Form1 &f)
{
    return f.DaQui->isEnabled() && f.Quanti->isEnabled() && f.Tempo->isEnabled() && f.ComAddG->isEnabled();
}

bool groupInputsOff(Form1 &f)
{
    return !f.DaQui->isEnabled() && !f.Quanti->isEnabled() && !f.Tempo->isEnabled()
        && !f.ComAddG->isEnabled();
}

// The answer is queued before the click, because the click is what asks the dialog for a path.
void open(PlayerRig &rig, const QString &chosenPath)
{
    rig.dialogs->answers.append(chosenPath);
    rig.player->folders().ComOpen_Click();
    rig.settle();
}

} // namespace

class TestFolders : public QObject {
    Q_OBJECT

private slots:
    void opensAFolderFromThePickedFile()
    {
        // C.mp3 and a.wav sort before b.mp3 by character codes ('C' < 'a' < 'b') and are skipped.
        // d.txt matches no sound pattern, and .f.mp3 is not listed either. zulu.MID shows that
        // extensions match whatever their case.
        Folder folder({ QStringLiteral("b.mp3"), QStringLiteral("C.mp3"), QStringLiteral("a.wav"),
            QStringLiteral("zulu.MID"), QStringLiteral("d.txt"), QStringLiteral("e.wma"),
            QStringLiteral(".f.mp3") });
        PlayerRig rig;
        Form1 &f = rig.form();
        // The group inputs are given values first, to show that opening a folder enables them but
        // leaves their text as typed.
        f.DaQui->setText(QStringLiteral("5"));
        f.Quanti->setText(QStringLiteral("7"));
        f.Tempo->setText(QStringLiteral("x"));
        // The folder list is shown first so that its hiding on open can be checked. startFolder is
        // read now because the dialog must start from Origine's old text.
        f.mViewFold->trigger();
        QVERIFY(f.ListOrigini->isVisibleTo(&f));
        const QString startFolder = f.Origine->text();

        open(rig, folder.path + QStringLiteral("b.mp3"));

        QCOMPARE(rig.dialogs->requests.size(), 1);
        const FakeDialogs::Request &asked = rig.dialogs->requests.constFirst();
        QVERIFY(!asked.save);
        QCOMPARE(asked.title, OpenTitle);
        QCOMPARE(asked.startFolder, startFolder);
        QCOMPARE(asked.filter, GeneralFilter);
        QVERIFY(!f.ListOrigini->isVisibleTo(&f));
        QCOMPARE(f.Origine->text(), folder.path);
        QCOMPARE(itemsOf(f.ListOrigini), QStringList { QStringLiteral("01-") + folder.path });
        QCOMPARE(f.state.FolderCount, 1);
        QCOMPARE(f.state.OpenedFolder, 1);
        // "C.mp3" and "a.wav" come before "b.mp3" by character codes; the
        // list shows the rest as a file manager does.
        QCOMPARE(itemsOf(f.ListA),
            QStringList(
                { QStringLiteral("01-b.mp3"), QStringLiteral("01-e.wma"), QStringLiteral("01-zulu.MID") }));
        QCOMPARE(f.state.CandidateCount, 3);
        // After a scan the count has a space on each side and two spaces before the words, unlike
        // the "0 Candidate Files" written when the list is cleared.
        QCOMPARE(f.labelTuttiA->text(), QStringLiteral(" 3  Candidate Files"));
        QVERIFY(groupInputsOn(f));
        QVERIFY(f.ComClose->isEnabled());
        QCOMPARE(f.DaQui->text(), QStringLiteral("5"));
        QCOMPARE(f.Quanti->text(), QStringLiteral("7"));
        QCOMPARE(f.Tempo->text(), QStringLiteral("x"));
    }

    void cancelledDialogChangesNothing()
    {
        Folder folder({ QStringLiteral("a.mp3") });
        PlayerRig rig;
        Form1 &f = rig.form();
        open(rig, folder.path + QStringLiteral("a.mp3"));
        f.mViewFold->trigger();
        const QString origine = f.Origine->text();

        // An empty answer is how the fake dialog reports a cancel. The request is still recorded,
        // making two, and the folder list is hidden although nothing else changes.
        rig.dialogs->answers.append(QString());
        f.ComOpen->click();
        rig.settle();

        QCOMPARE(rig.dialogs->requests.size(), 2);
        QVERIFY(!f.ListOrigini->isVisibleTo(&f));
        QCOMPARE(f.Origine->text(), origine);
        QCOMPARE(itemsOf(f.ListA), QStringList { QStringLiteral("01-a.mp3") });
        QCOMPARE(f.folders.count(), 1);
    }

    // The Options window's settings count while "Filter Folder Files" is
    // checked, and are read when the folder is opened.
    void filters_data()
    {
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("dialogFilter");
        QTest::addColumn<QStringList>("candidates");
        const QStringList every = { QStringLiteral("01-a Live.wav"), QStringLiteral("01-b Live.mp3"),
            QStringLiteral("01-c live.mp3"), QStringLiteral("01-d.MP3"), QStringLiteral("01-e.Flac") };
        // The picked a Live.wav sorts first, so every matching file can be listed. Extensions
        // match whatever their case (d.MP3, e.Flac), but the name filter does not: Live keeps c
        // live.mp3 out. A type other than all narrows the dialog filter to that extension. MP3 in
        // capitals leaves the dialog filter general yet takes no candidate. A blank name filters
        // nothing, and with the switch off neither setting counts.
        QTest::newRow("all") << true << QStringLiteral("all") << QString() << GeneralFilter << every;
        QTest::newRow("mp3") << true << QStringLiteral("mp3") << QString()
                             << QStringLiteral("Sound Files (*.mp3)|*.mp3|mp3 Files (*.*)|*.*")
                             << QStringList({ QStringLiteral("01-b Live.mp3"),
                                    QStringLiteral("01-c live.mp3"), QStringLiteral("01-d.MP3") });
        QTest::newRow("flac") << true << QStringLiteral("flac") << QString()
                              << QStringLiteral("Sound Files (*.flac)|*.flac|flac Files (*.*)|*.*")
                              << QStringList { QStringLiteral("01-e.Flac") };
        QTest::newRow("MP3 takes nothing")
            << true << QStringLiteral("MP3") << QString() << GeneralFilter << QStringList();
        QTest::newRow("Live") << true << QStringLiteral("all") << QStringLiteral("Live") << GeneralFilter
                              << QStringList(
                                     { QStringLiteral("01-a Live.wav"), QStringLiteral("01-b Live.mp3") });
        QTest::newRow("blanks") << true << QStringLiteral("all") << QStringLiteral("  ") << GeneralFilter
                                << every;
        QTest::newRow("switch off") << false << QStringLiteral("wav") << QStringLiteral("Live")
                                    << GeneralFilter << every;
    }
    void filters()
    {
        QFETCH(bool, switchOn);
        QFETCH(QString, type);
        QFETCH(QString, name);
        QFETCH(QString, dialogFilter);
        QFETCH(QStringList, candidates);
        Folder folder({ QStringLiteral("a Live.wav"), QStringLiteral("b Live.mp3"),
            QStringLiteral("c live.mp3"), QStringLiteral("d.MP3"), QStringLiteral("e.Flac") });
        PlayerRig rig;
        Form1 &f = rig.form();
        // mSoloU starts checked, so a single trigger turns the filter switch off.
        if (!switchOn)
            f.mSoloU->trigger();
        QCOMPARE(f.mSoloU->isChecked(), switchOn);
        f.options().optType->setCurrentText(type);
        f.options().opzFiltro->setText(name);

        open(rig, folder.path + QStringLiteral("a Live.wav"));

        QCOMPARE(rig.dialogs->requests.constFirst().filter, dialogFilter);
        QCOMPARE(itemsOf(f.ListA), candidates);
        QCOMPARE(
            f.labelTuttiA->text(), SpacedNumber(candidates.size()) + QStringLiteral("  Candidate Files"));
        QVERIFY(groupInputsOn(f));
    }

    // Both the menu trigger and mSoloU_Click flip the check, so calling the slot after the trigger
    // turns it back on.
    void filterSwitchToggles()
    {
        PlayerRig rig;
        Form1 &f = rig.form();
        QVERIFY(f.mSoloU->isChecked());
        f.mSoloU->trigger();
        QVERIFY(!f.mSoloU->isChecked());
        rig.player->folders().mSoloU_Click();
        QVERIFY(f.mSoloU->isChecked());
    }

    // Each Folder has its own temporary directory, so the Jazz and jazz paths differ by more than
    // case. Jazz gets 01 and Rock 02. After the current folder is cleared, reopening Jazz reuses
    // 01 instead of adding a folder, and the next new folder takes 03.
    void folderNumbers()
    {
        Folder jazz({ QStringLiteral("a.mp3") }, QStringLiteral("Jazz"));
        Folder jazzLower({ QStringLiteral("b.mp3") }, QStringLiteral("jazz"));
        Folder rock({ QStringLiteral("c.mp3") }, QStringLiteral("Rock"));
        PlayerRig rig;
        Form1 &f = rig.form();
        open(rig, jazz.path + QStringLiteral("a.mp3"));
        open(rig, rock.path + QStringLiteral("c.mp3"));
        rig.player->folders().mClearThis_Click();
        open(rig, jazz.path + QStringLiteral("a.mp3"));
        QCOMPARE(f.state.OpenedFolder, 1);
        QCOMPARE(itemsOf(f.ListA), QStringList { QStringLiteral("01-a.mp3") });
        open(rig, jazzLower.path + QStringLiteral("b.mp3"));
        QCOMPARE(itemsOf(f.ListOrigini),
            QStringList({ QStringLiteral("01-") + jazz.path, QStringLiteral("02-") + rock.path,
                QStringLiteral("03-") + jazzLower.path }));
        QCOMPARE(itemsOf(f.ListA), QStringList { QStringLiteral("03-b.mp3") });
    }

    // With 98 folders registered, a new folder is refused with a critical error, though Origine
    // already shows its path. A folder that is already registered still opens.
    void the99thFolderIsRefused()
    {
        Folder known({ QStringLiteral("k.mp3") }, QStringLiteral("known"));
        Folder fresh({ QStringLiteral("n.mp3") }, QStringLiteral("fresh"));
        PlayerRig rig;
        Form1 &f = rig.form();
        open(rig, known.path + QStringLiteral("k.mp3"));
        // Folders 02 to 98 are added directly; for example, i = 2 gives "02-/nowhere/02/".
        // FolderCount is set by hand to match them.
        for (int i = 2; i <= 98; ++i)
            test::addFolders(f.folders, QStringLiteral("%1-/nowhere/%1/").arg(i, 2, 10, QLatin1Char('0')));
        f.state.FolderCount = 98;

        open(rig, fresh.path + QStringLiteral("n.mp3"));

        QCOMPARE(rig.prompts->shown.size(), 1);
        QCOMPARE(rig.prompts->shown.constFirst().text, QStringLiteral("Folder number exedes 99 ..."));
        QCOMPARE(rig.prompts->shown.constFirst().title, QStringLiteral("Error"));
        QCOMPARE(rig.prompts->shown.constFirst().icon, Prompts::Icon::Critical);
        QCOMPARE(f.folders.count(), 98);
        QCOMPARE(f.state.OpenedFolder, 1);
        QCOMPARE(itemsOf(f.ListA), QStringList { QStringLiteral("01-k.mp3") });
        QCOMPARE(f.Origine->text(), fresh.path);

        // A registered folder still opens.
        open(rig, known.path + QStringLiteral("k.mp3"));
        QCOMPARE(rig.prompts->shown.size(), 1);
        QCOMPARE(f.state.OpenedFolder, 1);

        // Clearing all folders empties the folder and candidate lists, writes the unpadded zero
        // labels and turns the group inputs off. Numbering then restarts, so fresh becomes 01.
        rig.player->folders().mClearFold_Click();
        QCOMPARE(f.folders.count(), 0);
        QCOMPARE(f.candidates.count(), 0);
        QCOMPARE(f.labelTuttiA->text(), QStringLiteral("0 Candidate Files"));
        QCOMPARE(f.inPList->text(), QStringLiteral("0 Files"));
        QVERIFY(groupInputsOff(f));
        open(rig, fresh.path + QStringLiteral("n.mp3"));
        QCOMPARE(itemsOf(f.ListOrigini), QStringList { QStringLiteral("01-") + fresh.path });
        QCOMPARE(itemsOf(f.ListA), QStringList { QStringLiteral("01-n.mp3") });
    }

    // One file of any type goes straight into the playlist; the candidates
    // are emptied as "Clear current Folder" empties them.
    void loadAFile()
    {
        Folder folder({ QStringLiteral("a.mp3"), QStringLiteral("notes.txt") });
        Folder other({ QStringLiteral("x.mp3"), QStringLiteral("y.mp3") }, QStringLiteral("other"));
        PlayerRig rig;
        Form1 &f = rig.form();
        // other is opened first so that there are candidates for the load to empty.
        open(rig, other.path + QStringLiteral("x.mp3"));
        QCOMPARE(f.state.CandidateCount, 2);

        rig.dialogs->answers.append(folder.path + QStringLiteral("notes.txt"));
        f.mLoad->trigger();

        QCOMPARE(rig.dialogs->requests.constLast().title,
            QStringLiteral("Choose a file to add to current Playlist"));
        // Any file type is taken. The file's folder is registered as 02 after other, which gives
        // the 02- prefix.
        QCOMPARE(itemsOf(f.ListB), QStringList { QStringLiteral("02-notes.txt") });
        QCOMPARE(itemsOf(f.ListOrigini),
            QStringList({ QStringLiteral("01-") + other.path, QStringLiteral("02-") + folder.path }));
        QCOMPARE(f.candidates.count(), 0);
        QCOMPARE(f.labelTuttiA->text(), QStringLiteral("0 Candidate Files"));
        QVERIFY(groupInputsOff(f));
        // With a single playlist entry, the current index is 0 and Next is off. The second load
        // turns Next on without moving the index.
        QCOMPARE(f.state.CurrentIndex, 0);
        QVERIFY(!f.ComNext->isEnabled());

        // A second file: Next now leads to it.
        rig.dialogs->answers.append(folder.path + QStringLiteral("a.mp3"));
        rig.player->folders().mLoad_Click();
        // The second file comes from the same folder, so it reuses 02.
        QCOMPARE(
            itemsOf(f.ListB), QStringList({ QStringLiteral("02-notes.txt"), QStringLiteral("02-a.mp3") }));
        QVERIFY(f.ComNext->isEnabled());
        QCOMPARE(f.state.CurrentIndex, 0);

        // Cancelled: nothing is added.
        rig.dialogs->answers.append(QString());
        rig.player->folders().mLoad_Click();
        QCOMPARE(f.playlist.count(), 2);
    }

    // Only the candidate list is emptied. The folder stays registered and the playlist keeps its
    // entry. CandidateCount (still 2), OpenedFolder and Origine keep their values.
    void clearCurrentFolder()
    {
        Folder folder({ QStringLiteral("a.mp3"), QStringLiteral("b.mp3") });
        PlayerRig rig;
        Form1 &f = rig.form();
        open(rig, folder.path + QStringLiteral("a.mp3"));
        test::addEntries(f.playlist, QStringLiteral("01-a.mp3"));
        const QString origine = f.Origine->text();

        f.mClearThis->trigger();

        QCOMPARE(f.candidates.count(), 0);
        QCOMPARE(f.labelTuttiA->text(), QStringLiteral("0 Candidate Files"));
        QVERIFY(groupInputsOff(f));
        QCOMPARE(f.folders.count(), 1);
        QCOMPARE(f.playlist.count(), 1);
        QCOMPARE(f.state.CandidateCount, 2);
        QCOMPARE(f.state.OpenedFolder, 1);
        QCOMPARE(f.Origine->text(), origine);
    }

    // The folder vanished or cannot be read between the dialog and the scan,
    // or the typed start folder does not exist: the player carries on.
    void missingFolder()
    {
        PlayerRig rig;
        Form1 &f = rig.form();
        f.Origine->setText(QStringLiteral("/no/such/folder/here"));
        open(rig, QStringLiteral("/no/such/folder/here/a.mp3"));
        // The dialog starts from Origine's text as typed, without a slash, while the registered
        // folder gets a trailing slash. The failed scan writes the padded " 0  " label of a scan,
        // not the cleared form, and leaves the group inputs and Close on.
        QCOMPARE(rig.dialogs->requests.constFirst().startFolder, QStringLiteral("/no/such/folder/here"));
        QCOMPARE(itemsOf(f.ListOrigini), QStringList { QStringLiteral("01-/no/such/folder/here/") });
        QCOMPARE(f.candidates.count(), 0);
        QCOMPARE(f.labelTuttiA->text(), QStringLiteral(" 0  Candidate Files"));
        QVERIFY(groupInputsOn(f));
        QVERIFY(f.ComClose->isEnabled());
    }

    // Ten thousand files, in the file manager's order, scanned in one go and
    // listed in one insertion.
    void manyFiles()
    {
        // Even i gives "B" and odd i gives "a", with the number padded to five digits: i = 0 is "B
        // Track 00000.mp3". That name is the lowest by character codes ('B' < 'a'), so picking it
        // keeps all 10,000 files. The list ignores case, so the 5,000 a names come first: index
        // 4999 is a Track 09999 and index 5000 is B Track 00000.
        QStringList names;
        for (int i = 0; i < 10000; ++i)
            names.append(QStringLiteral("%1 Track %2.mp3")
                             .arg(i % 2 ? QStringLiteral("a") : QStringLiteral("B"))
                             .arg(i, 5, 10, QLatin1Char('0')));
        Folder folder(names);
        PlayerRig rig;
        Form1 &f = rig.form();
        // The spy is attached before open so that the insertion made during the scan is counted.
        QSignalSpy inserted(f.ListA->model(), &QAbstractItemModel::rowsInserted);
        open(rig, folder.path + names.constFirst());
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(f.candidates.count(), 10000);
        QCOMPARE(test::shownAt(f.candidates, 0), QStringLiteral("01-a Track 00001.mp3"));
        QCOMPARE(test::shownAt(f.candidates, 4999), QStringLiteral("01-a Track 09999.mp3"));
        QCOMPARE(test::shownAt(f.candidates, 5000), QStringLiteral("01-B Track 00000.mp3"));
    }

    // Sound files whose path is longer than the system opens are left out
    // of the candidates and counted in one message once they are shown.
    void tooLongFilesAreCounted_data()
    {
        QTest::addColumn<QStringList>("names"); // besides "a.mp3", chosen
        QTest::addColumn<QString>("message"); // empty: none
        // In a folder whose path is 4,000 bytes with its "/": 96 bytes more
        // make 4,096.
        const QString fits = QString(92, u'n') + QStringLiteral(".mp3");
        // fits is 92 + 4 = 96 bytes, so the path is 4000 + 96 = 4096 bytes, the bound itself. past
        // and pastToo are one byte longer, at 4097.
        const QString past = QString(93, u'n') + QStringLiteral(".mp3");
        const QString pastToo = QString(93, u'o') + QStringLiteral(".wav");
        QTest::newRow("on the bound") << QStringList { fits } << QString();
        QTest::newRow("one past it") << QStringList { past }
                                     << "1 sound file of this folder could not be taken: a name longer than "
                                        "255 bytes or a path longer than "
                                        "4096 bytes cannot be opened here.";
        // The .txt name is just as long but is not a sound file, so only two files are counted.
        QTest::newRow("two past it") << QStringList { past, pastToo,
            QString(93, u'n') + QStringLiteral(".txt") }
                                     << "2 sound files of this folder could not be taken: a name longer than "
                                        "255 bytes or a path longer "
                                        "than 4096 bytes cannot be opened here.";
    }
    void tooLongFilesAreCounted()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, message);
        LongPathsDir dir;
        const QString folder = makeFolderOfLength(dir.path(), 4000);
        QVERIFY(!folder.isEmpty());
        QVERIFY(touchAt(folder, QStringLiteral("a.mp3")));
        for (const QString &name : std::as_const(names))
            QVERIFY(touchAt(folder, name));
        PlayerRig rig;
        Form1 &f = rig.form();
        open(rig, folder + QStringLiteral("a.mp3"));
        // a.mp3, the picked file, is always listed. The first extra name joins it only in the row
        // that expects no message.
        QStringList expected { QStringLiteral("01-a.mp3") };
        if (message.isEmpty())
            expected.append(QStringLiteral("01-") + names.constFirst());
        QCOMPARE(itemsOf(f.ListA), expected);
        QCOMPARE(f.labelTuttiA->text(), QStringLiteral(" %1  Candidate Files").arg(expected.size()));
        if (message.isEmpty()) {
            QCOMPARE(rig.prompts->shown.size(), 0);
            return;
        }
        QCOMPARE(rig.prompts->shown.size(), 1);
        QCOMPARE(rig.prompts->shown.constFirst().text, message);
        // The count message has no title and an information icon, unlike the folder limit's
        // critical Error.
        QCOMPARE(rig.prompts->shown.constFirst().title, QString());
        QCOMPARE(rig.prompts->shown.constFirst().icon, Prompts::Icon::Information);
    }

    // An album kept as one file lists as its tracks, which a group adds as
    // tracks; the sheets that left tracks out are named in one message.
    void sheetTracks_data()
    {
        QTest::addColumn<int>("faultySheets");
        QTest::addColumn<QString>("message"); // empty: none
        const QString head = QStringLiteral("Some tracks of these cue sheets were left out:\n");
        // named(from, to) writes one line per faulty sheet, with its number padded to two digits;
        // for example, named(1, 1) gives the bad01.cue line. At most ten sheets are named, so
        // eleven adds "... and 1 more" after bad10.
        const auto named = [](int from, int to) {
            QString lines;
            for (int i = from; i <= to; ++i)
                lines
                    += QStringLiteral("\nbad%1.cue: a track has no INDEX 01").arg(i, 2, 10, QLatin1Char('0'));
            return lines;
        };
        QTest::newRow("no faulty sheet") << 0 << QString();
        QTest::newRow("one") << 1 << head + named(1, 1);
        QTest::newRow("ten") << 10 << head + named(1, 10);
        QTest::newRow("eleven") << 11 << head + named(1, 10) + QStringLiteral("\n... and 1 more");
    }
    void sheetTracks()
    {
        QFETCH(int, faultySheets);
        QFETCH(QString, message);
        Folder folder({ QStringLiteral("album.flac"), QStringLiteral("b.mp3") });
        const auto write = [&](const QString &name, const QByteArray &text) {
            QFile sheet(folder.path + name);
            return sheet.open(QIODevice::WriteOnly) && sheet.write(text) == text.size();
        };
        // album.cue names album.wav, yet its tracks are listed under album.flac as 01. One and 02.
        // Two. Two starts at INDEX 01 01:00:00.
        QVERIFY(write(QStringLiteral("album.cue"),
            "FILE \"album.wav\" WAVE\n  TRACK 01 AUDIO\n    TITLE \"One\"\n    INDEX 01 00:00:00\n"
            "  TRACK 02 AUDIO\n    TITLE \"Two\"\n    INDEX 01 01:00:00\n"));
        // Each faulty sheet names a missing file; its first track is kept.
        for (int i = 1; i <= faultySheets; ++i)
            QVERIFY(write(QStringLiteral("bad%1.cue").arg(i, 2, 10, QLatin1Char('0')),
                "FILE \"gone.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                "  TRACK 02 AUDIO\n    INDEX 00 01:00:00\n"));
        PlayerRig rig;
        Form1 &f = rig.form();
        open(rig, folder.path + QStringLiteral("album.flac"));
        // The missing files' tracks come after, where their sheets sort.
        const QStringList rows { QStringLiteral("01-album.flac 01. One"),
            QStringLiteral("01-album.flac 02. Two"), QStringLiteral("01-b.mp3") };
        QCOMPARE(itemsOf(f.ListA).first(3), rows);
        // Each faulty sheet adds exactly one row because its second track has only INDEX 00, so
        // the total is 3 + faultySheets.
        QCOMPARE(itemsOf(f.ListA).size(), 3 + faultySheets);
        QCOMPARE(f.labelTuttiA->text(), QStringLiteral(" %1  Candidate Files").arg(3 + faultySheets));
        if (message.isEmpty()) {
            QCOMPARE(rig.prompts->shown.size(), 0);
        } else {
            QCOMPARE(rig.prompts->shown.size(), 1);
            QCOMPARE(rig.prompts->shown.constFirst().text, message);
            QCOMPARE(rig.prompts->shown.constFirst().icon, Prompts::Icon::Information);
        }

        // A group of all of them adds the tracks, not their files.
        f.DaQui->setText(QStringLiteral("1"));
        f.Quanti->setText(QStringLiteral("2"));
        f.Tempo->setText(QStringLiteral("0"));
        rig.player->candidates().comAddG_Click();
        rig.settle();
        QCOMPARE(itemsOf(f.ListB), rows.first(2));
        QVERIFY(f.playlist.entries().at(1).isTrack());
        QCOMPARE(f.playlist.entries().at(1).track->startMs, 60'000);
    }

    // Something done while a scan lets events run ends that scan; the
    // candidates then are those of what was done last.
    void interruptedScan_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("second scan") << QStringLiteral("open");
        QTest::newRow("clear current folder") << QStringLiteral("clear");
        QTest::newRow("clear all") << QStringLiteral("clear all");
        QTest::newRow("close window") << QStringLiteral("close");
    }
    void interruptedScan()
    {
        QFETCH(QString, action);
        Folder first({ QStringLiteral("1.mp3"), QStringLiteral("2.mp3") }, QStringLiteral("first"));
        Folder second({ QStringLiteral("3.mp3") }, QStringLiteral("second"));
        PlayerRig rig;
        Form1 &f = rig.form();
        Folders &folders = rig.player->folders();
        // Runs when the first scan lets events run.
        QTimer::singleShot(0, &f, [&] {
            if (action == QLatin1String("open"))
                open(rig, second.path + QStringLiteral("3.mp3"));
            else if (action == QLatin1String("clear"))
                folders.mClearThis_Click();
            else if (action == QLatin1String("clear all"))
                folders.mClearFold_Click();
            else
                f.close();
        });
        open(rig, first.path + QStringLiteral("1.mp3"));

        // The second open replaced the first scan, so only folder 02's file is listed and both
        // counts reflect it. After a close only the emptied candidates are checked, not the label.
        if (action == QLatin1String("open")) {
            QCOMPARE(itemsOf(f.ListA), QStringList { QStringLiteral("02-3.mp3") });
            QCOMPARE(f.labelTuttiA->text(), QStringLiteral(" 1  Candidate Files"));
            QCOMPARE(f.state.CandidateCount, 1);
        } else {
            QCOMPARE(f.candidates.count(), 0);
            if (action != QLatin1String("close"))
                QCOMPARE(f.labelTuttiA->text(), QStringLiteral("0 Candidate Files"));
        }
    }
};

QTEST_MAIN(TestFolders)
#include "tst_folders.moc"
