#include "listentries.h"
#include "transportrig.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace tunvaro;
using namespace tunvaro::test;

namespace {

// The transport's rig with one file, a.mp3, on disk and in the playlist,
// and a device whose position follows its jumps. Its details list it at
// `listed` ("h.mm.ss"); the device reports deviceMs.
struct Rig : TransportRig {
    explicit Rig(
        const QString &listed = QStringLiteral("0.03.20"), const QString &deviceMs = QStringLiteral("200000"))
        : TransportRig({ QStringLiteral("a.mp3") }, listed, deviceMs)
    {
        device->followsPlayFrom = true;
    }

    SeekBar *bar() { return form().ProgSong; }

    // nothing, prepared, playing, paused, stopped. Playing has had its first
    // tick, which gives the bar the file's length.
    void setUp(const QString &setup)
    {
        if (setup == QLatin1String("nothing"))
            return;
        if (setup == QLatin1String("prepared")) {
            prepare(0);
            return;
        }
        play(0);
        tick();
        if (setup == QLatin1String("paused"))
            act(QStringLiteral("play"));
        else if (setup == QLatin1String("stopped"))
            act(QStringLiteral("stop"));
        else if (setup != QLatin1String("playing"))
            qFatal("unknown setup %s", qPrintable(setup));
    }

    // "p202 m500 r": press the left button at x 202 of the bar, move there
    // with it held, let go.
    void gesture(const QString &steps)
    {
        for (const QString &step : steps.split(QLatin1Char(' '))) {
            const QPointF at(step.mid(1).toInt(), bar()->height() / 2);
            const QPointF global = bar()->mapToGlobal(at);
            if (step.startsWith(QLatin1Char('p'))) {
                QMouseEvent e(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, {});
                QApplication::sendEvent(bar(), &e);
            } else if (step.startsWith(QLatin1Char('m'))) {
                QMouseEvent e(QEvent::MouseMove, at, global, Qt::NoButton, Qt::LeftButton, {});
                QApplication::sendEvent(bar(), &e);
            } else {
                QMouseEvent e(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, {});
                QApplication::sendEvent(bar(), &e);
            }
        }
    }

    // The jumps sent, without the queries around them.
    QStringList jumps() const
    {
        QStringList out;
        for (const QString &c : device->commands) {
            if (c.startsWith(PlayFrom))
                out << c;
        }
        return out;
    }
};

// The jumps to each of the points, in milliseconds.
QStringList jumpsTo(std::initializer_list<int> points)
{
    QStringList out;
    for (const int ms : points)
        out << PlayFrom + QLatin1Char(' ') + QString::number(ms);
    return out;
}

// The bar's contents are 405 pixels wide (0 to 404), so pixel 202 is its
// exact middle and 404 its end.
const char *const Middle = "p202 r";

} // namespace

class TestSeeking : public QObject {
    Q_OBJECT

private slots:
    void seekWhilePlaying_data()
    {
        QTest::addColumn<QString>("listed");
        QTest::addColumn<QString>("deviceMs");
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<QStringList>("jumps");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("bar");
        QTest::newRow("click in the middle")
            << "0.03.20"
            << "200000" << Middle << jumpsTo({ 100000 }) << " 1' 40\"" << 100;
        QTest::newRow("click at the start") << "0.03.20"
                                            << "200000"
                                            << "p0 r" << jumpsTo({ 0 }) << "???" << 0;
        QTest::newRow("click at the end") << "0.03.20"
                                          << "200000"
                                          << "p404 r" << jumpsTo({ 200000 }) << " 3' 20\"" << 200;
        QTest::newRow("drag past the right end")
            << "0.03.20"
            << "200000"
            << "p202 m303 m480 r" << jumpsTo({ 100000, 150000, 200000 }) << " 3' 20\"" << 200;
        QTest::newRow("drag past the left end") << "0.03.20"
                                                << "200000"
                                                << "p202 m-60 r" << jumpsTo({ 100000, 0 }) << "???" << 0;
        QTest::newRow("device shorter than listed: held at the device's end")
            << "0.03.20"
            << "195000"
            << "p202 m480 r" << jumpsTo({ 100000, 195000 }) << " 3' 15\"" << 195;
        QTest::newRow("listed shorter than the device: the bar ends at the listed length")
            << "0.03.10"
            << "200000"
            << "p404 r" << jumpsTo({ 190000 }) << " 3' 10\"" << 190;
        // 11 h 6' 40" (40,000 s): the jump is more than 32,767 s.
        QTest::newRow("click at the end of a long file")
            << "11.06.40"
            << "40000000"
            << "p404 r" << jumpsTo({ 40000000 }) << " 666' 40\"" << 40000;
    }
    void seekWhilePlaying()
    {
        QFETCH(QString, listed);
        QFETCH(QString, deviceMs);
        QFETCH(QString, gesture);
        QFETCH(QStringList, jumps);
        QFETCH(QString, caption);
        QFETCH(int, bar);
        Rig rig(listed, deviceMs);
        rig.setUp(QStringLiteral("playing"));
        QCOMPARE(rig.bar()->contentsRect().width(), 405);
        rig.device->commands.clear();

        rig.gesture(gesture);

        QCOMPARE(rig.jumps(), jumps);
        QCOMPARE(rig.form().TempOra->text(), caption);
        QCOMPARE(rig.bar()->value(), bar);
        QCOMPARE(rig.form().state.ElapsedSeconds, double(bar));
        // Still playing, from there on.
        QVERIFY(rig.form().state.Controls.clock);
        rig.transport().TimeMusic_Timer();
        QCOMPARE(rig.form().state.ElapsedSeconds, bar + 0.5);
    }

