// Files, folders and playlists handed to the window from outside (the
// command line, "Open With", drops) run the window's own commands.
#include "desktop/mediaplayer.h"
#include "desktop/openrequests.h"
#include "desktop/windowdrops.h"
#include "desktoprig.h"
#include "listentries.h"
#include "routines/offthread.h"
#include "ui/form1.h"

#include <QDialog>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

using namespace tunvaro;
using namespace tunvaro::test;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write a fixture file");
}

// Drags urls onto target and lets go; true when the target took the drag.
bool dropOn(QWidget *target, const QList<QUrl> &urls)
{
    QMimeData data;
    data.setUrls(urls);
    const QPoint at(5, 5);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

QList<QUrl> urlsOf(const QStringList &paths)
{
    QList<QUrl> urls;
    for (const QString &p : paths)
        urls.append(QUrl::fromLocalFile(p));
    return urls;
}

// The player's own check, except that a call whose first path is held
// waits until release(), the window's closing or 10 s (so a fault cannot
// hang the test). Notes how many checks ended and whether any ran on the
// window's thread.
class HeldCheck {
public:
    explicit HeldCheck(const QString &held)
        : m_state(std::make_shared<State>())
    {
        m_state->held = held;
    }
    OpenRequests::Check check() const
    {
        return [state = m_state](const QStringList &paths, const QString &workingDir, SoundTypes types,
                   const CancelToken &token) {
            if (QThread::currentThread() == QCoreApplication::instance()->thread())
                state->onWindowThread = true;
            if (!paths.isEmpty() && paths.constFirst() == state->held) {
                state->holding = true;
                QDeadlineTimer watchdog(10000);
                while (!token.cancelled() && !watchdog.hasExpired() && !state->gate.tryAcquire(1, 5)) { }
            }
            QList<CheckedPath> checked
                = CheckArrivals(paths, workingDir, types, OpenRequests::MaxFoldersPerCall, token);
            ++state->finished;
            return checked;
        };
    }
    void release() { m_state->gate.release(); }
    bool holding() const { return m_state->holding; }
    int finished() const { return m_state->finished; }
    bool ranOnWindowThread() const { return m_state->onWindowThread; }

private:
    struct State {
        QString held;
        QSemaphore gate;
        std::atomic<bool> holding { false };
        std::atomic<bool> onWindowThread { false };
        std::atomic<int> finished { 0 };
    };
    std::shared_ptr<State> m_state;
};

// Ticks every 2 ms on the window's thread and keeps the longest time
// between two ticks.
class Ticker {
public:
    Ticker()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.elapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
        m_clock.start();
        m_timer.start(2);
    }
    // Up to now: a stall not yet ended by a tick counts too.
    qint64 longestGapMs() const { return std::max(m_longest, m_clock.elapsed() - m_last); }

private:
    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

} // namespace

class TestOpenRequests : public QObject {
    Q_OBJECT

private slots:
    // Each file as "Load a File to Playlist" adds it, in the given order.
    void soundFilesJoinThePlaylist()
    {
        DesktopRig rig;
        Form1 &f = rig.form();
        const QStringList refused = rig.openAndWait({ rig.files[2], QStringLiteral("music/a.mp3") });
        QCOMPARE(refused, QStringList());
        QCOMPARE(itemsOf(f.ListOrigini), QStringList { QStringLiteral("01-") + rig.folder });
        QCOMPARE(itemsOf(f.ListB), (QStringList { QStringLiteral("01-c.mp3"), QStringLiteral("01-a.mp3") }));
        QCOMPARE(f.candidates.count(), 0);
        // The first entry is prepared, not played.
        QCOMPARE(f.state.CurrentIndex, 0);
        QVERIFY(f.ComPlayPause->isEnabled());
        QVERIFY(!rig.device->commands.contains(QStringLiteral("play MP3Play")));
        // No dialog was shown, and none is answered in advance any more.
        QCOMPARE(rig.dialogs->requests.size(), 0);
        f.mLoad->trigger();
        QCOMPARE(rig.dialogs->requests.size(), 1);
    }

