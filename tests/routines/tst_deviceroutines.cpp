/*
 * Drives DeviceRoutines against FormRig's recording device, which logs every command string and
 * answers with replies and result codes set per command or per command prefix. The tests fix the
 * commands MP3Play sends and their order, the volume and quoting of the open, which files are
 * skipped before any command, how a refused open is shown, how the length and position replies
 * become whole seconds, when the fast buttons are enabled, how IsPlaying reads the mode reply, and
 * how SeekTo clamps its jump. Each test builds its own rig, so no state carries between them. The
 * last test uses the whole player to check the Even Loudness menu item.
 */
#include "devicecommands.h"
#include "formrig.h"
#include "playerrig.h"
#include "routines/deviceroutines.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tunvaro;
using namespace tunvaro::test;

namespace {

// The tail of every open after the quoted path: the device type, the MP3Play alias and the wait
// flag.
const QString Open = QStringLiteral(" type MPEGVideo Alias MP3Play Wait");

// Writes a one-byte file so MP3Play finds a real, non-empty file; qFatal ends the run if it cannot
// be written, as every caller needs the file.
QString makeFile(const QTemporaryDir &dir, const QString &name)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    f.write("x");
    return path;
}

} // namespace

class TestDeviceRoutines : public QObject {
    Q_OBJECT

private slots:
    // Paused state, 12 elapsed seconds and 188 listed seconds are set first so the test shows that
    // playing clears the pause and the elapsed time and keeps the device's length.
    void playSendsTheCommandsInOrder()
    {
        FormRig rig;
        DeviceRoutines routines(*rig.form);
        QTemporaryDir dir;
        const QString path = makeFile(dir, QStringLiteral("Take Five.mp3"));
        // 187,500 ms is 187.5 s, which MP3Play rounds to 188, matching the 188 listed seconds.
        rig.device->setReply(Length, QStringLiteral("187500"));
        rig.form->state.ListedSeconds = 188;
        rig.form->state.PauseState = PauseMode::Paused;
        rig.form->state.ElapsedSeconds = 12;

        routines.MP3Play(0, path);

        // The volume goes between the open and the play, and the time format is set before the
        // length is asked for.
        const QStringList expected = {
            QStringLiteral("open \"") + path + QLatin1Char('"') + Open,
            QStringLiteral("setaudio MP3Play volume to 1000"),
            QStringLiteral("play MP3Play"),
            TimeFormat,
            Length,
        };
        QCOMPARE(rig.device->commands, expected);
        QCOMPARE(rig.form->state.DeviceSeconds, 188);
        QCOMPARE(rig.form->state.PauseState, PauseMode::NotPaused);
        QCOMPARE(rig.form->state.ElapsedSeconds, 0.0);
        QVERIFY(rig.form->TimeMusic->isActive());
        // The bar is drawn live while a file plays.
        QVERIFY(rig.form->ProgSong->isEnabled());
        QVERIFY(rig.form->ComFastB->isEnabled() && rig.form->ComFastF->isEnabled());
    }

    void volumeFollowsTheSlider()
    {
        FormRig rig;
        DeviceRoutines routines(*rig.form);
        // An untouched volume text gives 1000; after the slider text reads 750 the command carries
        // 750.
        QCOMPARE(routines.VolumeCommand(), QStringLiteral("setaudio MP3Play volume to 1000"));
        rig.form->state.VolumeText = SpacedNumber(750);
        QCOMPARE(routines.VolumeCommand(), QStringLiteral("setaudio MP3Play volume to 750"));
    }

    // A name holding quotes and the words of an open command must stay one quoted argument: only
    // its quotes are escaped, with a backslash each.
    void trickyNamesStayOneArgument()
    {
        FormRig rig;
        DeviceRoutines routines(*rig.form);
        QTemporaryDir dir;
        const QString path = makeFile(dir, QStringLiteral("a \"type\" waveaudio alias x wait.mp3"));
        routines.MP3Play(0, path);
        QString escaped = path;
        escaped.replace(QStringLiteral("\""), QStringLiteral("\\\""));
        QCOMPARE(
            rig.device->commands.constFirst(), QStringLiteral("open \"") + escaped + QLatin1Char('"') + Open);
    }

