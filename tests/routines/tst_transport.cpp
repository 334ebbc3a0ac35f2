#include "core/mciquote.h"
#include "desktop/desktopsession.h"
#include "desktop/mediaplayer.h"
#include "listentries.h"
#include "routines/playlistediting.h"
#include "transportrig.h"
#include "ui/keys.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <functional>

using namespace tunvaro;
using namespace tunvaro::test;

namespace {

using Rig = TransportRig;

// "a.mp3 b.mp3" -> the names.
QStringList names(const char *list)
{
    return QString::fromLatin1(list).split(QLatin1Char(' '));
}

const QStringList ThreeFiles = { QStringLiteral("a.mp3"), QStringLiteral("b.mp3"), QStringLiteral("c.mp3") };

} // namespace

class TestTransport : public QObject {
    Q_OBJECT

private slots:
    // Each transition from a state of the player, on a playlist of three
    // present files: the buttons, PlayMode, PauseState and the exact
    // commands sent by the action alone.
    void transitions_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("commands");

        QTest::newRow("prepared -> playing: Prev/Next as prepared until the first tick")
            << "prepared@0"
            << "play"
            << "pp pause stop rew fwd next clear vol clock mode i=0"
            << "start:a.mp3";
        QTest::newRow("playing -> paused") << "playing@1"
                                           << "play"
                                           << "pp prev next clear vol mode paused was i=1"
                                           << "pause MP3Play";
        QTest::newRow("paused -> playing") << "paused@1"
                                           << "play"
                                           << "pp pause stop rew fwd prev next clear vol clock mode was i=1"
                                           << "resume MP3Play";
        QTest::newRow("playing -> stopped") << "playing@1"
                                            << "stop"
                                            << "pp prev next clear vol i=1"
                                            << "stop MP3Play|close all";
        QTest::newRow("stopped -> playing the same entry")
            << "stopped@1"
            << "play"
            << "pp pause stop rew fwd prev next clear vol clock mode i=1"
            << "start:b.mp3";
        QTest::newRow("prepared, previous") << "prepared@1"
                                            << "prev"
                                            << "pp next i=0"
                                            << "close all";
        QTest::newRow("prepared, next") << "prepared@1"
                                        << "next"
                                        << "pp prev i=2"
                                        << "close all";
        QTest::newRow("prepared, double-click") << "prepared@0"
                                                << "dbl:2"
                                                << "pp prev i=2"
                                                << "close all";
        QTest::newRow("playing, next starts it at once") << "playing@1"
                                                         << "next"
                                                         << "pp pause stop rew fwd clear vol clock mode i=2"
                                                         << "close all|start:c.mp3";
        QTest::newRow("playing, previous") << "playing@1"
                                           << "prev"
                                           << "pp pause stop rew fwd clear vol clock mode i=0"
                                           << "close all|start:a.mp3";
        QTest::newRow("paused, next closes the paused file and starts the next")
            << "paused@1"
            << "next"
            << "pp pause stop rew fwd clear vol clock mode i=2"
            << "close all|start:c.mp3";
        QTest::newRow("playing, double-click on the playing entry starts it again")
            << "playing@1"
            << "dbl:1"
            << "pp pause stop rew fwd clear vol clock mode i=1"
            << "close all|start:b.mp3";
        QTest::newRow("playing, previous at the first: nothing")
            << "playing@0"
            << "prev"
            << "pp pause stop rew fwd next clear vol clock mode i=0"
            << "";
        QTest::newRow("playing, next at the last: nothing")
            << "playing@2"
            << "next"
            << "pp pause stop rew fwd prev clear vol clock mode i=2"
            << "";
        QTest::newRow("playing, double-click with nothing selected: nothing")
            << "playing@1"
            << "dbl:-"
            << "pp pause stop rew fwd prev next clear vol clock mode i=1"
            << "";
        QTest::newRow("playing, the file ends: the next one starts")
            << "playing@0"
            << "end"
            << "pp pause stop rew fwd next clear vol clock mode i=1"
            << "status MP3Play mode|close all|start:b.mp3";
        QTest::newRow("playing the last, it ends: finished") << "playing@2"
                                                             << "end"
                                                             << "prev clear i=2"
                                                             << "status MP3Play mode|close all";
        QTest::newRow("finished, previous prepares the one before") << "finished@2"
                                                                    << "prev"
                                                                    << "pp prev next clear i=1"
                                                                    << "close all";
        QTest::newRow("finished, double-click prepares it") << "finished@2"
                                                            << "dbl:0"
                                                            << "pp next clear i=0"
                                                            << "close all";
        QTest::newRow("playing, rewind") << "playing@1"
                                         << "fastb"
                                         << "pp pause stop rew fwd prev next clear vol clock mode i=1"
                                         << "set MP3Play time format milliseconds|set MP3Play time format "
                                            "milliseconds|status MP3Play position|status MP3Play mode|play "
                                            "MP3Play from 10000|set MP3Play time format milliseconds|status "
                                            "MP3Play position";
        QTest::newRow("playing, forward") << "playing@1"
                                          << "fastf"
                                          << "pp pause stop rew fwd prev next clear vol clock mode i=1"
                                          << "set MP3Play time format milliseconds|set MP3Play time format "
                                             "milliseconds|status MP3Play position|status MP3Play mode|play "
                                             "MP3Play from 50000|set MP3Play time format milliseconds|status "
                                             "MP3Play position";
    }
    void transitions()
    {
        QFETCH(QString, setup);
        QFETCH(QString, action);
        QFETCH(QString, after);
        QFETCH(QString, commands);
        Rig rig(ThreeFiles);
        rig.device->setReply(Position, QStringLiteral("30000"));
        rig.setUp(setup);
        rig.device->commands.clear();

        rig.act(action);

        QCOMPARE(rig.describe(), after);
        QCOMPARE(rig.device->commands, rig.expand(commands));
        QVERIFY(rig.player.prompts->shown.isEmpty());
        // The selection follows the current entry (but the test itself took
        // it away for a double-click on nothing).
        if (action != QLatin1String("dbl:-"))
            QCOMPARE(test::currentRow(rig.form().ListB), int(rig.state().CurrentIndex));
    }

    void captionsOfAStartedFile()
    {
        Rig rig(ThreeFiles);
        rig.play(1);
        Form1 &f = rig.form();
        QCOMPARE(f.TxtFile->text(), QStringLiteral("File nr.2 - b.mp3"));
        QCOMPARE(f.Origine->text(), rig.folder);
        QCOMPARE(rig.state().CurrentPath, rig.folder + QStringLiteral("b.mp3"));
        QCOMPARE(rig.state().CurrentFile, QStringLiteral("b.mp3"));
        QCOMPARE(rig.state().FolderTag, QStringLiteral("01"));
        QCOMPARE(f.Durata->text(), QStringLiteral(" 3' 07\""));
        QCOMPARE(f.txtArtist->text(), QStringLiteral("Artist: Ann"));
        QVERIFY(!rig.state().GoingBack);
    }

    void stopKeepsTheElapsedTimeAndTheSelection()
    {
        Rig rig(ThreeFiles);
        rig.play(1);
        for (int i = 0; i < 7; ++i)
            rig.tick();
        QCOMPARE(rig.form().TempOra->text(), QStringLiteral(" 0' 03\""));
        rig.form().ComStop->click();
        rig.player.settle();
        QCOMPARE(rig.form().TempOra->text(), QStringLiteral(" 0' 03\""));
        QCOMPARE(rig.form().ProgSong->value(), 0);
        QCOMPARE(rig.state().ElapsedSeconds, 0.0);
        QCOMPARE(test::currentRow(rig.form().ListB), 1);
        QCOMPARE(rig.form().TxtFile->text(), QStringLiteral("File nr.2 - b.mp3"));
    }

    // The playlist's names, the entry played first and the move; "m" names
    // are missing. The player ends on entry `index` in the state `after`.
    void missingEntries_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("commands");
        QTest::addColumn<QString>("caption");

        // Each skipped entry is looked up and shown as missing, which sets
        // Previous and Next by its place; the clock's first tick sets them
        // by the entry that plays.
        QTest::newRow("next over three missing starts the fourth")
            << names("a.mp3 m1.mp3 m2.mp3 m3.mp3 e.mp3") << 0 << "next"
            << "pp pause stop rew fwd prev next clear vol clock mode i=4"
            << "close all|start:e.mp3"
            << "File nr.5 - e.mp3";
        QTest::newRow("the clock skips them too")
            << names("a.mp3 m1.mp3 m2.mp3 e.mp3") << 0 << "end"
            << "pp pause stop rew fwd prev next clear vol clock mode i=3"
            << "status MP3Play mode|close all|start:e.mp3"
            << "File nr.4 - e.mp3";
        QTest::newRow("previous onto a missing first: nothing plays")
            << names("m0.mp3 b.mp3 c.mp3") << 1 << "prev"
            << "next clear vol mode i=0"
            << "close all"
            << "                                    Missing file !!!";
        QTest::newRow("previous skips backwards")
            << names("a.mp3 m1.mp3 m2.mp3 d.mp3") << 3 << "prev"
            << "pp pause stop rew fwd prev next clear vol clock mode i=0"
            << "close all|start:a.mp3"
            << "File nr.1 - a.mp3";
        QTest::newRow("next onto a missing last: Play/Pause off, Previous on")
            << names("a.mp3 b.mp3 m.mp3") << 1 << "next"
            << "prev clear vol mode i=2"
            << "close all"
            << "                                    Missing file !!!";
        QTest::newRow("the clock ends on missing entries: stopped at the next tick")
            << names("a.mp3 m1.mp3 m2.mp3") << 0 << "end"
            << "prev clear vol clock mode i=2"
            << "status MP3Play mode|close all"
            << "                                    Missing file !!!";
    }
    void missingEntries()
    {
        QFETCH(QStringList, names);
        QFETCH(int, from);
        QFETCH(QString, action);
        QFETCH(QString, after);
        QFETCH(QString, commands);
        QFETCH(QString, caption);
        Rig rig(names);
        rig.play(from);
        rig.device->commands.clear();
        rig.act(action);
        QCOMPARE(rig.describe(), after);
        QCOMPARE(rig.device->commands, rig.expand(commands));
        QCOMPARE(rig.form().TxtFile->text(), caption);
        if (rig.state().FileMissing) {
            // A clock left running by the file before stops itself at its
            // next tick, which sends nothing.
            rig.device->commands.clear();
            rig.tick();
            QVERIFY(!rig.form().TimeMusic->isActive());
            QVERIFY(rig.device->commands.isEmpty());
        }
    }

    void missingEntryPrepared()
    {
        Rig rig({ QStringLiteral("a.mp3"), QStringLiteral("m.mp3"), QStringLiteral("c.mp3") });
        rig.prepare(1);
        QCOMPARE(rig.describe(), QStringLiteral("prev next i=1"));
        QVERIFY(rig.device->commands.isEmpty());
        QCOMPARE(rig.form().TempOra->text(), QStringLiteral("???"));
    }

    // Thousands of missing entries in a row (a playlist whose folders have
    // moved) are passed over without exhausting the stack.
    void longRunOfMissingEntries()
    {
        QStringList names = { QStringLiteral("a.mp3") };
        for (int i = 0; i < 3000; ++i)
            names << QStringLiteral("m%1.mp3").arg(i);
        names << QStringLiteral("z.mp3");
        Rig rig(names);
        rig.play(0);
        rig.device->commands.clear();
        rig.form().ComNext->click();
        rig.player.settle();
        QCOMPARE(int(rig.state().CurrentIndex), 3001);
        QCOMPARE(rig.device->commands, rig.expand(QStringLiteral("close all|start:z.mp3")));
    }

    void finishedPlaylist()
    {
        Rig rig(ThreeFiles);
        rig.setUp(QStringLiteral("finished@2"));
        Form1 &f = rig.form();
        QCOMPARE(f.TempOra->text(), QStringLiteral("0"));
        QCOMPARE(f.Durata->text(), QStringLiteral("0'00\""));
        QCOMPARE(f.ProgSong->value(), 0);
        QCOMPARE(f.TxtFile->text(), QStringLiteral("File nr.3 - c.mp3"));
        QVERIFY(!rig.state().PlayMode);
        // Previous prepares the one before without starting it; Play starts it.
        f.ComPrev->click();
        rig.player.settle();
        QCOMPARE(rig.describe(), QStringLiteral("pp prev next clear i=1"));
        rig.device->commands.clear();
        f.ComPlayPause->click();
        rig.player.settle();
        QCOMPARE(rig.device->commands, rig.expand(QStringLiteral("start:b.mp3")));
        QVERIFY(f.RegVolume->isEnabled());
    }

    void oneEntryPlaylistEnds()
    {
        Rig rig({ QStringLiteral("a.mp3") });
        rig.play(0);
        rig.tick();
        rig.act(QStringLiteral("end"));
        QCOMPARE(rig.describe(), QStringLiteral("clear i=0"));
    }

    // A playlist far longer than a 16-bit index reaches, put into ListB in one
    // insertion: every step goes past entry 32,767 and on to the last one.
    // Only the entries a row plays are on disk and in the details table.
    void stepsPastSixteenBits_data()
    {
        QTest::addColumn<int>("from"); // the entry playing
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("to"); // the entry current afterwards
        QTest::addColumn<QString>("commands");
        QTest::newRow("next at 32,766") << 32766 << "next" << 32767 << "close all|start:32767.mp3";
        QTest::newRow("next at 32,767") << 32767 << "next" << 32768 << "close all|start:32768.mp3";
        QTest::newRow("previous at 32,768") << 32768 << "prev" << 32767 << "close all|start:32767.mp3";
        QTest::newRow("end of file at 32,766")
            << 32766 << "end" << 32767 << "status MP3Play mode|close all|start:32767.mp3";
        QTest::newRow("end of file at 32,767")
            << 32767 << "end" << 32768 << "status MP3Play mode|close all|start:32768.mp3";
        QTest::newRow("next at 39,998") << 39998 << "next" << 39999 << "close all|start:39999.mp3";
        QTest::newRow("end of file at 39,998")
            << 39998 << "end" << 39999 << "status MP3Play mode|close all|start:39999.mp3";
        QTest::newRow("double-click on the last") << 0 << "dbl:39999" << 39999 << "close all|start:39999.mp3";
        QTest::newRow("end of file at the last: the playlist is done")
            << 39999 << "end" << 39999 << "status MP3Play mode|close all";
    }
    void stepsPastSixteenBits()
    {
        QFETCH(int, from);
        QFETCH(QString, action);
        QFETCH(int, to);
        QFETCH(QString, commands);
        constexpr int Entries = 40000;
        const auto nameAt
            = [](int index) { return QStringLiteral("%1.mp3").arg(index, 5, 10, QLatin1Char('0')); };
        Rig rig({});
        Form1 &f = rig.form();
        QStringList entries;
        entries.reserve(Entries);
        for (int i = 0; i < Entries; ++i)
            entries << QStringLiteral("01-") + nameAt(i);
        test::addEntries(f.playlist, entries);
        for (const int index : { from, to }) {
            QFile file(rig.folder + nameAt(index));
            QVERIFY(file.open(QIODevice::WriteOnly));
            rig.details->add(rig.folder + nameAt(index), QStringLiteral("0.03.07"));
        }
        f.ComPlayPause->setEnabled(true);
        rig.play(from);
        QCOMPARE(rig.state().CurrentIndex, from);
        QVERIFY(rig.state().Controls.clock);
        rig.device->commands.clear();

        rig.act(action);

        QCOMPARE(rig.state().CurrentIndex, to);
        QCOMPARE(rig.device->commands, rig.expand(commands));
        QCOMPARE(test::currentRow(f.ListB), to);
        QCOMPARE(f.TxtFile->text(), QStringLiteral("File nr.%1 - %2").arg(to + 1).arg(nameAt(to)));
        // The clock's next tick turns Previous and Next on by the neighbours.
        if (rig.state().Controls.clock) {
            rig.device->setReply(Mode, QStringLiteral("playing"));
            rig.tick();
            QCOMPARE(rig.state().Controls.previous, to > 0);
            QCOMPARE(rig.state().Controls.next, to < Entries - 1);
        }
    }

    void openFailure_data()
    {
        QTest::addColumn<bool>("byTheClock");
        QTest::newRow("by the Play button: the window waits") << false;
        QTest::newRow("by the clock: the next tick moves on") << true;
    }
    void openFailure()
    {
        QFETCH(bool, byTheClock);
        Rig rig(ThreeFiles);
        if (byTheClock) {
            rig.play(0);
            rig.device->setResult(rig.started(QStringLiteral("b.mp3")).first(), 263);
            rig.act(QStringLiteral("end"));
        } else {
            rig.device->setResult(rig.started(QStringLiteral("b.mp3")).first(), 263);
            rig.play(1);
        }
        QCOMPARE(rig.player.prompts->shown.size(), 1);
        QCOMPARE(rig.player.prompts->shown.first().text, QStringLiteral("error 263"));
        // Stop and Clear are on and the button shows Pause all the same.
        QVERIFY(rig.form().ComStop->isEnabled());
        QVERIFY(rig.form().ComClose->isEnabled());
        QCOMPARE(rig.form().ComPlayPause->toolTip(), QStringLiteral("Pause"));
        QCOMPARE(rig.form().TimeMusic->isActive(), byTheClock);
        if (byTheClock) {
            rig.device->commands.clear();
            rig.tick();
            QCOMPARE(int(rig.state().CurrentIndex), 2);
            QCOMPARE(rig.device->commands,
                rig.expand(QStringLiteral("status MP3Play mode|close all|start:c.mp3")));
        }
    }

    void clockCaptionsAndBar()
    {
        Rig rig(ThreeFiles);
        rig.play(0);
        Form1 &f = rig.form();
        rig.tick();
        QCOMPARE(f.TempOra->text(), QStringLiteral("???"));
        rig.tick();
        QCOMPARE(f.TempOra->text(), QStringLiteral(" 0' 01\""));
        QCOMPARE(f.ProgSong->maximum(), 187);
        QCOMPARE(f.ProgSong->value(), 1);
        // The first tick sets Previous and Next by the current entry.
        QVERIFY(!f.ComPrev->isEnabled() && f.ComNext->isEnabled());
        rig.state().ElapsedSeconds = 59.5;
        rig.tick();
        QCOMPARE(f.TempOra->text(), QStringLiteral(" 1' 00\""));
        rig.state().ElapsedSeconds = 189.5;
        rig.tick();
        QCOMPARE(f.TempOra->text(), QStringLiteral(" 3' 10\""));
        QCOMPARE(f.ProgSong->value(), 187);
        QCOMPARE(rig.state().Controls.progress, 187);
        QCOMPARE(f.inPList->text(), QStringLiteral(" 3  Files"));
    }

    void clockWithoutALength()
    {
        Rig rig(ThreeFiles);
        rig.details->add(rig.folder + QStringLiteral("b.mp3"), QString());
        rig.device->setReply(Length, QString());
        rig.play(1);
        QCOMPARE(rig.form().Durata->text(), QStringLiteral("???"));
        rig.tick();
        QCOMPARE(rig.state().ListedSeconds, 200);
        QCOMPARE(rig.form().ProgSong->maximum(), 200);
    }

    // A pause of any length holds the count; after the resume it goes on
    // from the value shown at the pause.
    void pauseHoldsTheCount()
    {
        Rig rig(ThreeFiles);
        rig.play(0);
        for (int i = 0; i < 6; ++i)
            rig.tick();
        QCOMPARE(rig.form().TempOra->text(), QStringLiteral(" 0' 03\""));
        rig.form().ComPlayPause->click();
        rig.player.settle();
        QVERIFY(!rig.form().TimeMusic->isActive());
        QCOMPARE(rig.form().TxtFile->text(), QStringLiteral("File nr.1 - a.mp3"));
        rig.form().ComPlayPause->click();
        rig.player.settle();
        QVERIFY(rig.form().TimeMusic->isActive());
        QCOMPARE(rig.state().ElapsedSeconds, 3.0);
        rig.tick();
        rig.tick();
        QCOMPARE(rig.form().TempOra->text(), QStringLiteral(" 0' 04\""));
    }

    void pauseWithRewindOff()
    {
        Rig rig(ThreeFiles);
        rig.device->setReply(Length, QStringLiteral("100000")); // lengths disagree: 187 listed
        rig.play(0);
        QVERIFY(!rig.form().ComFastB->isEnabled());
        rig.form().ComPlayPause->click();
        rig.player.settle();
        rig.form().ComPlayPause->click();
        rig.player.settle();
        QCOMPARE(rig.describe(), QStringLiteral("pp pause stop next clear vol clock mode i=0"));
    }

    void volume_data()
    {
        QTest::addColumn<int>("slider");
        QTest::addColumn<bool>("mouse");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("caption");
        QTest::newRow("top by the mouse") << 0 << true << "setaudio MP3Play volume to 1000"
                                          << "100%";
        QTest::newRow("one step by the mouse") << 1 << true << "setaudio MP3Play volume to 950"
                                               << "95%";
        QTest::newRow("bottom by the mouse") << 20 << true << "setaudio MP3Play volume to 0"
                                             << "0%";
        QTest::newRow("one step by the keyboard") << 1 << false << "setaudio MP3Play volume to 950"
                                                  << "95%";
        QTest::newRow("bottom by the wheel") << 20 << false << "setaudio MP3Play volume to 0"
                                             << "0%";
    }
    void volume()
    {
        QFETCH(int, slider);
        QFETCH(bool, mouse);
        QFETCH(QString, command);
        QFETCH(QString, caption);
        Rig rig(ThreeFiles);
        rig.play(0);
        QSlider *s = rig.form().RegVolume;
        if (slider == 0)
            s->setValue(5); // so that moving back to the top is a change
        rig.device->commands.clear();
        if (mouse) {
            s->setSliderDown(true);
            s->setValue(slider);
            rig.player.settle();
            QVERIFY(rig.device->commands.isEmpty()); // nothing while the mouse holds it
            s->setSliderDown(false);
            rig.player.settle();
        } else {
            s->setValue(slider);
            rig.player.settle();
        }
        QCOMPARE(rig.device->commands, QStringList { command });
        QCOMPARE(rig.form().lblVol->text(), caption);
        QCOMPARE(rig.state().VolumeText, command.mid(QStringLiteral("setaudio MP3Play volume to").size()));
        // The next file opened plays at that level.
        rig.device->commands.clear();
        rig.form().ComNext->click();
        rig.player.settle();
        QVERIFY(rig.device->commands.contains(command));
    }

    void volumeWithNothingOpenIsKept()
    {
        Rig rig(ThreeFiles);
        rig.form().RegVolume->setEnabled(true);
        rig.form().RegVolume->setValue(4);
        QCOMPARE(rig.state().VolumeText, QStringLiteral(" 800"));
        rig.play(0);
        QVERIFY(rig.device->commands.contains(QStringLiteral("setaudio MP3Play volume to 800")));
    }

    // --- Going on without a gap ---------------------------------------------

    // While a file plays the entry below is offered to the device; when the
    // device has gone on to it, the clock's tick moves the window on as at
    // the end of a file, but nothing is closed or opened.
    void goesOnWithoutAGap()
    {
        Rig rig(ThreeFiles);
        rig.device->acceptOffers = true;
        rig.play(0);
        QCOMPARE(rig.device->offered, rig.folder + QStringLiteral("b.mp3"));
        rig.tick();
        rig.device->commands.clear();

        rig.device->goOn();
        rig.device->setReply(Position, QStringLiteral("1500"));
        rig.tick();
        QCOMPARE(int(rig.state().CurrentIndex), 1);
        QCOMPARE(rig.form().TxtFile->text(), QStringLiteral("File nr.2 - b.mp3"));
        QCOMPARE(rig.form().Durata->text(), QStringLiteral(" 3' 07\""));
        // The window shows what the usual end of a file (close, open) shows.
        Rig usual(ThreeFiles);
        usual.play(0);
        usual.tick();
        usual.device->setReply(Mode, QStringLiteral("stopped"));
        usual.tick();
        QCOMPARE(rig.describe(), usual.describe());
        QCOMPARE(rig.form().TxtFile->text(), usual.form().TxtFile->text());
        QCOMPARE(rig.form().txtArtist->text(), usual.form().txtArtist->text());
        QCOMPARE(rig.describe(), QStringLiteral("pp pause stop rew fwd next clear vol clock mode i=1"));
        for (const QString &command : std::as_const(rig.device->commands))
            QVERIFY2(
                !command.startsWith(QLatin1String("open ")) && !command.startsWith(QLatin1String("close")),
                qPrintable(command));
        // The clock goes on from where the device is, and offers the next.
        QCOMPARE(rig.state().ElapsedSeconds, 2.0);
        QCOMPARE(rig.state().DeviceSeconds, 187);
        QCOMPARE(rig.device->offered, rig.folder + QStringLiteral("c.mp3"));

        // At the last entry nothing more is offered; its end finishes as usual.
        rig.device->goOn();
        rig.tick();
        QCOMPARE(int(rig.state().CurrentIndex), 2);
        QCOMPARE(rig.device->offered, QString());
    }

    // What stands offered after each change in the last seconds of entry 1
    // of 4 (a b c d): never an entry other than the one the clock would
    // pick at the end.
    void offerFollowsEveryChange_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("offered"); // "" = nothing stands
        QTest::newRow("playing") << ""
                                 << "b.mp3";
        QTest::newRow("next") << "next"
                              << "c.mp3";
        QTest::newRow("previous") << "prev"
                                  << "b.mp3";
        QTest::newRow("double-click on entry 3") << "dbl:3"
                                                 << "";
        QTest::newRow("stop") << "stop"
                              << "";
        QTest::newRow("pause") << "pause"
                               << "";
        QTest::newRow("pause and resume") << "pause,pause"
                                          << "b.mp3";
        QTest::newRow("entry below deleted") << "delete:1"
                                             << "c.mp3";
        QTest::newRow("entry below moved down") << "down:1"
                                                << "c.mp3";
        QTest::newRow("entry added above") << "addtop"
                                           << "b.mp3";
        QTest::newRow("playlist cleared") << "clear"
                                          << "";
    }
    void offerFollowsEveryChange()
    {
        QFETCH(QString, change);
        QFETCH(QString, offered);
        Rig rig({ QStringLiteral("a.mp3"), QStringLiteral("b.mp3"), QStringLiteral("c.mp3"),
            QStringLiteral("d.mp3") });
        rig.device->acceptOffers = true;
        rig.play(0);
        Form1 &f = rig.form();
        for (const QString &step : change.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            if (step == QLatin1String("pause")) {
                f.ComPlayPause->click();
                rig.player.settle();
            } else if (step.startsWith(QLatin1String("delete:"))) {
                f.selectPlaylistEntry(step.mid(7).toInt());
                f.Form_KeyDown(KeyDelete, 0);
            } else if (step.startsWith(QLatin1String("down:"))) {
                f.selectPlaylistEntry(step.mid(5).toInt());
                rig.player.player->playlistEditing().comDw_Click();
            } else if (step == QLatin1String("addtop")) {
                EntryList entries { EntryOfText(QStringLiteral("01-a.mp3")) };
                entries.append(f.playlist.entries());
                f.playlist.setEntries(entries);
                rig.state().CurrentIndex = 1;
                rig.transport().syncNextOffer();
            } else if (step == QLatin1String("clear")) {
                f.ComClose->click();
                rig.player.settle();
            } else if (step.startsWith(QLatin1String("dbl:"))) {
                f.selectPlaylistEntry(step.mid(4).toInt());
                rig.transport().ListB_DblClick();
                rig.player.settle();
            } else {
                rig.act(step);
            }
        }
        QCOMPARE(rig.device->offered, offered.isEmpty() ? QString() : rig.folder + offered);
    }

    // The device refuses an offer (a missing file, another type): the end of
    // the file goes the usual way, closing and opening.
    void refusedOfferTakesTheUsualPath()
    {
        Rig rig({ QStringLiteral("a.mp3"), QStringLiteral("m1.mp3"), QStringLiteral("c.mp3") });
        rig.play(0);
        QCOMPARE(rig.device->offered, QString());
        rig.device->commands.clear();
        rig.device->setReply(Mode, QStringLiteral("stopped"));
        rig.tick();
        rig.device->setReply(Mode, QStringLiteral("playing"));
        QCOMPARE(int(rig.state().CurrentIndex), 2);
        QVERIFY(rig.device->commands.contains(QStringLiteral("close all")));
        QVERIFY(rig.device->commands.contains(rig.started(QStringLiteral("c.mp3")).constFirst()));
    }

    // The device took the offer of b and can no longer change it, then b
    // was deleted: when the device goes on, the window plays what the clock
    // picks (c) the usual way, never b.
    void committedOfferOfAnEntryGone()
    {
        Rig rig(ThreeFiles);
        rig.device->acceptOffers = true;
        rig.play(0);
        rig.device->committed = true;
        rig.form().selectPlaylistEntry(1);
        rig.form().Form_KeyDown(KeyDelete, 0);
        rig.device->commands.clear();
        rig.device->goOn();
        rig.tick();
        QCOMPARE(int(rig.state().CurrentIndex), 1);
        QCOMPARE(rig.form().TxtFile->text(), QStringLiteral("File nr.2 - c.mp3"));
        QCOMPARE(rig.device->commands.mid(rig.device->commands.indexOf(QStringLiteral("close all"))),
            rig.expand(QStringLiteral("close all|start:c.mp3")));
    }

    // --- Arrivals while the entry's details are read ------------------------
    // The details are read on a worker thread; the gate holds that lookup
    // while the test acts on the window.

    // The window goes on while the details are read: the entry's caption
    // shows at once, its details follow when they are back.
    void windowTurnsWhileTheDetailsAreRead()
    {
        Rig rig(ThreeFiles);
        rig.play(0);
        rig.details->close();
        int ticks = 0;
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout, [&ticks] { ++ticks; });
        probe.start(5);
        rig.form().ComNext->click();
        QVERIFY(rig.details->waitForLookup());
        // The lookup stays held at its gate meanwhile.
        QTRY_VERIFY2_WITH_TIMEOUT(ticks >= 5, qPrintable(QStringLiteral("%1 ticks").arg(ticks)), 5000);
        QCOMPARE(rig.form().TxtFile->text(), QStringLiteral("File nr.2 - b.mp3"));
        QVERIFY(!rig.device->commands.contains(rig.started(QStringLiteral("b.mp3")).constFirst()));
        rig.details->open();
        rig.player.settle();
        QVERIFY(rig.device->commands.contains(rig.started(QStringLiteral("b.mp3")).constFirst()));
        QCOMPARE(rig.form().Durata->text(), QStringLiteral(" 3' 07\""));
    }

    // A tick delivered while the entry's details are read does not count
    // time for it nor ask the device anything.
    void tickWhilePreparing()
    {
        Rig rig(ThreeFiles);
        rig.prepare(0);
        rig.details->close();
        rig.form().ComPlayPause->click();
        QVERIFY(rig.details->waitForLookup());
        QVERIFY(rig.transport().stepUnderWay());
        rig.transport().TimeMusic_Timer();
        rig.details->open();
        rig.player.settle();
        QVERIFY(!rig.device->commands.contains(Mode));
        QCOMPARE(rig.state().ElapsedSeconds, 0.0);
        QCOMPARE(rig.describe(), QStringLiteral("pp pause stop rew fwd next clear vol clock mode i=0"));
    }

    // Only a step of the transport holds the window, and a tick that comes
    // meanwhile is dropped, never held back: the next tick counts as usual,
    // once for itself, whether or not a click waited in the queue.
    void tickWhileTheWindowIsHeld_data()
    {
        QTest::addColumn<bool>("clickWaits");
        QTest::newRow("nothing waits") << false;
        QTest::newRow("Next waits") << true;
    }
    void tickWhileTheWindowIsHeld()
    {
        QFETCH(bool, clickWaits);
        Rig rig(ThreeFiles);
        rig.play(0);
        rig.tick();
        rig.device->commands.clear();
        QSignalSpy idle(&rig.transport().scheduler(), &Scheduler::idle);
        {
            const Scheduler::Hold hold(rig.transport().scheduler());
            rig.transport().TimeMusic_Timer();
            if (clickWaits)
                rig.form().ComNext->click();
            QCOMPARE(rig.state().ElapsedSeconds, 0.5);
            QCOMPARE(rig.device->commands, QStringList());
        }
        // Idle once what waited has run, and the step it started has ended.
        QVERIFY(idle.wait(5000));
        if (clickWaits) {
            QCOMPARE(rig.state().ElapsedSeconds, 0.0);
            QCOMPARE(rig.device->commands, rig.expand(QStringLiteral("close all|start:b.mp3")));
        } else {
            QCOMPARE(rig.state().ElapsedSeconds, 0.5);
            QCOMPARE(rig.device->commands, QStringList());
        }
        rig.device->commands.clear();
        rig.tick();
        QCOMPARE(rig.state().ElapsedSeconds, clickWaits ? 0.5 : 1.0);
        QCOMPARE(rig.device->commands, QStringList { Mode });
    }

    // A click on a transport button delivered while Next reads the new
    // entry's details waits for the step to end, then runs on the finished
    // state (also after a long caption was shortened). Stop does not wait
    // for a step that opens its file ahead: it drops the step, and the entry
    // is prepared without playing.
    void clickWhilePreparing_data()
    {
        QTest::addColumn<bool>("longName"); // the click comes after the caption was shortened
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("commands");
        QTest::newRow("stop") << false << "stop"
                              << "pp prev next clear vol i=1"
                              << "close all|stop MP3Play|close all";
        QTest::newRow("pause, after a shortened caption") << true << "play"
                                                          << "pp clear vol mode paused was i=1"
                                                          << "close all|start:b.mp3|pause MP3Play";
        QTest::newRow("rewind")
            << false << "fastb"
            << "pp pause stop rew fwd clear vol clock mode i=1"
            << "close all|start:b.mp3|set MP3Play time format milliseconds|set MP3Play time "
               "format milliseconds|status MP3Play position|status MP3Play mode|play MP3Play "
               "from 0|set MP3Play time format milliseconds|status MP3Play position";
    }
    void clickWhilePreparing()
    {
        QFETCH(bool, longName);
        QFETCH(QString, button);
        QFETCH(QString, after);
        QFETCH(QString, commands);
        const QString longB = QStringLiteral("b %1.mp3").arg(QString(120, QLatin1Char('w')));
        QStringList names = ThreeFiles;
        if (longName)
            names[1] = longB;
        Rig rig(names);
        rig.play(0);
        rig.device->commands.clear();
        rig.details->close();
        rig.form().ComNext->click();
        QVERIFY(rig.details->waitForLookup());
        QVERIFY(rig.transport().stepUnderWay());
        rig.press(button);
        rig.details->open();
        rig.player.settle();
        QString expected = commands;
        if (longName)
            expected.replace(QStringLiteral("b.mp3"), longB);
        QCOMPARE(rig.device->commands, rig.expand(expected));
        QCOMPARE(rig.describe(), after);
        if (longName) {
            QVERIFY(rig.form().TxtFile->text().endsWith(QStringLiteral("...")));
            QCOMPARE(rig.form().TxtFile->toolTip(), longB);
        }
    }

    // A click while Play reads the entry's details (the button already
    // shows Pause, no file is open yet) is held until the entry is playing;
    // then it pauses that file.
    void clickDuringTheLookUp()
    {
        Rig rig(ThreeFiles);
        rig.prepare(0);
        rig.details->close();
        rig.form().ComPlayPause->click();
        QVERIFY(rig.details->waitForLookup());
        QCOMPARE(rig.describe(), QStringLiteral("pp pause next mode i=0"));
        QVERIFY(rig.device->commands.isEmpty());
        rig.form().ComPlayPause->click();
        rig.details->open();
        rig.player.settle();
        QCOMPARE(rig.describe(), QStringLiteral("pp next clear vol mode paused was i=0"));
        QCOMPARE(rig.device->commands, rig.expand(QStringLiteral("start:a.mp3|pause MP3Play")));
    }

    // A key that reaches the window while an entry's details are read is
    // handed to the key handlers only after the step.
    void keyWhilePreparing()
    {
        Rig rig(ThreeFiles);
        rig.prepare(0);
        QList<bool> busyAtKey;
        connect(&rig.form(), &Form1::keyDown, this, [&](int key, int) {
            if (key == 113) // F2: a key no handler acts on
                busyAtKey << rig.transport().stepUnderWay();
        });
        rig.details->close();
        rig.form().ComPlayPause->click();
        QVERIFY(rig.details->waitForLookup());
        QTest::keyClick(rig.form().ListB, Qt::Key_F2);
        QCoreApplication::processEvents();
        QVERIFY(busyAtKey.isEmpty());
        rig.details->open();
        rig.player.settle();
        QCOMPARE(busyAtKey, QList<bool> { false });
    }

    // A request held back while the window closes is dropped: nothing starts
    // after the device was stopped on the way out.
    void heldRequestAfterClosing()
    {
        Rig rig(ThreeFiles);
        rig.prepare(0);
        {
            const Scheduler::Hold hold(rig.transport().scheduler());
            rig.form().ComPlayPause->click();
        }
        rig.form().close();
        rig.device->commands.clear();
        QCoreApplication::processEvents();
        QVERIFY(rig.device->commands.isEmpty());
        QVERIFY(!rig.state().PlayMode);
    }

    // In play mode the device opens the file ahead, off the window's thread,
    // once its details are read; an entry that is only prepared, a missing
    // one, and one the device already went on to are not opened ahead.
    void opensAhead_data()
    {
        QTest::addColumn<QString>("names");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("ahead"); // the files opened ahead, in order
        QTest::newRow("Play") << "a.mp3 b.mp3"
                              << "prepare,play"
                              << "a.mp3";
        QTest::newRow("Next while only prepared") << "a.mp3 b.mp3"
                                                  << "prepare,next"
                                                  << "";
        QTest::newRow("Next while playing, past a missing entry") << "a.mp3 m.mp3 c.mp3"
                                                                  << "prepare,play,next"
                                                                  << "a.mp3 c.mp3";
        QTest::newRow("gone on without a gap") << "a.mp3 b.mp3"
                                               << "prepare,play,goon"
                                               << "a.mp3";
    }
    void opensAhead()
    {
        QFETCH(QString, names);
        QFETCH(QString, steps);
        QFETCH(QString, ahead);
        Rig rig(names.split(QLatin1Char(' ')));
        rig.device->acceptOffers = true;
        for (const QString &step : steps.split(QLatin1Char(','))) {
            if (step == QLatin1String("prepare")) {
                rig.prepare(0);
            } else if (step == QLatin1String("goon")) {
                rig.device->goOn();
                rig.tick();
            } else {
                rig.act(step);
            }
        }
        QStringList expected;
        for (const QString &name : ahead.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            expected << rig.folder + name;
        QCOMPARE(rig.device->prepared(), expected);
        // Whatever was opened ahead is what the device was then told to open.
        for (const QString &path : std::as_const(expected))
            QVERIFY(rig.device->commands.contains(QStringLiteral("open ") + quotedArgument(path)
                + QStringLiteral(" type MPEGVideo Alias MP3Play Wait")));
    }

    // A file opened ahead that stalls (a stream taking its whole open
    // timeout) holds the step, yet Stop, Previous and Next act at once, and
    // clearing the playlist and closing the window end the step: each
    // cancels the file opened ahead, whose result is dropped, and nothing
    // waits for the device. What follows works as usual: after Stop the
    // entry is prepared without playing and Play starts it; Previous and
    // Next play their entry.
    void commandsCancelAStalledOpenAhead_data()
    {
        QTest::addColumn<QString>("setup"); // how the stalled step began
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("sent"); // the device commands the command sends at once
        QTest::addColumn<QString>("after"); // the transport once the player has settled
        QTest::addColumn<QString>("then"); // the commands of a Play pressed next ("" = none)
        QTest::newRow("Stop, after Next while playing") << "next"
                                                        << "stop"
                                                        << "stop MP3Play|close all"
                                                        << "pp prev next clear vol i=1"
                                                        << "start:b.mp3";
        QTest::newRow("Next, after Play on a prepared entry")
            << "play"
            << "next"
            << "close all"
            << "pp pause stop rew fwd clear vol clock mode i=2"
            << "";
        QTest::newRow("Previous, after Play on a prepared entry")
            << "play"
            << "prev"
            << "close all"
            << "pp pause stop rew fwd clear vol clock mode i=0"
            << "";
        // A media client's Stop, Next and Previous cut in as the buttons do.
        QTest::newRow("media Stop, after Next while playing") << "next"
                                                              << "media stop"
                                                              << "stop MP3Play|close all"
                                                              << "pp prev next clear vol i=1"
                                                              << "start:b.mp3";
        QTest::newRow("media Next, after Play on a prepared entry")
            << "play"
            << "media next"
            << "close all"
            << "pp pause stop rew fwd clear vol clock mode i=2"
            << "";
        QTest::newRow("media Previous, after Play on a prepared entry")
            << "play"
            << "media prev"
            << "close all"
            << "pp pause stop rew fwd clear vol clock mode i=0"
            << "";
        QTest::newRow("Clear, after Next while playing") << "next"
                                                         << "clear"
                                                         << "stop MP3Play|close MP3Play"
                                                         << "clear vol mode i=0"
                                                         << "";
        QTest::newRow("closing the window, after Next while playing") << "next"
                                                                      << "close"
                                                                      << "stop MP3Play|close MP3Play"
                                                                      << ""
                                                                      << "";
    }
    void commandsCancelAStalledOpenAhead()
    {
        QFETCH(QString, setup);
        QFETCH(QString, command);
        QFETCH(QString, sent);
        QFETCH(QString, after);
        QFETCH(QString, then);
        Rig rig(ThreeFiles);
        Form1 &f = rig.form();
        if (setup == QLatin1String("next")) {
            rig.play(0);
            rig.device->stall = true;
            f.ComNext->click();
        } else {
            rig.prepare(1);
            rig.device->stall = true;
            f.ComPlayPause->click();
        }
        QVERIFY(rig.device->waitForStall());
        QVERIFY(rig.transport().stepUnderWay());
        rig.device->stall = false;
        rig.device->commands.clear();

        QElapsedTimer clock;
        clock.start();
        MediaPlayer &media = rig.player.player->desktop().mediaPlayer();
        if (command == QLatin1String("stop"))
            f.ComStop->click();
        else if (command == QLatin1String("media stop"))
            media.Stop();
        else if (command == QLatin1String("media next"))
            media.Next();
        else if (command == QLatin1String("media prev"))
            media.Previous();
        else if (command == QLatin1String("next"))
            f.ComNext->click();
        else if (command == QLatin1String("prev"))
            f.ComPrev->click();
        else if (command == QLatin1String("clear"))
            f.ComClose->click();
        else
            f.close();
        const qint64 answered = clock.elapsed();
        // Sent at once, without events running and without the device.
        const QStringList atOnce = rig.device->commands.mid(0, rig.expand(sent).size());
        QVERIFY(rig.device->waitForReturn(1000));
        const qint64 cancelled = clock.elapsed();
        qInfo("%s answered in %lld ms; the stalled open ahead returned %lld ms after the click",
            qPrintable(command), answered, cancelled);
        QCOMPARE(atOnce, rig.expand(sent));
        QCOMPARE(rig.device->cancels.load(), 1);
        QVERIFY2(answered < 100, qPrintable(QString::number(answered)));

        rig.player.settle();
        QVERIFY(!rig.transport().stepUnderWay());
        if (command == QLatin1String("close")) {
            QCOMPARE(rig.device->commands, rig.expand(sent));
            return;
        }
        QCOMPARE(rig.describe(), after);
        if (command.endsWith(QLatin1String("next")))
            QCOMPARE(rig.device->commands, rig.expand(QStringLiteral("close all|start:c.mp3")));
        else if (command.endsWith(QLatin1String("prev")))
            QCOMPARE(rig.device->commands, rig.expand(QStringLiteral("close all|start:a.mp3")));
        else
            QCOMPARE(rig.device->commands, rig.expand(sent));
        if (!then.isEmpty()) {
            rig.device->commands.clear();
            rig.act(QStringLiteral("play"));
            QCOMPARE(rig.device->commands, rig.expand(then));
            QCOMPARE(
                rig.describe(), QStringLiteral("pp pause stop rew fwd prev next clear vol clock mode i=1"));
        }
    }

    // A request held back while its button was on is dropped when the
    // transition has turned the button off, as a click on it would be.
    void heldRequestOnADisabledButton()
    {
        Rig rig(ThreeFiles);
        rig.play(0);
        rig.device->commands.clear();
        rig.details->close();
        rig.form().ComNext->click(); // Next stays off until the clock's next tick
        QVERIFY(rig.details->waitForLookup());
        rig.transport().ComNext_Click();
        rig.details->open();
        rig.player.settle();
        QCOMPARE(int(rig.state().CurrentIndex), 1);
        QCOMPARE(rig.device->commands, rig.expand(QStringLiteral("close all|start:b.mp3")));
    }

    // The playlist changes while the entry's details are read (moves and
    // Clear are the changes that do not wait for the step): a moved entry is
    // still the one played, a cleared playlist plays nothing.
    void playlistChangesWhilePreparing_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("commands");
        QTest::newRow("moved up") << "up:1" << 0 << "File nr.1 - b.mp3"
                                  << "start:b.mp3";
        QTest::newRow("moved down") << "down:1" << 2 << "File nr.3 - b.mp3"
                                    << "start:b.mp3";
        QTest::newRow("playlist cleared") << "clear" << -1 << ""
                                          << "stop MP3Play|close MP3Play";
    }
    void playlistChangesWhilePreparing()
    {
        QFETCH(QString, change);
        QFETCH(int, current);
        QFETCH(QString, caption);
        QFETCH(QString, commands);
        Rig rig(ThreeFiles);
        rig.play(0);
        Form1 &f = rig.form();
        rig.details->close();
        f.ComNext->click();
        QVERIFY(rig.details->waitForLookup());
        rig.device->commands.clear();
        if (change == QLatin1String("up:1")) {
            f.selectPlaylistEntry(1);
            f.comUp->click();
        } else if (change == QLatin1String("down:1")) {
            f.selectPlaylistEntry(1);
            f.comDw->click();
        } else {
            f.ComClose->click();
        }
        rig.details->open();
        rig.player.settle();
        if (current >= 0) {
            QCOMPARE(int(rig.state().CurrentIndex), current);
            QCOMPARE(f.TxtFile->text(), caption);
        } else {
            QCOMPARE(f.playlist.count(), 0);
        }
        QCOMPARE(rig.device->commands, rig.expand(commands));
    }
};

QTEST_MAIN(TestTransport)
#include "tst_transport.moc"
