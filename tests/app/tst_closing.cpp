// Closing ends the program within 2 s of the window's close, even when a
// worker is stuck in a call that does not return (a stat on a hung mount),
// and what closing writes is written. The program's end is run in a child
// process: this test program started again with "--child", which builds the
// player with fakes and ends as main does (leaveWhenWorkEnds).
#include "../desktop/privatebus.h"
#include "app/endsignals.h"
#include "app/player.h"
#include "core/resumepoints.h"
#include "desktop/mediaplayer.h"
#include "namedpipe.h"
#include "playerrig.h"
#include "routines/offthread.h"
#include "ui/form1.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QListView>
#include <QPointer>
#include <QProcess>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <cstdio>
#include <memory>

#include <csignal>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

using namespace tunvaro;
using namespace tunvaro::test;

namespace {

// What the child ends with when it ends as main does.
constexpr int ChildExitCode = 3;

void say(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

bool touch(const QString &path, const QByteArray &bytes = {})
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The child: a player with three files in its playlist, named so that the
// save on exit writes it to <dir>/saved.plt. Scenarios:
//   stuck: a hand-over whose check opens the named pipe <dir>/hung for
//          reading and waits there for a writer, as a stat waits on a hung
//          mount, whatever the closing says;
//   bus:   the same check, for the hand-over of a second start that comes
//          over the session bus once the player is published ("published");
//   slow:  no check; the save on exit also starts work on a worker that
//          runs until the event loop has ended, then writes <dir>/slow-done.
//   shown: no check; the window is on screen, closes inside its event
//          loop, and the loop ends as main's does (quitWhenClosed). The
//          playlist was saved as <dir>/lists/saved.m3u8, whose folder is
//          gone since, and has a new entry; the first song plays, 20 s in.
//          The save on exit looks the new entry up, held until the event
//          loop has gone on after the last window closed, and then fails.
//          Says "prompts N" with the number of message boxes shown.
// Says "closing" just before it closes the window, and "returned" when
// leaveWhenWorkEnds returns (all work ended).
int runChild(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString scenario = QString::fromLocal8Bit(argv[2]);
    const QString dir = QString::fromLocal8Bit(argv[3]);
    const QString fifo = dir + QStringLiteral("/hung");

    const bool shown = scenario == QLatin1String("shown");
    PlayerRig rig(nullptr, nullptr, shown ? dir + QStringLiteral("/resume.json") : QString());
    Form1 &f = rig.form();
    QStringList files;
    for (const char *name : { "a.mp3", "b.mp3", "c.mp3" }) {
        const QString path = dir + QLatin1Char('/') + QLatin1String(name);
        if (!touch(path))
            return 10;
        rig.details->add(path, QStringLiteral("0.03.20"));
        files.append(path);
    }
    rig.player->folders().addFiles(files);
    if (!QTest::qWaitFor([] { return pendingWork() == 0; }, 10000))
        return 11;
    if (!shown)
        f.state.PlaylistPath = dir + QStringLiteral("/saved.plt");

    const auto holding = std::make_shared<std::atomic<bool>>(false);
    rig.player->desktop().requests().checkWith(
        [fifo, holding](
            const QStringList &paths, const QString &workingDir, SoundTypes types, const CancelToken &token) {
            if (paths.contains(fifo)) {
                *holding = true;
                const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_CLOEXEC);
                if (fd >= 0)
                    ::close(fd);
            }
            return CheckArrivals(paths, workingDir, types, OpenRequests::MaxFoldersPerCall, token);
        });
    QObject context;
    // Opened once the event loop has ended: work still running then.
    const auto loopEnded = std::make_shared<QSemaphore>();
    if (scenario == QLatin1String("slow")) {
        QObject::connect(&f, &Form1::saveOnExit, &context, [&context, dir, loopEnded] {
            runOffThread(
                &context, CancelToken(),
                [dir, loopEnded](const CancelToken &) {
                    // At most 10 s, so that a fault cannot hang the child.
                    loopEnded->tryAcquire(1, 10000);
                    return touch(dir + QStringLiteral("/slow-done"), "done");
                },
                [](bool) {});
        });
    } else if (scenario == QLatin1String("bus")) {
        if (rig.player->desktop().publish(QDBusConnection::sessionBus()) != DesktopSession::Published::Yes)
            return 12;
        say("published");
    } else if (shown) {
        const QString lists = dir + QStringLiteral("/lists");
        const QString added = dir + QStringLiteral("/d.mp3");
        if (!QDir().mkdir(lists) || !touch(added))
            return 14;
        rig.player->playlistFile().savePlaylistAs(lists + QStringLiteral("/saved.m3u8"));
        if (!QTest::qWaitFor([] { return pendingWork() == 0; }, 10000) || !QDir(lists).removeRecursively())
            return 15;
        rig.player->folders().addFiles({ added });
        rig.player->transport().ComPlayPause_Click();
        if (!QTest::qWaitFor([] { return pendingWork() == 0; }, 10000))
            return 16;
        rig.device->position = 20000;
        rig.details->hold();
        QObject::connect(&app, &QGuiApplication::lastWindowClosed, &context,
            [&rig] { QTimer::singleShot(0, [&rig] { rig.details->letGo(); }); });
        f.show();
    } else {
        rig.player->desktop().open({ fifo }, QString(), [](const OpenOutcome &) {});
    }
    if (scenario != QLatin1String("slow") && !shown) {
        // Into the open of the pipe, or on its way there: nothing the
        // closing does stops it either way.
        if (!QTest::qWaitFor([&holding] { return holding->load(); }, 20000))
            return 13;
    }

    if (shown)
        quitWhenClosed(*rig.player);
    else
        QObject::connect(&f, &Form1::unloaded, &app, &QApplication::quit, Qt::QueuedConnection);
    say("closing");
    // The window on screen closes inside the event loop, as a click closes it.
    if (shown)
        QTimer::singleShot(0, &f, [&f] { f.close(); });
    else
        f.close();
    app.exec();
    loopEnded->release();
    if (shown)
        say(qPrintable(QStringLiteral("prompts %1").arg(rig.prompts->shown.size())));
    leaveWhenWorkEnds(*rig.player, ChildExitCode);
    say("returned");
    return ChildExitCode;
}

// The child of a signal to end: a player that keeps its points in
// <dir>/state/resume.json opens <dir>/list.plt (a.mp3, b.mp3 and c.mp3,
// restarting at a.mp3), plays b.mp3, stands 20 s into it, and says "ready";
// then it ends on a signal as main does.
int runSignalChild(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString dir = QString::fromLocal8Bit(argv[3]);
    PlayerRig rig(nullptr, nullptr, dir + QStringLiteral("/state/resume.json"));
    for (const char *name : { "a.mp3", "b.mp3", "c.mp3" }) {
        const QString path = dir + QLatin1Char('/') + QLatin1String(name);
        if (!touch(path))
            return 10;
        rig.details->add(path, QStringLiteral("0.03.20"));
    }
    const QString list = dir + QStringLiteral("/list.plt");
    if (!touch(list,
            "@ 01-a.mp3\r\n# 01-" + QFile::encodeName(dir)
                + "/\r\n$ 01-a.mp3\r\n$ 01-b.mp3\r\n$ 01-c.mp3\r\n"))
        return 11;
    rig.openPlaylist(list);
    rig.pressPlay();
    rig.player->transport().ComNext_Click();
    rig.settle();
    if (rig.form().state.CurrentFile != QLatin1String("b.mp3"))
        return 12;
    rig.device->position = 20000;

    EndSignals endSignals;
    if (!endSignals.listening())
        return 13;
    QObject::connect(&endSignals, &EndSignals::received, rig.player.get(),
        [&rig] { rig.player->desktop().mediaPlayer().Quit(); });
    QObject::connect(rig.player.get(), &Player::closed, &app, &QApplication::quit, Qt::QueuedConnection);
    say("ready");
    app.exec();
    leaveWhenWorkEnds(*rig.player, ChildExitCode);
    say("returned");
    return ChildExitCode;
}

// A run of the child as the parent saw it.
struct ChildRun {
    bool closed = false; // it said "closing"
    qint64 endedMs = -1; // after it said so
    int exitCode = -1; // -1 when it crashed or was killed
    QString out, err;
    ToolResult secondStart; // bus only
};

// With endSignal, the child is sent that signal once it says "ready", and
// the time is taken from then on.
ChildRun runChildProcess(const QString &scenario, const QString &dir, const QString &busAddress = QString(),
    const QString &secondStartProgram = QString(), int endSignal = 0)
{
    ChildRun run;
    QProcess child;
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!busAddress.isEmpty())
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    child.setProcessEnvironment(env);
    second.setProcessEnvironment(env);
    QElapsedTimer sinceClose;
    QEventLoop loop;
    QByteArray out;
    QObject::connect(&child, &QProcess::readyReadStandardOutput, &loop, [&] {
        out += child.readAllStandardOutput();
        if (!run.closed && out.contains(endSignal ? "ready\n" : "closing\n")) {
            run.closed = true;
            sinceClose.start();
            if (endSignal)
                ::kill(static_cast<pid_t>(child.processId()), endSignal);
        }
        if (!secondStartProgram.isEmpty() && second.program().isEmpty() && out.contains("published\n"))
            second.start(secondStartProgram, { dir + QStringLiteral("/hung") });
    });
    QObject::connect(&child, &QProcess::finished, &loop, [&] {
        if (run.closed)
            run.endedMs = sinceClose.elapsed();
        loop.quit();
    });
    QObject::connect(&child, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--child"), scenario, dir });
    loop.exec();
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished(5000);
    }
    out += child.readAllStandardOutput();
    run.out = QString::fromUtf8(out);
    run.err = QString::fromUtf8(child.readAllStandardError());
    if (child.exitStatus() == QProcess::NormalExit)
        run.exitCode = child.exitCode();
    if (!second.program().isEmpty()) {
        if (!second.waitForFinished(15000))
            second.kill();
        second.waitForFinished(5000);
        run.secondStart.exitCode = second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
        run.secondStart.err = QString::fromUtf8(second.readAllStandardError()).trimmed();
    }
    return run;
}