    // Each click sends exactly what Forward and Rewind send around their jump.
    void clickSendsTheJumpButtonsCommands()
    {
        Rig rig;
        rig.setUp(QStringLiteral("playing"));
        rig.device->commands.clear();
        rig.gesture(QLatin1String(Middle));
        QCOMPARE(rig.device->commands,
            QStringList({ TimeFormat, Position, TimeFormat, TimeFormat, Position, Mode,
                QStringLiteral("play MP3Play from 100000"), TimeFormat, Position }));
    }

    // The keys, on the bar with the focus, after a click in the middle.
    void keysWhilePlaying_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("jump");
        QTest::addColumn<QString>("caption");
        QTest::newRow("Right") << int(Qt::Key_Right) << "play MP3Play from 105000"
                               << " 1' 45\"";
        QTest::newRow("Left") << int(Qt::Key_Left) << "play MP3Play from 95000"
                              << " 1' 35\"";
        QTest::newRow("Up") << int(Qt::Key_Up) << "play MP3Play from 105000"
                            << " 1' 45\"";
        QTest::newRow("Down") << int(Qt::Key_Down) << "play MP3Play from 95000"
                              << " 1' 35\"";
        QTest::newRow("PageUp") << int(Qt::Key_PageUp) << "play MP3Play from 120000"
                                << " 2' 00\"";
        QTest::newRow("PageDown") << int(Qt::Key_PageDown) << "play MP3Play from 80000"
                                  << " 1' 20\"";
        QTest::newRow("Home") << int(Qt::Key_Home) << "play MP3Play from 0"
                              << "???";
        QTest::newRow("End") << int(Qt::Key_End) << "play MP3Play from 200000"
                             << " 3' 20\"";
    }
    void keysWhilePlaying()
    {
        QFETCH(int, key);
        QFETCH(QString, jump);
        QFETCH(QString, caption);
        Rig rig;
        rig.form().show();
        QVERIFY(QTest::qWaitForWindowActive(&rig.form()));
        rig.setUp(QStringLiteral("playing"));
        // Through the window system, so the click gives the bar the focus.
        QTest::mouseClick(rig.bar(), Qt::LeftButton, {}, QPoint(202, rig.bar()->height() / 2));
        QCOMPARE(rig.jumps(), jumpsTo({ 100000 }));
        QCOMPARE(QApplication::focusWidget(), rig.bar());
        rig.device->commands.clear();

        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));

        QCOMPARE(rig.jumps(), QStringList { jump });
        QCOMPARE(rig.form().TempOra->text(), caption);
    }

    // A paused file stays where it is; with nothing open there is nothing
    // to move. Either way no command is sent and nothing shown changes.
    void nothingWithoutAPlayingFile_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::newRow("empty player") << "nothing";
        QTest::newRow("prepared") << "prepared";
        QTest::newRow("stopped") << "stopped";
        QTest::newRow("paused") << "paused";
    }
    void nothingWithoutAPlayingFile()
    {
        QFETCH(QString, setup);
        Rig rig;
        rig.setUp(setup);
        rig.device->commands.clear();
        const QString caption = rig.form().TempOra->text();
        const int value = rig.bar()->value();
        const TransportControls controls = rig.form().state.Controls;

        rig.gesture(QStringLiteral("p202 m404 r"));
        QTest::keyClick(rig.bar(), Qt::Key_Right);

        QCOMPARE(rig.device->commands, QStringList());
        QCOMPARE(rig.form().TempOra->text(), caption);
        QCOMPARE(rig.bar()->value(), value);
        QVERIFY(rig.form().state.Controls == controls);
    }

    // The bar is a live control in every state, never greyed out.
    void barEnabled_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::newRow("empty player") << "nothing";
        QTest::newRow("prepared") << "prepared";
        QTest::newRow("playing") << "playing";
        QTest::newRow("paused") << "paused";
        QTest::newRow("stopped") << "stopped";
    }
    void barEnabled()
    {
        QFETCH(QString, setup);
        Rig rig;
        rig.setUp(setup);
        QVERIFY(rig.bar()->isEnabled());
        QCOMPARE(rig.bar()->focusPolicy(), Qt::StrongFocus);
    }

    // A seek asked for while the window is busy runs once the work is done,
    // on the state then: after a Stop queued before it, it does nothing.
    void seekWaitsForBusyWork_data()
    {
        QTest::addColumn<bool>("stopFirst");
        QTest::addColumn<QStringList>("jumps");
        QTest::newRow("still playing") << false << jumpsTo({ 100000 });
        QTest::newRow("stopped first") << true << jumpsTo({});
    }
    void seekWaitsForBusyWork()
    {
        QFETCH(bool, stopFirst);
        QFETCH(QStringList, jumps);
        Rig rig;
        rig.setUp(QStringLiteral("playing"));
        rig.device->commands.clear();
        {
            const Scheduler::Hold hold(rig.transport().scheduler());
            if (stopFirst)
                rig.form().ComStop->click();
            rig.gesture(QLatin1String(Middle));
            QCOMPARE(rig.device->commands, QStringList());
        }
        QCoreApplication::processEvents();
        QCOMPARE(rig.jumps(), jumps);
        QCOMPARE(rig.form().state.Controls.clock, !stopFirst);
    }
};

QTEST_MAIN(TestSeeking)
#include "tst_seeking.moc"
