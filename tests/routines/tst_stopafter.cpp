// Tools -> Stop After This Song on the whole player with a recording device:
// what the end of a file does with the item checked, its offer to go on
// without a gap, and the commands that leave the item as it is.
#include "desktop/desktopsession.h"
#include "desktop/mediaplayer.h"
#include "transportrig.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

using namespace tunvaro;
using namespace tunvaro::test;

namespace {

const QStringList FourFiles
    = { QStringLiteral("a.mp3"), QStringLiteral("b.mp3"), QStringLiteral("c.mp3"), QStringLiteral("d.mp3") };

} // namespace

class TestStopAfter : public QObject {
    Q_OBJECT

private slots:
    void theItem()
    {
        TransportRig rig(FourFiles);
        QAction *item = rig.form().mStopAfter;
        QCOMPARE(item->text(), QStringLiteral("Stop After This Song"));
        QVERIFY(item->isCheckable());
        QVERIFY(!item->isChecked());
        QCOMPARE(item->shortcut(), QKeySequence(QStringLiteral("Ctrl+T")));
        const QMenu *tools = rig.form().findChild<QMenu *>(QStringLiteral("mTools"));
        QVERIFY(tools && tools->actions().contains(item));
        // No other item of the window answers Ctrl+T.
        for (const QAction *other : rig.form().findChildren<QAction *>()) {
            if (other != item)
                QVERIFY2(other->shortcut() != item->shortcut(), qPrintable(other->text()));
        }
    }