// The playlist lines the save on exit writes for the child's three files.
bool savedWhole(const QString &dir)
{
    QFile saved(dir + QStringLiteral("/saved.plt"));
    return saved.open(QIODevice::ReadOnly)
        && saved.readAll().endsWith("$ 01-a.mp3\r\n$ 01-b.mp3\r\n$ 01-c.mp3\r\n");
}

} // namespace

class TestClosing : public QObject {
    Q_OBJECT

private slots:
    // The program ends within 2 s of the close: a worker stuck in a call
    // that does not return is given up, work that ends is waited for.
    void endsWithinTwoSeconds_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<bool>("returned"); // leaveWhenWorkEnds returned: all work ended
        QTest::newRow("stuck check") << "stuck" << false;
        QTest::newRow("work that ends after the close") << "slow" << true;
    }
    void endsWithinTwoSeconds()
    {
        QFETCH(QString, scenario);
        QFETCH(bool, returned);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString fifo = dir.filePath(QStringLiteral("hung"));
        QVERIFY(makeNamedPipe(fifo));
        // Should the child not end, its reader is woken so that it can.
        PipeWatchdog watchdog(fifo, std::chrono::seconds(10));
        const ChildRun run = runChildProcess(scenario, dir.path());
        QVERIFY2(run.closed, qPrintable(run.out + run.err));
        QVERIFY2(run.endedMs >= 0 && run.endedMs < 2000, qPrintable(QString::number(run.endedMs)));
        QCOMPARE(run.exitCode, ChildExitCode);
        QCOMPARE(run.out.contains(QLatin1String("returned\n")), returned);
        QVERIFY(!watchdog.fired());
        // Written before the end: the save on exit, and the work that ended.
        QVERIFY(savedWhole(dir.path()));
        if (scenario == QLatin1String("slow")) {
            QFile done(dir.filePath(QStringLiteral("slow-done")));
            QVERIFY(done.open(QIODevice::ReadOnly));
            QCOMPARE(done.readAll(), QByteArray("done"));
        }
    }

    // The window on screen closes as main's does: its event loop goes on
    // until the player has closed, so that the failure of the save on exit
    // is shown and the song's point is kept, and then ends.
    void shownWindowClosesAsMainDoes()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const ChildRun run = runChildProcess(QStringLiteral("shown"), dir.path());
        QVERIFY2(run.closed, qPrintable(run.out + run.err));
        QVERIFY2(run.endedMs >= 0 && run.endedMs < 2000, qPrintable(QString::number(run.endedMs)));
        QCOMPARE(run.exitCode, ChildExitCode);
        QVERIFY2(run.out.contains(QLatin1String("prompts 1\n")), qPrintable(run.out));
        QCOMPARE(readResumeFile(dir.filePath(QStringLiteral("resume.json"))).value,
            (ResumePoints { { dir.filePath(QStringLiteral("lists/saved.m3u8")),
                dir.filePath(QStringLiteral("a.mp3")), 20000 } }));
    }

    // A second start waits on the bus while the check of its hand-over is
    // stuck: the player still ends within 2 s of its close, and the second
    // start is told the files were not taken before the player went.
    void secondStartIsAnsweredBeforeTheEnd()
    {
        const QString program
            = QCoreApplication::applicationDirPath() + QStringLiteral("/../src/app/tunvaro");
        QVERIFY2(QFileInfo(program).isExecutable(), "build the tunvaro program first (make test builds it)");
        PrivateBus bus;
        QVERIFY2(bus.ok(), qPrintable(bus.error()));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString fifo = dir.filePath(QStringLiteral("hung"));
        QVERIFY(makeNamedPipe(fifo));
        PipeWatchdog watchdog(fifo, std::chrono::seconds(10));
        const ChildRun run = runChildProcess(QStringLiteral("bus"), dir.path(), bus.address(), program);
        QVERIFY2(run.closed, qPrintable(run.out + run.err));
        QVERIFY2(run.endedMs >= 0 && run.endedMs < 2000, qPrintable(QString::number(run.endedMs)));
        QCOMPARE(run.exitCode, ChildExitCode);
        QVERIFY(!run.out.contains(QLatin1String("returned\n")));
        QVERIFY(savedWhole(dir.path()));
        QCOMPARE(run.secondStart.exitCode, 1);
        QCOMPARE(run.secondStart.err.split(u'\n').constLast(),
            QStringLiteral("tunvaro: the running player did not take the files: the window was closed before "
                           "they were looked at"));
        QVERIFY(!watchdog.fired());
    }

    // A signal to end the process ends the player as closing its window
    // does, within the same bound: the playlist changed is saved, and the
    // point its song was left at is kept.
    void endsOnASignal_data()
    {
        QTest::addColumn<int>("endSignal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void endsOnASignal()
    {
        QFETCH(int, endSignal);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const ChildRun run
            = runChildProcess(QStringLiteral("signal"), dir.path(), QString(), QString(), endSignal);
        QVERIFY2(run.closed, qPrintable(run.out + run.err));
        QCOMPARE(run.exitCode, ChildExitCode);
        QVERIFY2(run.endedMs >= 0 && run.endedMs < 2000, qPrintable(QString::number(run.endedMs)));
        QVERIFY(run.out.contains(QLatin1String("returned\n")));
        const QString list = dir.filePath(QStringLiteral("list.plt"));
        QFile saved(list);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll().startsWith("@ 01-b.mp3\r\n")); // the song last played
        QCOMPARE(readResumeFile(dir.filePath(QStringLiteral("state/resume.json"))).value,
            (ResumePoints { { list, dir.filePath(QStringLiteral("b.mp3")), 20000 } }));
    }

    // A player destroyed while a worker is stuck waits no longer than the
    // bound, and leaves its window with the services alive: the worker uses
    // the file details when its call returns.
    void destroyedWhileAWorkerIsStuck()
    {
        auto rig = std::make_unique<PlayerRig>();
        const QPointer<Form1> window(&rig->form());
        FakeDetails *details = rig->details;
        const auto gate = std::make_shared<QSemaphore>();
        const auto holding = std::make_shared<std::atomic<bool>>(false);
        rig->player->desktop().requests().checkWith(
            [gate, holding, details](const QStringList &, const QString &, SoundTypes, const CancelToken &) {
                *holding = true;
                // Deaf to the closing, as a stat on a hung mount is.
                gate->tryAcquire(1, 10000);
                details->lookup(QStringLiteral("/"), QStringLiteral("x.mp3"));
                return QList<CheckedPath>();
            });
        rig->player->desktop().open({ QStringLiteral("/x.mp3") }, QString(), [](const OpenOutcome &) {});
        QVERIFY(QTest::qWaitFor([&holding] { return holding->load(); }, 10000));
        rig->form().close();
        QElapsedTimer took;
        took.start();
        rig->player.reset();
        const qint64 waited = took.elapsed();
        QVERIFY2(waited >= Player::ClosingWaitMs - 50 && waited < Player::ClosingWaitMs + 500,
            qPrintable(QString::number(waited)));
        QVERIFY(window);
        const int before = details->lookups;
        gate->release();
        QVERIFY(waitForWork(QDeadlineTimer(10000)));
        QCOMPARE(details->lookups.load(), before + 1);
        delete window.data();
    }

    // A player whose work has ended is destroyed whole, at once.
    void destroyedWithItsWindow()
    {
        PlayerRig rig;
        const QPointer<Form1> window(&rig.form());
        rig.form().close();
        QElapsedTimer took;
        took.start();
        rig.player.reset();
        QVERIFY(took.elapsed() < 500);
        QVERIFY(!window);
    }
};

int main(int argc, char *argv[])
{
    if (argc == 4 && qstrcmp(argv[1], "--child") == 0)
        return qstrcmp(argv[2], "signal") == 0 ? runSignalChild(argc, argv) : runChild(argc, argv);
    QApplication app(argc, argv);
    TestClosing test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_closing.moc"
