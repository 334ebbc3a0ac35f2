// One player at a time: a second start of the real program hands its files
// over the bus to the player running already (here a rig with fakes) and
// ends at once.
#include "desktoprig.h"
#include "listentries.h"
#include "privatebus.h"
#include "routines/offthread.h"
#include "ui/form1.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QSemaphore>
#include <QTimer>
#include <QXmlStreamReader>

#include <QElapsedTimer>
#include <QListView>
#include <QtTest>

#include <atomic>
#include <memory>

using namespace tunvaro;
using namespace tunvaro::test;

class TestSecondStart : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateBus> m_bus;
    QString m_program;

    std::unique_ptr<DesktopRig> runningPlayer()
    {
        auto rig = std::make_unique<DesktopRig>();
        if (rig->desktop().publish(m_bus->player()) != DesktopSession::Published::Yes)
            qWarning("the rig could not take the bus name");
        return rig;
    }
    ToolResult secondStart(const QStringList &args, const QString &workingDir)
    {
        return runOnBus(m_bus->address(), m_program, args, workingDir);
    }

private slots:
    void initTestCase()
    {
        m_bus = std::make_unique<PrivateBus>();
        QVERIFY2(m_bus->ok(), qPrintable(m_bus->error()));
        m_program = QCoreApplication::applicationDirPath() + QStringLiteral("/../src/app/tunvaro");
        QVERIFY2(
            QFileInfo(m_program).isExecutable(), "build the tunvaro program first (make test builds it)");
    }
    void cleanupTestCase() { m_bus.reset(); }

    // Relative names are the second start's, not the player's.
    void filesAreHandedOverAndTheWindowRaised()
    {
        auto rig = runningPlayer();
        QVERIFY(!rig->form().isVisible());
        QElapsedTimer took;
        took.start();
        const ToolResult r = secondStart({ QStringLiteral("b.mp3"), QStringLiteral("a.mp3") }, rig->folder);
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(!r.err.contains(QLatin1String("cannot")), qPrintable(r.err));
        QVERIFY(took.elapsed() < 10000);
        QTRY_COMPARE(itemsOf(rig->form().ListB),
            (QStringList { QStringLiteral("01-b.mp3"), QStringLiteral("01-a.mp3") }));
        QVERIFY(rig->form().isVisible());
    }

    void folderAndPlaylistAreHandedOver()
    {
        auto rig = runningPlayer();
        QFile plt(rig->tmp.filePath(QStringLiteral("x.plt")));
        QVERIFY(plt.open(QIODevice::WriteOnly));
        plt.write("@ 01-c.mp3\r\n# 01-" + rig->folder.toUtf8() + "\r\n$ 01-c.mp3\r\n");
        plt.close();
        QCOMPARE(
            secondStart({ QStringLiteral("music"), QStringLiteral("x.plt") }, rig->tmp.path()).exitCode, 0);
        QTRY_COMPARE(rig->form().candidates.count(), 3);
        QTRY_COMPARE(itemsOf(rig->form().ListB), QStringList { QStringLiteral("01-c.mp3") });
    }

    // No argument: the first player only comes to the front.
    void noArgumentOnlyRaises()
    {
        auto rig = runningPlayer();
        const ToolResult r = secondStart({}, rig->tmp.path());
        QCOMPARE(r.exitCode, 0);
        QVERIFY(rig->form().isVisible());
        QCOMPARE(rig->form().playlist.count(), 0);
        QCOMPARE(rig->dialogs->requests.size(), 0);
    }

    // What cannot be opened is reported by the second start, which ends with
    // 1; the rest still goes in.
    void refusalsAreReportedByTheSecondStart()
    {
        auto rig = runningPlayer();
        DesktopRig::touch(rig->folder + QStringLiteral("notes.txt"));
        const ToolResult r = secondStart(
            { QStringLiteral("gone.mp3"), QStringLiteral("notes.txt"), QStringLiteral("c.mp3") },
            rig->folder);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QLatin1String("gone.mp3\": no such file or folder")), qPrintable(r.err));
        QVERIFY2(r.err.contains(QLatin1String("notes.txt\": not a sound file")), qPrintable(r.err));
        QTRY_COMPARE(itemsOf(rig->form().ListB), QStringList { QStringLiteral("01-c.mp3") });
    }

    // The first player is busy: the second start still ends at once, and
    // its file goes in when the window is done.
    void busyPlayerTakesItInTurn()
    {
        auto rig = runningPlayer();
        Form1 &f = rig->form();
        {
            const Scheduler::Hold hold(rig->player->transport().scheduler());
            QCOMPARE(secondStart({ QStringLiteral("a.mp3") }, rig->folder).exitCode, 0);
            // Answered, so queued: the request's own turn comes and passes.
            QCoreApplication::processEvents();
            QCOMPARE(f.playlist.count(), 0);
            QVERIFY(!rig->desktop().requests().idle());
        }
        QTRY_COMPARE(f.playlist.count(), 1);
    }

    // The hand-over's reply waits for the check, which runs off the window's
    // thread: the window keeps answering meanwhile, and the reply names every
    // refusal in order.
    void bigHandOverIsAnsweredOnceChecked()
    {
        auto rig = runningPlayer();
        QStringList paths;
        QStringList expected;
        for (int i = 0; i < OpenRequests::MaxPathsPerCall; ++i) {
            paths.append(rig->folder + QStringLiteral("gone%1.mp3").arg(i));
            expected.append(QStringLiteral("Tunvaro cannot open \"%1gone%2.mp3\": no such file or folder")
                                .arg(rig->folder)
                                .arg(i));
        }
        paths.replace(1, rig->files[1]);
        expected.removeAt(1);
        QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(DesktopSession::ServiceName),
            QLatin1String(DesktopSession::InstancePath), QLatin1String(DesktopSession::InstanceInterface),
            QStringLiteral("Open"));
        call << paths;
        // The player's own check, noting while it runs.
        const auto checking = std::make_shared<std::atomic<bool>>(false);
        rig->desktop().requests().checkWith([checking](const QStringList &paths, const QString &workingDir,
                                                SoundTypes types, const CancelToken &token) {
            *checking = true;
            QList<CheckedPath> checked
                = CheckArrivals(paths, workingDir, types, OpenRequests::MaxFoldersPerCall, token);
            *checking = false;
            return checked;
        });
        int ticksWhileChecking = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] {
            if (*checking)
                ++ticksWhileChecking;
        });
        ticker.start(1);
        QDBusPendingCallWatcher watcher(m_bus->client().asyncCall(call, 10000));
        bool answered = false;
        connect(&watcher, &QDBusPendingCallWatcher::finished, this, [&answered] { answered = true; });
        QTRY_VERIFY_WITH_TIMEOUT(answered, 10000);
        const QDBusPendingReply<QStringList> reply = watcher;
        QVERIFY2(!reply.isError(), qPrintable(reply.error().message()));
        QCOMPARE(reply.value(), expected);
        // The window's timer went on while the paths were checked.
        QVERIFY2(ticksWhileChecking > 0, "the window did not turn while the paths were checked");
        QTRY_COMPARE(itemsOf(rig->form().ListB), QStringList { QStringLiteral("01-b.mp3") });
    }

    // The window closes while the check runs: the second start is told the
    // files were not taken, and ends with 1.
    void closingWhileCheckingTellsTheSecondStart()
    {
        auto rig = runningPlayer();
        const auto gate = std::make_shared<QSemaphore>();
        const auto holding = std::make_shared<std::atomic<bool>>(false);
        rig->desktop().requests().checkWith(
            [gate, holding](const QStringList &paths, const QString &workingDir, SoundTypes types,
                const CancelToken &token) {
                *holding = true;
                QDeadlineTimer watchdog(10000);
                while (!token.cancelled() && !watchdog.hasExpired() && !gate->tryAcquire(1, 5)) { }
                return CheckArrivals(paths, workingDir, types, OpenRequests::MaxFoldersPerCall, token);
            });
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [&] {
            if (*holding) {
                closer.stop();
                rig->form().close();
            }
        });
        closer.start(5);
        const ToolResult r = secondStart({ QStringLiteral("a.mp3") }, rig->folder);
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.err.split(u'\n').constLast(),
            QStringLiteral("tunvaro: the running player did not take the files: the window was closed before "
                           "they were looked at"));
        QTRY_COMPARE(pendingWork(), 0);
        QCOMPARE(rig->form().playlist.count(), 0);
    }

    // The reply is sent later, yet the method still takes an array of
    // strings and answers with one, as every second start expects.
    void handOverKeepsItsSignature()
    {
        auto rig = runningPlayer();
        const QDBusMessage introspect = QDBusMessage::createMethodCall(
            QLatin1String(DesktopSession::ServiceName), QLatin1String(DesktopSession::InstancePath),
            QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
        QDBusPendingCallWatcher watcher(m_bus->client().asyncCall(introspect, 10000));
        QTRY_VERIFY_WITH_TIMEOUT(watcher.isFinished(), 10000);
        const QDBusPendingReply<QString> xml = watcher;
        QVERIFY2(!xml.isError(), qPrintable(xml.error().message()));
        QStringList args;
        QXmlStreamReader reader(xml.value());
        bool inOpen = false;
        while (!reader.atEnd()) {
            reader.readNext();
            if (reader.isStartElement() && reader.name() == QLatin1String("interface"))
                inOpen = false;
            if (reader.isStartElement() && reader.name() == QLatin1String("method"))
                inOpen = reader.attributes().value(QLatin1String("name")) == QLatin1String("Open");
            else if (reader.isEndElement() && reader.name() == QLatin1String("method"))
                inOpen = false;
            else if (inOpen && reader.isStartElement() && reader.name() == QLatin1String("arg"))
                args.append(reader.attributes().value(QLatin1String("type")).toString() + u' '
                    + reader.attributes().value(QLatin1String("direction")).toString());
        }
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
        args.sort();
        QCOMPARE(args, (QStringList { QStringLiteral("as in"), QStringLiteral("as out") }));
    }

    // Two players on one bus: the second cannot take the name.
    void onlyOneTakesTheName()
    {
        auto first = runningPlayer();
        DesktopRig second;
        const QDBusConnection other
            = QDBusConnection::connectToBus(m_bus->address(), QStringLiteral("tunvaro-second"));
        QCOMPARE(second.desktop().publish(other), DesktopSession::Published::AnotherRuns);
        QDBusConnection::disconnectFromBus(QStringLiteral("tunvaro-second"));
    }
};

QTEST_MAIN(TestSecondStart)
#include "tst_secondstart.moc"