    // A folder opens as the Open button opens it from its first sound file.
    void folderOpensFromItsFirstFile()
    {
        DesktopRig rig;
        Form1 &f = rig.form();
        DesktopRig::touch(rig.folder + QStringLiteral("notes.txt"));
        DesktopRig::touch(rig.folder + QStringLiteral(".hidden.mp3"));
        QCOMPARE(rig.openAndWait({ QStringLiteral("music") }), QStringList());
        QCOMPARE(itemsOf(f.ListA),
            (QStringList {
                QStringLiteral("01-a.mp3"), QStringLiteral("01-b.mp3"), QStringLiteral("01-c.mp3") }));
        QCOMPARE(f.Origine->text(), rig.folder);
        QCOMPARE(f.labelTuttiA->text(), QStringLiteral(" 3  Candidate Files"));
        QCOMPARE(f.playlist.count(), 0);
    }

    void playlistFileOpensAsAPlaylist()
    {
        DesktopRig rig;
        Form1 &f = rig.form();
        const QString plt = rig.tmp.filePath(QStringLiteral("mine.plt"));
        writeFile(plt,
            "@ 07-b.mp3\r\n# 07-" + rig.folder.toUtf8() + "\r\n$ 07-a.mp3\r\n$ 07-b.mp3\r\n$ 07-c.mp3\r\n");
        QCOMPARE(rig.openAndWait({ plt }), QStringList());
        QCOMPARE(itemsOf(f.ListB),
            (QStringList {
                QStringLiteral("01-a.mp3"), QStringLiteral("01-b.mp3"), QStringLiteral("01-c.mp3") }));
        QCOMPARE(f.state.PlaylistPath, plt);
        // Restarted at the song last played.
        QCOMPARE(f.state.CurrentIndex, 1);
        QVERIFY(f.ListB->isEnabled());
    }

    // A cue sheet handed over (the command line, Open With) or dropped opens
    // as the playlist of its tracks, and is never the file Save writes to.
    void cueSheetOpensAsItsTracks_data()
    {
        QTest::addColumn<bool>("dropped");
        QTest::newRow("handed over") << false;
        QTest::newRow("dropped") << true;
    }
    void cueSheetOpensAsItsTracks()
    {
        QFETCH(bool, dropped);
        DesktopRig rig;
        const QString sheet = rig.folder + QStringLiteral("Album.cue");
        const QByteArray text
            = "FILE \"b.mp3\" WAVE\n  TRACK 01 AUDIO\n    TITLE \"One\"\n    INDEX 01 00:00:00\n"
              "  TRACK 02 AUDIO\n    TITLE \"Two\"\n    INDEX 01 01:00:00\n";
        writeFile(sheet, text);
        if (dropped) {
            QVERIFY(dropOn(rig.form().ListB->viewport(), urlsOf({ sheet })));
            QTRY_VERIFY(rig.desktop().requests().idle());
        } else {
            QCOMPARE(rig.openAndWait({ sheet }), QStringList());
        }
        QTRY_COMPARE(itemsOf(rig.form().ListB),
            (QStringList { QStringLiteral("01-b.mp3 01. One"), QStringLiteral("01-b.mp3 02. Two") }));
        QCOMPARE(rig.form().state.PlaylistPath, QString());
        QVERIFY(rig.prompts->shown.isEmpty());
    }