    // The end of the file playing, entry `from` of a b c d, with the item
    // set as `checked`: the transport afterwards (as TransportRig::describe
    // spells it), the entry current, the item, and the commands from the
    // tick that found the end on.
    void atTheEnd_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QString>("transport");
        QTest::addColumn<bool>("checkedAfter");
        QTest::addColumn<QString>("commands");
        QTest::newRow("off: goes on")
            << 0 << false << "pp pause stop rew fwd next clear vol clock mode i=1" << false
            << "status MP3Play mode|close all|start:b.mp3";
        QTest::newRow("on: stops, b prepared") << 0 << true << "pp prev next clear vol i=1" << false
                                               << "status MP3Play mode|stop MP3Play|close all";
        // The last entry with one below it, and the last one.
        QTest::newRow("on at c: d prepared")
            << 2 << true << "pp prev clear vol i=3" << false << "status MP3Play mode|stop MP3Play|close all";
        QTest::newRow("on at d: finishes")
            << 3 << true << "prev clear i=3" << false << "status MP3Play mode|close all";
        QTest::newRow("off at d: finishes")
            << 3 << false << "prev clear i=3" << false << "status MP3Play mode|close all";
    }
    void atTheEnd()
    {
        QFETCH(int, from);
        QFETCH(bool, checked);
        QFETCH(QString, transport);
        QFETCH(bool, checkedAfter);
        QFETCH(QString, commands);
        TransportRig rig(FourFiles);
        rig.play(from);
        rig.tick();
        rig.form().mStopAfter->setChecked(checked);
        rig.device->commands.clear();
        rig.act(QStringLiteral("end"));
        QCOMPARE(rig.describe(), transport);
        QCOMPARE(rig.form().mStopAfter->isChecked(), checkedAfter);
        QCOMPARE(rig.device->commands, rig.expand(commands));
    }

    // After the stop, the entry below is shown with its details as Stop
    // leaves an entry, and Play starts it from its beginning.
    void playGoesOnFromTheNextEntry()
    {
        TransportRig rig(FourFiles);
        rig.play(0);
        rig.tick();
        rig.form().mStopAfter->trigger(); // as the menu or Ctrl+T does
        QVERIFY(rig.form().mStopAfter->isChecked());
        rig.act(QStringLiteral("end"));
        Form1 &f = rig.form();
        QCOMPARE(f.TxtFile->text(), QStringLiteral("File nr.2 - b.mp3"));
        QCOMPARE(f.Durata->text(), QStringLiteral(" 3' 07\""));
        QCOMPARE(f.ComPlayPause->toolTip(), QStringLiteral("Play"));
        QVERIFY(!f.ComStop->isEnabled());
        QVERIFY(!f.TimeMusic->isActive());
        QCOMPARE(f.ProgSong->value(), 0);
        QCOMPARE(rig.form().selectedPlaylistEntry(), 1);
        rig.device->commands.clear();
        rig.act(QStringLiteral("play"));
        QCOMPARE(rig.device->commands, rig.expand(QStringLiteral("start:b.mp3")));
        QCOMPARE(rig.describe(), QStringLiteral("pp pause stop rew fwd prev next clear vol clock mode i=1"));
        // Used up: b's own end goes on to c.
        rig.device->commands.clear();
        rig.act(QStringLiteral("end"));
        QCOMPARE(int(rig.state().CurrentIndex), 2);
        QVERIFY(rig.device->commands.contains(rig.started(QStringLiteral("c.mp3")).constFirst()));
    }

    // The offer to go on without a gap: withdrawn while the item is checked,
    // made again when it is unchecked.
    void offerFollowsTheItem_data()
    {
        QTest::addColumn<QString>("checks"); // set in turn: 1 checked, 0 not
        QTest::addColumn<QString>("offered");
        QTest::newRow("never checked") << ""
                                       << "b.mp3";
        QTest::newRow("checked") << "1"
                                 << "";
        QTest::newRow("checked, unchecked") << "10"
                                            << "b.mp3";
        QTest::newRow("checked twice") << "11"
                                       << "";
    }
    void offerFollowsTheItem()
    {
        QFETCH(QString, checks);
        QFETCH(QString, offered);
        TransportRig rig(FourFiles);
        rig.device->acceptOffers = true;
        rig.play(0);
        QCOMPARE(rig.device->offered, rig.folder + QStringLiteral("b.mp3"));
        for (const QChar c : checks)
            rig.form().mStopAfter->setChecked(c == QLatin1Char('1'));
        QCOMPARE(rig.device->offered, offered.isEmpty() ? QString() : rig.folder + offered);
        // Nothing is offered anew while the window's later steps run either.
        rig.tick();
        QCOMPARE(rig.device->offered, offered.isEmpty() ? QString() : rig.folder + offered);
    }

    // Checked once the device had taken the offer and could no longer take
    // it back: it goes on to b by itself, and the next tick stops it there,
    // with b current and prepared, as at an end with nothing offered.
    void checkedAfterTheDeviceTookTheOffer()
    {
        TransportRig rig(FourFiles);
        rig.device->acceptOffers = true;
        rig.play(0);
        rig.tick();
        rig.device->committed = true;
        rig.form().mStopAfter->setChecked(true);
        QCOMPARE(rig.device->offered, rig.folder + QStringLiteral("b.mp3"));
        rig.device->commands.clear();
        rig.device->goOn();
        rig.tick();
        QCOMPARE(rig.describe(), QStringLiteral("pp prev next clear vol i=1"));
        QVERIFY(!rig.form().mStopAfter->isChecked());
        QCOMPARE(rig.device->commands, rig.expand(QStringLiteral("stop MP3Play|close all")));
        QCOMPARE(rig.form().TxtFile->text(), QStringLiteral("File nr.2 - b.mp3"));
    }

    // A command between the check and the end acts as it always does and
    // leaves the item checked; the end that follows then stops.
    void commandsLeaveTheItem_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("current"); // after the command
        QTest::addColumn<bool>("plays");
        QTest::newRow("media next") << "media next" << 1 << true;
        QTest::newRow("media stop") << "media stop" << 0 << false;
        QTest::newRow("next") << "next" << 1 << true;
        QTest::newRow("double-click on c") << "dbl:2" << 2 << true;
    }
    void commandsLeaveTheItem()
    {
        QFETCH(QString, command);
        QFETCH(int, current);
        QFETCH(bool, plays);
        TransportRig rig(FourFiles);
        rig.play(0);
        rig.form().mStopAfter->setChecked(true);
        MediaPlayer &media = rig.player.player->desktop().mediaPlayer();
        if (command == QLatin1String("media next"))
            media.Next();
        else if (command == QLatin1String("media stop"))
            media.Stop();
        else
            rig.press(command);
        rig.player.settle();
        QCOMPARE(int(rig.state().CurrentIndex), current);
        QCOMPARE(rig.state().PlayMode, plays);
        QVERIFY(rig.form().mStopAfter->isChecked());
        if (!plays)
            return;
        // The file playing now is the one it stops after.
        rig.act(QStringLiteral("end"));
        QCOMPARE(int(rig.state().CurrentIndex), current + 1);
        QVERIFY(!rig.state().PlayMode);
        QVERIFY(!rig.form().mStopAfter->isChecked());
    }
};

QTEST_MAIN(TestStopAfter)
#include "tst_stopafter.moc"