    // Three paths that MP3Play must skip: a file that does not exist, a hidden file that does, and
    // an empty name, which resolves to the folder itself.
    void missingFileSendsNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("absent") << QStringLiteral("nothing here.mp3");
        QTest::newRow("hidden") << QStringLiteral(".hidden.mp3");
        QTest::newRow("folder") << QString();
    }
    void missingFileSendsNothing()
    {
        QFETCH(QString, name);
        FormRig rig;
        DeviceRoutines routines(*rig.form);
        QTemporaryDir dir;
        // Only the hidden name is created, so that row checks a file that exists yet is still
        // skipped without a prompt.
        if (name.startsWith(QLatin1Char('.')))
            makeFile(dir, name);
        routines.MP3Play(0, dir.filePath(name));
        QVERIFY(rig.device->commands.isEmpty());
        QVERIFY(rig.prompts->shown.isEmpty());
        QVERIFY(!rig.form->TimeMusic->isActive());
    }

    void refusedOpenShowsTheDeviceText()
    {
        FormRig rig;
        DeviceRoutines routines(*rig.form);
        QTemporaryDir dir;
        const QString path = makeFile(dir, QStringLiteral("broken.mp3"));
        // Any command starting with "open " fails with result 277, and 277 is given its error
        // text, so the prompt can be compared with it.
        rig.device->setResultForPrefix(QStringLiteral("open "), 277);
        rig.device->setErrorText(
            277, QStringLiteral("The file could not be opened: no decoder for this format"));

        routines.MP3Play(0, path);

        QCOMPARE(rig.device->commands.size(), 1); // nothing after the open
        QCOMPARE(rig.prompts->shown.size(), 1);
        QCOMPARE(rig.prompts->shown.constFirst().text,
            QStringLiteral("The file could not be opened: no decoder for this format"));
        QCOMPARE(rig.prompts->shown.constFirst().title, QString()); // the program's title
        QCOMPARE(rig.prompts->shown.constFirst().icon, Prompts::Icon::Critical);
        QVERIFY(!rig.form->TimeMusic->isActive());
        // GetMCIErrorString returns the same text the prompt showed for that result.
        QCOMPARE(routines.GetMCIErrorString(277), rig.prompts->shown.constFirst().text);
    }

    // Halves go to the even second: 187.5 s gives 188 and 186.5 s gives 186; an empty or
    // non-numeric reply gives 0.
    void deviceSeconds_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("seconds");
        QTest::newRow("187.5 s") << QStringLiteral("187500") << 188;
        QTest::newRow("186.5 s") << QStringLiteral("186500") << 186;
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("junk") << QStringLiteral("n/a") << 0;
    }
    void deviceSeconds()
    {
        QFETCH(QString, reply);
        QFETCH(int, seconds);
        FormRig rig;
        DeviceRoutines routines(*rig.form);
        QTemporaryDir dir;
        rig.device->setReply(Length, reply);
        routines.MP3Play(0, makeFile(dir, QStringLiteral("a.mp3")));
        QCOMPARE(rig.form->state.DeviceSeconds, seconds);
    }

    void rewindForwardRule_data()
    {
        QTest::addColumn<int>("listed");
        QTest::addColumn<int>("deviceMs");
        QTest::addColumn<bool>("fastOn");
        QTest::addColumn<int>("listedAfter");
        QTest::addColumn<QString>("durata");
        QTest::newRow("180 of 200") << 180 << 200000 << true << 180 << QStringLiteral("0'00\"");
        QTest::newRow("220 of 200") << 220 << 200000 << true << 220 << QStringLiteral("0'00\"");
        QTest::newRow("179 of 200") << 179 << 200000 << false << 179 << QStringLiteral("0'00\"");
        QTest::newRow("221 of 200") << 221 << 200000 << false << 221 << QStringLiteral("0'00\"");
        QTest::newRow("none listed") << 0 << 187000 << false << 187 << QStringLiteral(" 3' 07\"");
        QTest::newRow("both 0") << 0 << 0 << true << 0 << QStringLiteral("???");
    }
    void rewindForwardRule()
    {
        QFETCH(int, listed);
        QFETCH(int, deviceMs);
        QFETCH(bool, fastOn);
        QFETCH(int, listedAfter);
        QFETCH(QString, durata);
        FormRig rig;
        DeviceRoutines routines(*rig.form);
        QTemporaryDir dir;
        rig.form->state.ListedSeconds = listed;
        rig.device->setReply(Length, QString::number(deviceMs));
        routines.MP3Play(0, makeFile(dir, QStringLiteral("a.mp3")));
        QCOMPARE(rig.form->ComFastB->isEnabled(), fastOn);
        QCOMPARE(rig.form->ComFastF->isEnabled(), fastOn);
        QCOMPARE(rig.form->state.ListedSeconds, listedAfter);
        QCOMPARE(rig.form->Durata->text(), durata);
    }

    // Only a mode reply that begins with lowercase "playing", with result 0, counts as playing;
    // "Playing", "play", "paused" and a failed status with result 263 do not.
    void isPlaying_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("playing");
        QTest::newRow("playing") << QStringLiteral("playing") << 0 << true;
        QTest::newRow("playing and more") << QStringLiteral("playing now") << 0 << true;
        QTest::newRow("paused") << QStringLiteral("paused") << 0 << false;
        QTest::newRow("stopped") << QStringLiteral("stopped") << 0 << false;
        QTest::newRow("seeking") << QStringLiteral("seeking") << 0 << false;
        QTest::newRow("capitals") << QStringLiteral("Playing") << 0 << false;
        QTest::newRow("short") << QStringLiteral("play") << 0 << false;
        QTest::newRow("nothing open") << QStringLiteral("playing") << 263 << false;
    }
    void isPlaying()
    {
        QFETCH(QString, mode);
        QFETCH(int, result);
        QFETCH(bool, playing);
        FormRig rig;
        DeviceRoutines routines(*rig.form);
        rig.device->setReply(Mode, mode);
        rig.device->setResult(Mode, result);
        QCOMPARE(routines.IsPlaying(), playing);
        // IsPlaying asks the mode once and sends nothing else.
        QCOMPARE(rig.device->commands, QStringList { Mode });
    }

    void position()
    {
        FormRig rig;
        DeviceRoutines routines(*rig.form);
        rig.device->setReply(Position, QStringLiteral("12500"));
        // The time format is set before the position is read; 12,500 ms reads as 12 s, and an
        // empty reply as 0.
        QCOMPARE(routines.GetPositionInSec(), 12);
        QCOMPARE(rig.device->commands, QStringList({ TimeFormat, Position }));
        rig.device->setReply(Position, QString());
        QCOMPARE(routines.GetPositionInSec(), 0);
    }

    // The target is the position plus the jump, clamped to 0 and to the smaller of the listed and
    // device lengths. For example, 175 s plus 20 with 190 listed and 185 on the device goes to
    // 185,000 ms. A paused file gets no jump, and the 32,767 and 32,768 s rows show that jumps
    // that large are not cut short.
    void seekTo_data()
    {
        QTest::addColumn<int>("positionMs");
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("listed");
        QTest::addColumn<int>("device");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("jump"); // empty: no jump sent
        QTest::newRow("back past the start") << 12000 << -20 << 200 << 200 << QStringLiteral("playing")
                                             << QStringLiteral("play MP3Play from 0");
        QTest::newRow("forward past the listed end")
            << 170000 << 20 << 180 << 181 << QStringLiteral("playing")
            << QStringLiteral("play MP3Play from 180000");
        QTest::newRow("forward past the device end")
            << 175000 << 20 << 190 << 185 << QStringLiteral("playing")
            << QStringLiteral("play MP3Play from 185000");
        QTest::newRow("inside") << 60000 << 20 << 200 << 200 << QStringLiteral("playing")
                                << QStringLiteral("play MP3Play from 80000");
        QTest::newRow("paused") << 60000 << 20 << 200 << 200 << QStringLiteral("paused") << QString();
        // A file of 11 h 6' 40" (40,000 s): a jump of more than 32,767 s
        // goes as far as it says.
        QTest::newRow("forward 32,767 s") << 0 << 32767 << 40000 << 40000 << QStringLiteral("playing")
                                          << QStringLiteral("play MP3Play from 32767000");
        QTest::newRow("forward 32,768 s") << 0 << 32768 << 40000 << 40000 << QStringLiteral("playing")
                                          << QStringLiteral("play MP3Play from 32768000");
        QTest::newRow("forward 39,000 s from 1,000 s")
            << 1000000 << 39000 << 40000 << 40000 << QStringLiteral("playing")
            << QStringLiteral("play MP3Play from 40000000");
        QTest::newRow("back 32,768 s") << 39000000 << -32768 << 40000 << 40000 << QStringLiteral("playing")
                                       << QStringLiteral("play MP3Play from 6232000");
        QTest::newRow("back past the start of a long file")
            << 39000000 << -40000 << 40000 << 40000 << QStringLiteral("playing")
            << QStringLiteral("play MP3Play from 0");
    }
    void seekTo()
    {
        QFETCH(int, positionMs);
        QFETCH(int, delta);
        QFETCH(int, listed);
        QFETCH(int, device);
        QFETCH(QString, mode);
        QFETCH(QString, jump);
        FormRig rig;
        DeviceRoutines routines(*rig.form);
        rig.form->state.ListedSeconds = listed;
        rig.form->state.DeviceSeconds = device;
        rig.device->setReply(Position, QString::number(positionMs));
        rig.device->setReply(Mode, mode);

        routines.SeekTo(delta);

        // Two time-format commands, the position and the mode come before the jump; the time
        // format and position after it read the elapsed time back.
        QStringList expected = { TimeFormat, TimeFormat, Position, Mode };
        if (!jump.isEmpty())
            expected << jump;
        expected << TimeFormat << Position;
        QCOMPARE(rig.device->commands, expected);
        // The stub answers the final position read with the same reply, so the elapsed seconds
        // equal the starting position, not the jump's target.
        QCOMPARE(rig.form->state.ElapsedSeconds, double(MillisecondsToSeconds(positionMs)));
    }

    void seekWithNothingOpen()
    {
        FormRig rig;
        DeviceRoutines routines(*rig.form);
        // Every status command fails with 263, as when nothing is open: no jump is sent and the
        // elapsed seconds drop from 42 to 0.
        rig.device->setResultForPrefix(QStringLiteral("status"), 263);
        rig.form->state.ElapsedSeconds = 42;
        routines.SeekTo(20);
        QVERIFY(!rig.device->commands.join(QLatin1Char('\n')).contains(QStringLiteral("from")));
        QCOMPARE(rig.form->state.ElapsedSeconds, 0.0);
    }

    void pauseAndResume()
    {
        FormRig rig;
        DeviceRoutines routines(*rig.form);
        routines.MP3Pause();
        routines.MP3Resume();
        // Pause and resume each send one command, with no status query first.
        QCOMPARE(rig.device->commands,
            QStringList({ QStringLiteral("pause MP3Play"), QStringLiteral("resume MP3Play") }));
    }

    // Tools -> Even Loudness, after the Options and checked at every start:
    // the device is told once as the player starts and at each switch, by
    // the menu or by the program, and never with a command string.
    void evenLoudnessFollowsTheMenu_data()
    {
        QTest::addColumn<QList<bool>>("checks"); // set on the item in turn
        QTest::addColumn<QList<bool>>("told");
        QTest::newRow("at start") << QList<bool> {} << QList<bool> { true };
        QTest::newRow("unchecked") << QList<bool> { false } << QList<bool> { true, false };
        QTest::newRow("checked again") << QList<bool> { false, true } << QList<bool> { true, false, true };
        QTest::newRow("checked while checked") << QList<bool> { true } << QList<bool> { true };
    }
    void evenLoudnessFollowsTheMenu()
    {
        QFETCH(QList<bool>, checks);
        QFETCH(QList<bool>, told);
        // The whole player is needed: it checks the item at start and tells the device once.
        PlayerRig rig;
        QAction *item = rig.form().mEvenLoud;
        QCOMPARE(item->text(), QStringLiteral("Even Loudness"));
        QVERIFY(item->isCheckable() && item->isChecked());
        const QMenu *tools = rig.form().findChild<QMenu *>(QStringLiteral("mTools"));
        QVERIFY(tools);
        // The item must sit after Options within the Tools menu.
        QVERIFY(tools->actions().indexOf(item) > tools->actions().indexOf(rig.form().mOpzioni));
        bool first = true;
        // Only the first change comes through trigger, as a click would, and later ones through
        // setChecked. In the "checked while checked" row the item is already checked, so
        // setChecked(true) changes nothing and the device hears only the true from the start.
        for (const bool check : checks) {
            // The user's click the first time, the program's after.
            if (first && check != item->isChecked())
                item->trigger();
            else
                item->setChecked(check);
            first = false;
        }
        // With no checks the item stays checked as it started.
        QCOMPARE(item->isChecked(), checks.value(checks.size() - 1, true));
        // The recording device logs each state it is told, in order, starting with the one given
        // at start.
        QCOMPARE(rig.device->evenLoudness, told);
        QVERIFY(rig.device->commands.isEmpty());
    }
};

QTEST_MAIN(TestDeviceRoutines)
#include "tst_deviceroutines.moc"