    // Tools -> All Sound Types decides, as each call comes, whether files of
    // the newer types are sound files: for a folder's candidates, a file
    // handed over and the open dialog's filter.
    void newTypesFollowTheMenu()
    {
        DesktopRig rig;
        Form1 &f = rig.form();
        DesktopRig::touch(rig.folder + QStringLiteral("0.flac"));
        QVERIFY(f.mAllTypes->isCheckable());
        QVERIFY(f.mAllTypes->isChecked());
        QCOMPARE(rig.openAndWait({ QStringLiteral("music") }), QStringList());
        QCOMPARE(itemsOf(f.ListA),
            (QStringList { QStringLiteral("01-0.flac"), QStringLiteral("01-a.mp3"),
                QStringLiteral("01-b.mp3"), QStringLiteral("01-c.mp3") }));

        f.mAllTypes->trigger();
        QVERIFY(!f.mAllTypes->isChecked());
        const QString flac = rig.folder + QStringLiteral("0.flac");
        QCOMPARE(rig.openAndWait({ QStringLiteral("music/0.flac") }),
            QStringList { QStringLiteral("Tunvaro cannot open \"%1\": flac files are taken while All Sound "
                                         "Types in the Tools menu is checked")
                              .arg(flac) });
        QCOMPARE(f.playlist.count(), 0);
        // The window says so too: a hand-over from a file manager has no
        // terminal.
        QTRY_COMPARE(rig.prompts->shown.size(), 1);
        QCOMPARE(rig.prompts->shown.constFirst().text,
            QStringLiteral(
                "Tunvaro cannot open \"%1\": flac files are taken while All Sound Types in the Tools "
                "menu is checked")
                .arg(flac));
        QCOMPARE(rig.openAndWait({ QStringLiteral("music") }), QStringList());
        QCOMPARE(itemsOf(f.ListA),
            (QStringList {
                QStringLiteral("01-a.mp3"), QStringLiteral("01-b.mp3"), QStringLiteral("01-c.mp3") }));
        f.mLoad->trigger();
        QCOMPARE(rig.dialogs->requests.constLast().filter,
            QStringLiteral("Sound Files (*.mp3;*.wav;*.wma;*.asx;*.mid)|*.mp3;*.wav;*.wma;*.asx;*.mid|"
                           "All Files (*.*)|*.*"));

        f.mAllTypes->trigger();
        QCOMPARE(rig.openAndWait({ QStringLiteral("music/0.flac") }), QStringList());
        QCOMPARE(itemsOf(f.ListB), QStringList { QStringLiteral("01-0.flac") });
        f.mLoad->trigger();
        QVERIFY(rig.dialogs->requests.constLast().filter.startsWith(
            QLatin1String("Sound Files (*.mp3;*.wav;*.wma;*.asx;*.mid;*.flac;")));
    }

    void refusedPathsChangeNothing_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << "music/none.mp3"
                                 << "no such file or folder";
        QTest::newRow("not a sound file") << "music/notes.txt"
                                          << "not a sound file";
        QTest::newRow("folder without sound files") << "quiet"
                                                    << "the folder holds no sound file";
        QTest::newRow("name that did not decode")
            << QStringLiteral("music/\uFFFD.mp3") << "no such file or folder";
    }
    void refusedPathsChangeNothing()
    {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        DesktopRig rig;
        Form1 &f = rig.form();
        DesktopRig::touch(rig.folder + QStringLiteral("notes.txt"));
        QDir(rig.tmp.path()).mkpath(QStringLiteral("quiet"));
        const QStringList refused = rig.openAndWait({ path });
        QCOMPARE(refused.size(), 1);
        QVERIFY2(refused[0].endsWith(reason) || refused[0].contains(reason), qPrintable(refused[0]));
        QCOMPARE(f.playlist.count(), 0);
        QCOMPARE(f.candidates.count(), 0);
        QCOMPARE(f.folders.count(), 0);
        QCOMPARE(rig.dialogs->requests.size(), 0);
        QCOMPARE(rig.device->commands, QStringList());
        QTRY_COMPARE(rig.prompts->shown.size(), 1);
        QCOMPARE(rig.prompts->shown.constFirst().text, refused[0]);
    }

    // The refusals of one hand-over are one box, however many; past the
    // twentieth, one line counts the rest.
    void refusalsShownInOneBox_data()
    {
        QTest::addColumn<int>("missing");
        QTest::addColumn<int>("lines");
        QTest::newRow("20") << 20 << 20;
        QTest::newRow("21") << 21 << 21;
        QTest::newRow("25") << 25 << 21;
    }
    void refusalsShownInOneBox()
    {
        QFETCH(int, missing);
        QFETCH(int, lines);
        DesktopRig rig;
        QStringList paths;
        for (int i = 0; i < missing; ++i)
            paths.append(QStringLiteral("music/none%1.mp3").arg(i));
        const QStringList refused = rig.openAndWait(paths);
        QCOMPARE(refused.size(), missing);
        QTRY_COMPARE(rig.prompts->shown.size(), 1);
        const QStringList shown = rig.prompts->shown.constFirst().text.split(QLatin1Char('\n'));
        QCOMPARE(shown.size(), lines);
        QCOMPARE(shown.constFirst(), refused.constFirst());
        if (missing > 20)
            QCOMPARE(shown.constLast(), QStringLiteral("... and %1 more").arg(missing - 20));
        else
            QCOMPARE(shown.constLast(), refused.constLast());
        QTest::qWait(50);
        QCOMPARE(rig.prompts->shown.size(), 1);
    }

    // The accepted ones of a mixed list still go in.
    void mixedListTakesTheGoodOnes()
    {
        DesktopRig rig;
        const QStringList refused
            = rig.openAndWait({ QStringLiteral("nothing.mp3"), rig.files[1], QStringLiteral("x.doc") });
        QCOMPARE(refused.size(), 2);
        QCOMPARE(itemsOf(rig.form().ListB), QStringList { QStringLiteral("01-b.mp3") });
    }

    // A request that arrives while the window is in the middle of something
    // waits for it to finish.
    void waitsWhileTheWindowIsBusy()
    {
        DesktopRig rig;
        Form1 &f = rig.form();
        {
            const Scheduler::Hold hold(rig.player->transport().scheduler());
            const auto outcome = rig.openFrom(QString(), { rig.files[0] });
            // Answered once queued; then the request's own turn comes and
            // passes.
            QVERIFY(QTest::qWaitFor([&outcome] { return outcome->has_value(); }, 10000));
            QCoreApplication::processEvents();
            QCOMPARE(f.playlist.count(), 0);
            QVERIFY(!rig.desktop().requests().idle());
        }
        QTRY_COMPARE(f.playlist.count(), 1);
    }

    // A request that arrives while a modal box is open (a message box a
    // handler shows lets events run) waits until the box has gone.
    void waitsWhileAModalBoxIsOpen()
    {
        DesktopRig rig;
        Form1 &f = rig.form();
        QDialog box;
        box.setModal(true);
        box.show();
        QCOMPARE(QApplication::activeModalWidget(), &box);
        const auto outcome = rig.openFrom(QString(), { rig.files[0] });
        QVERIFY(QTest::qWaitFor([&outcome] { return outcome->has_value(); }, 10000));
        QCoreApplication::processEvents();
        QCOMPARE(f.playlist.count(), 0);
        QVERIFY(!rig.desktop().requests().idle());
        box.hide();
        QTRY_COMPARE(f.playlist.count(), 1);
    }

    // A request that arrives while the user's folder scan runs waits for the
    // scan, which therefore ends with its candidates.
    void waitsForAFolderScan()
    {
        DesktopRig rig;
        Form1 &f = rig.form();
        // The request's file is added after the scan's candidates are shown
        // (adding a file then clears them).
        int entriesWhenListed = -1;
        connect(f.ListA->model(), &QAbstractItemModel::rowsInserted, this,
            [&] { entriesWhenListed = f.playlist.count(); });
        rig.dialogs->answers.append(rig.files[0]);
        // Queued now, due while the scan below runs.
        rig.openFrom(QString(), { rig.files[2] });
        rig.player->folders().ComOpen_Click();
        QCOMPARE(f.playlist.count(), 0);
        QTRY_COMPARE(f.playlist.count(), 1);
        QCOMPARE(entriesWhenListed, 0);
        QCOMPARE(test::shownAt(f.playlist, 0), QStringLiteral("01-c.mp3"));
    }

    void dropsOnThePlaylistPanel_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("playlist") << "ListB";
        QTest::newRow("its frame") << "Frame2";
    }
    void dropsOnThePlaylistPanel()
    {
        QFETCH(QString, target);
        DesktopRig rig;
        Form1 &f = rig.form();
        DesktopRig::touch(rig.folder + QStringLiteral("notes.txt"));
        QWidget *w = target == QLatin1String("ListB") ? f.ListB->viewport() : f.Frame2;
        QVERIFY(dropOn(w, urlsOf({ rig.files[1], rig.folder + QStringLiteral("notes.txt"), rig.files[0] })));
        QTRY_VERIFY(rig.desktop().requests().idle());
        QCOMPARE(itemsOf(f.ListB), (QStringList { QStringLiteral("01-b.mp3"), QStringLiteral("01-a.mp3") }));
    }

    void droppedPlaylistIsOpened()
    {
        DesktopRig rig;
        const QString plt = rig.tmp.filePath(QStringLiteral("d.plt"));
        writeFile(plt, "@ 01-c.mp3\r\n# 01-" + rig.folder.toUtf8() + "\r\n$ 01-c.mp3\r\n");
        QVERIFY(dropOn(rig.form().ListB->viewport(), urlsOf({ plt })));
        QTRY_COMPARE(itemsOf(rig.form().ListB), QStringList { QStringLiteral("01-c.mp3") });
    }

    // The folder panel first hides the used folders, as any drop on it does,
    // then opens the folder.
    void folderDroppedOnTheFolderPanel_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("panel") << "Frame3";
        QTest::newRow("candidates") << "ListA";
        QTest::newRow("folder box") << "Origine";
    }
    void folderDroppedOnTheFolderPanel()
    {
        QFETCH(QString, target);
        DesktopRig rig;
        Form1 &f = rig.form();
        f.show();
        f.mViewFold->trigger();
        QVERIFY(f.ListOrigini->isVisible());
        QWidget *w = target == QLatin1String("Frame3") ? f.Frame3
            : target == QLatin1String("ListA")         ? f.ListA->viewport()
                                                       : static_cast<QWidget *>(f.Origine);
        const QString before = f.Origine->text();
        QVERIFY(dropOn(w, urlsOf({ rig.tmp.filePath(QStringLiteral("music")) })));
        QVERIFY(!f.ListOrigini->isVisible());
        QCOMPARE(f.mViewFold->text(), QStringLiteral("View used folders"));
        QTRY_COMPARE(f.candidates.count(), 3);
        QCOMPARE(f.Origine->text(), rig.folder); // set by the Open command, no text dropped into it
        QVERIFY(before != f.Origine->text());
    }

    // Only local files and folders are taken; a web address is not.
    void webAddressesAreNotTaken()
    {
        DesktopRig rig;
        QVERIFY(!dropOn(rig.form().ListB->viewport(), { QUrl(QStringLiteral("https://example.org/a.mp3")) }));
        QVERIFY(!WindowDrops::carriesLocalFiles(nullptr));
        rig.settle();
        QVERIFY(rig.desktop().requests().idle());
        QCOMPARE(rig.form().playlist.count(), 0);
    }

    // One call is bounded: a folder named many times is listed once, no
    // more than so many folders are listed, no more than so many paths are
    // looked at; what is past a bound is named in the reply.
    void oneCallIsBounded()
    {
        DesktopRig rig;
        Form1 &f = rig.form();
        QElapsedTimer timer;
        timer.start();
        const QStringList refused = rig.openAndWait(QStringList(5000, QStringLiteral("music")));
        QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(refused, QStringList());
        QCOMPARE(f.candidates.count(), 3);

        QStringList folders;
        for (int i = 0; i < OpenRequests::MaxFoldersPerCall + 1; ++i) {
            const QString name = QStringLiteral("f%1").arg(i);
            QDir(rig.tmp.path()).mkpath(name);
            folders.append(name);
        }
        const QStringList tooMany = rig.refusalsOf(folders);
        // Each folder is empty: refused as such, and the last one for the bound.
        QCOMPARE(tooMany.size(), folders.size());
        QVERIFY2(tooMany.constLast().endsWith(QStringLiteral(": at most 32 folders are opened at a time")),
            qPrintable(tooMany.constLast()));

        QStringList missing(OpenRequests::MaxPathsPerCall + 2, QStringLiteral("nothing.mp3"));
        const QStringList past = rig.refusalsOf(missing);
        QCOMPARE(past.size(), OpenRequests::MaxPathsPerCall + 1);
        QCOMPARE(past.constLast(),
            QStringLiteral(
                "Tunvaro takes at most 10000 files and folders at a time: 2 more were not opened"));
    }

    // Ten thousand paths are looked at on a worker: the window's event loop
    // turns meanwhile, and the answer names every refusal in order, then
    // what was past the bound.
    void bigHandOverKeepsTheWindowTurning()
    {
        DesktopRig rig;
        const HeldCheck watched { QString() };
        rig.desktop().requests().checkWith(watched.check());
        QStringList paths;
        QStringList expected;
        for (int i = 0; i < OpenRequests::MaxPathsPerCall; ++i) {
            paths.append(QStringLiteral("gone/%1.mp3").arg(i));
            expected.append(QStringLiteral("Tunvaro cannot open \"%1/gone/%2.mp3\": no such file or folder")
                                .arg(rig.tmp.path())
                                .arg(i));
        }
        paths.append(QStringLiteral("music"));
        expected.append(
            QStringLiteral("Tunvaro takes at most 10000 files and folders at a time: 1 more was not opened"));
        Ticker ticker;
        QElapsedTimer took;
        took.start();
        const auto outcome = rig.openFrom(rig.tmp.path(), paths);
        QVERIFY(QTest::qWaitFor([&outcome] { return outcome->has_value(); }, 10000));
        const qint64 answeredMs = took.elapsed();
        QVERIFY(!watched.ranOnWindowThread());
        QCOMPARE(watched.finished(), 1);
        QVERIFY(!(*outcome)->dropped);
        QCOMPARE((*outcome)->refused, expected);
        // A check on the window's thread would hold it for the whole wait.
        QVERIFY2(ticker.longestGapMs() < 100 && (answeredMs < 50 || ticker.longestGapMs() < answeredMs / 2),
            qPrintable(QStringLiteral("longest gap %1 ms, answered after %2 ms")
                           .arg(ticker.longestGapMs())
                           .arg(answeredMs)));
        QCOMPARE(rig.form().playlist.count(), 0);
        QVERIFY(rig.desktop().requests().idle());
    }

    // Calls are queued in the order they came, whichever check ends first;
    // a call is answered only once its requests are queued.
    void callsKeepTheirOrder_data()
    {
        QTest::addColumn<int>("held");
        QTest::addColumn<QStringList>("whileHeld");
        QTest::newRow("first call slower") << 0 << QStringList();
        QTest::newRow("second call slower") << 1 << QStringList { QStringLiteral("01-c.mp3") };
    }
    void callsKeepTheirOrder()
    {
        QFETCH(int, held);
        QFETCH(QStringList, whileHeld);
        DesktopRig rig;
        Form1 &f = rig.form();
        const QStringList calls[]
            = { { rig.files[2] }, { rig.tmp.filePath(QStringLiteral("music")), rig.files[0] } };
        HeldCheck slow(calls[held].constFirst());
        rig.desktop().requests().checkWith(slow.check());
        const auto first = rig.openFrom(QString(), calls[0]);
        const auto second = rig.openFrom(QString(), calls[1]);
        QVERIFY(QTest::qWaitFor([&slow] { return slow.holding() && slow.finished() == 1; }, 10000));
        // The check that ended has come back to the window (only the held
        // one is still out), and whatever its result started has run.
        QVERIFY(QTest::qWaitFor([] { return pendingWork() == 1; }, 10000));
        QCoreApplication::processEvents();
        QCOMPARE(itemsOf(f.ListB), whileHeld);
        QCOMPARE(first->has_value(), held == 1);
        QVERIFY(!second->has_value());
        QCOMPARE(f.candidates.count(), 0);
        slow.release();
        QVERIFY(
            QTest::qWaitFor([&] { return second->has_value() && rig.desktop().requests().idle(); }, 10000));
        QCOMPARE((*first)->refused, QStringList());
        QCOMPARE((*second)->refused, QStringList());
        // The folder opens, and the file after it joins the playlist after the first call's.
        QCOMPARE(itemsOf(f.ListB), (QStringList { QStringLiteral("01-c.mp3"), QStringLiteral("01-a.mp3") }));
        QCOMPARE(f.Origine->text(), rig.folder);
    }

    // Closing the window while a check runs: the check ends early, nothing
    // is applied, the call is answered as dropped, and so is any later one.
    void closingDropsTheCheck()
    {
        DesktopRig rig;
        Form1 &f = rig.form();
        HeldCheck slow(rig.files[0]);
        rig.desktop().requests().checkWith(slow.check());
        const auto outcome = rig.openFrom(QString(), { rig.files[0], rig.files[1] });
        QVERIFY(QTest::qWaitFor([&slow] { return slow.holding(); }, 10000));
        f.close();
        QVERIFY((*outcome).has_value());
        QVERIFY((*outcome)->dropped);
        QCOMPARE((*outcome)->refused, QStringList());
        // Nothing releases the check: the closing alone ends it.
        QElapsedTimer took;
        took.start();
        QVERIFY(QTest::qWaitFor([] { return pendingWork() == 0; }, 5000));
        QVERIFY2(took.elapsed() < 5000, "the check did not see the window close");
        QCOMPARE(slow.finished(), 1);
        QCoreApplication::processEvents();
        QVERIFY(rig.desktop().requests().idle());
        QCOMPARE(f.playlist.count(), 0);
        QCOMPARE(f.folders.count(), 0);
        const auto later = rig.openFrom(QString(), { rig.files[2] });
        QVERIFY(later->has_value() && (*later)->dropped);
        QCOMPARE(slow.finished(), 1);
    }

    // Paths checked already but waiting behind a check stuck on a hung
    // mount still wait: they count against the bound of waiting paths until
    // their call is queued, so a flood of calls cannot pile up behind it.
    void waitingBehindAStuckCheck_data()
    {
        QTest::addColumn<int>("behind"); // paths of calls checked after the stuck one
        QTest::addColumn<int>("looked"); // of the next call's two paths
        QTest::addColumn<QStringList>("refused"); // the next call's answer
        QTest::newRow("room for both") << 19997 << 2 << QStringList();
        QTest::newRow("room for one")
            << 19998 << 1
            << QStringList { QStringLiteral(
                   "Tunvaro takes at most 20000 files and folders at a time: 1 more was not opened") };
        QTest::newRow("full")
            << 19999 << 0
            << QStringList { QStringLiteral(
                   "Tunvaro takes at most 20000 files and folders at a time: 2 more were not opened") };
    }
    void waitingBehindAStuckCheck()
    {
        QFETCH(int, behind);
        QFETCH(int, looked);
        QFETCH(QStringList, refused);
        QCOMPARE(OpenRequests::MaxWaiting, qsizetype(20000));
        DesktopRig rig;
        Form1 &f = rig.form();
        HeldCheck stuck(rig.files[0]);
        rig.desktop().requests().checkWith(stuck.check());
        const auto first = rig.openFrom(QString(), { rig.files[0] });
        QVERIFY(QTest::qWaitFor([&stuck] { return stuck.holding(); }, 10000));
        // Checked on the other worker, then held back by the first call.
        QList<std::shared_ptr<std::optional<OpenOutcome>>> waiting;
        for (int from = 0; from < behind; from += OpenRequests::MaxPathsPerCall) {
            QStringList paths;
            for (int i = from; i < std::min(behind, from + int(OpenRequests::MaxPathsPerCall)); ++i)
                paths.append(QStringLiteral("gone/%1.mp3").arg(i));
            waiting.append(rig.openFrom(rig.tmp.path(), paths));
        }
        // Their results are back on the window's thread; only the stuck
        // check is still out.
        QVERIFY(
            QTest::qWaitFor([&] { return stuck.finished() == waiting.size() && pendingWork() == 1; }, 10000));

        const auto next = rig.openFrom(QString(), { rig.files[1], rig.files[2] });
        // Answered at once when nothing of it waits.
        QCOMPARE(next->has_value(), looked == 0);
        for (const auto &w : std::as_const(waiting))
            QVERIFY(!w->has_value());
        QCOMPARE(f.playlist.count(), 0);

        stuck.release();
        QVERIFY(QTest::qWaitFor([&] { return next->has_value() && rig.desktop().requests().idle(); }, 10000));
        QCOMPARE((*first)->refused, QStringList());
        qsizetype refusedBehind = 0;
        for (const auto &w : std::as_const(waiting))
            refusedBehind += (*w)->refused.size();
        QCOMPARE(refusedBehind, qsizetype(behind));
        QCOMPARE((*next)->refused, refused);
        QStringList entries { QStringLiteral("01-a.mp3"), QStringLiteral("01-b.mp3"),
            QStringLiteral("01-c.mp3") };
        QCOMPARE(itemsOf(f.ListB), entries.first(1 + looked));
        // Nothing waits any more: a call is looked at whole again.
        QCOMPARE(rig.refusalsOf({ QStringLiteral("gone.mp3") }),
            QStringList { QStringLiteral("Tunvaro cannot open \"%1/gone.mp3\": no such file or folder")
                              .arg(rig.tmp.path()) });
    }

    // A path too long to be a file here is left out before the disk is
    // looked at, and counted in one line rather than shown back.
    void tooLongPathsAreCounted()
    {
        DesktopRig rig;
        const QString longName = QString(256, u'n') + QStringLiteral(".mp3");
        const QStringList refused = rig.openAndWait({ longName, rig.files[0],
            QStringLiteral("/") + QString(4096, u'p'), QStringLiteral("gone.mp3") });
        QCOMPARE(refused,
            (QStringList { QStringLiteral("Tunvaro cannot open \"%1/gone.mp3\": no such file or folder")
                               .arg(rig.tmp.path()),
                QStringLiteral("Tunvaro left out 2 paths: a name longer than 255 bytes or a path longer than "
                               "4096 bytes cannot be a file here") }));
        QCOMPARE(itemsOf(rig.form().ListB), QStringList { QStringLiteral("01-a.mp3") });
    }

    // A file: address from a drop or a media client is taken only for a
    // file of this computer: no host, or "localhost" in any letter case.
    void addressesFromOutside_data()
    {
        QTest::addColumn<QString>("via");
        QTest::addColumn<QString>("prefix"); // put before the file's path
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("refusal"); // printed on standard error; empty: nothing printed
        for (const char *via : { "drop", "OpenUri" }) {
            const auto row
                = [via](const char *name) -> QTestData & { return QTest::addRow("%s, %s", via, name); };
            row("no host") << via << "file://" << true << QString();
            row("localhost") << via << "file://localhost" << true << QString();
            row("LOCALHOST") << via << "file://LOCALHOST" << true << QString();
            row("another host")
                << via << "file://otherhost" << false
                << "Tunvaro cannot open \"file://otherhost%1\": the file is on another computer";
            // An address, not the name "localhost".
            row("127.0.0.1") << via << "file://127.0.0.1" << false
                             << "Tunvaro cannot open \"file://127.0.0.1%1\": the file is on another computer";
            row("smb") << via << "smb://server" << false << QString();
        }
    }
    void addressesFromOutside()
    {
        QFETCH(QString, via);
        QFETCH(QString, prefix);
        QFETCH(bool, taken);
        QFETCH(QString, refusal);
        DesktopRig rig;
        const QUrl url(prefix + rig.files[0]);
        if (!refusal.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, qPrintable(refusal.arg(rig.files[0])));
        if (via == QLatin1String("drop")) {
            // A drop with no file: address at all is not taken, as before.
            QCOMPARE(dropOn(rig.form().ListB->viewport(), { url }), url.scheme() == QLatin1String("file"));
        } else {
            rig.desktop().mediaPlayer().OpenUri(url.toString());
        }
        rig.settle();
        QTRY_VERIFY(rig.desktop().requests().idle());
        QCOMPARE(
            itemsOf(rig.form().ListB), taken ? QStringList { QStringLiteral("01-a.mp3") } : QStringList());
        QCOMPARE(rig.form().folders.count(), taken ? 1 : 0);
    }

    // Sound files handed over together are added in one go: one insertion
    // into the playlist, one total.
    void soundFilesAddedTogether()
    {
        DesktopRig rig;
        Form1 &f = rig.form();
        QSignalSpy inserted(f.ListB->model(), &QAbstractItemModel::rowsInserted);
        QCOMPARE(rig.openAndWait({ rig.files[2], rig.files[0], rig.files[1], rig.files[0] }), QStringList());
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(itemsOf(f.ListB),
            (QStringList { QStringLiteral("01-c.mp3"), QStringLiteral("01-a.mp3"), QStringLiteral("01-b.mp3"),
                QStringLiteral("01-a.mp3") }));
        rig.settle();
        QCOMPARE(f.DuPlist->text(), QStringLiteral("Tot.Time=  13' 20\""));
    }
};

QTEST_MAIN(TestOpenRequests)
#include "tst_openrequests.moc"
