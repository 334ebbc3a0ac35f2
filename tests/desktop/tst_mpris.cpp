// The media player on a private session bus, driven by playerctl (a real
// MPRIS client) and by plain D-Bus calls: every request goes through the
// handler of its button and does nothing where that button is disabled.
#include "desktop/mediaplayer.h"
#include "desktoprig.h"
#include "listentries.h"
#include "privatebus.h"
#include "routines/offthread.h"
#include "ui/form1.h"

#include <QAction>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

using namespace tunvaro;
using namespace tunvaro::test;

namespace {

// Tests the program's MPRIS interface by publishing a test rig's player on a private bus and
// driving it two ways: with playerctl runs, and with method and Properties calls from the bus's
// client connection. Each test builds a fresh rig with publishedRig and sends requests. It then
// checks the window's widgets and state, the device commands drained with newCommands, property
// values read back with get, and the PropertiesChanged payloads that onPropertiesChanged collects
// into changes. initTestCase starts the bus, finds playerctl and subscribes to PropertiesChanged
// once for every test, and init empties changes before each one.
const QString Service = QStringLiteral("org.mpris.MediaPlayer2.tunvaro");
const QString Path = QStringLiteral("/org/mpris/MediaPlayer2");
const QString Root = QStringLiteral("org.mpris.MediaPlayer2");
const QString PlayerIface = QStringLiteral("org.mpris.MediaPlayer2.Player");
// The standard properties interface: Get and Set go through it, and PropertiesChanged is
// subscribed on it.
const QString Properties = QStringLiteral("org.freedesktop.DBus.Properties");

} // namespace

// A QObject so that onPropertiesChanged can be connected by its SLOT signature; the moc output
// included at the end supplies the meta-object for a class declared in a .cpp file.
class TestMpris : public QObject {
    Q_OBJECT

public:
    // Records the PropertiesChanged signals the client sees.
    QList<QVariantMap> changes;

public slots:
    // The third argument, the invalidated property names, is ignored. Entries pile up across a
    // test until init or the test itself clears them.
    void onPropertiesChanged(const QString &iface, const QVariantMap &changed, const QStringList &)
    {
        // Only Player changes are kept, so the Root interface's announcements never reach the
        // tests' checks.
        if (iface == PlayerIface)
            changes.append(changed);
    }

private:
    // Created in initTestCase and reset in cleanupTestCase, so one bus serves every test; each rig
    // publishes onto it in turn.
    std::unique_ptr<PrivateBus> m_bus;
    // Full path found in initTestCase; the test case fails there if it is empty.
    QString m_playerctl;

    // A call from the client's connection, waited for with the event loop
    // running (the player answers on the same thread).
    QDBusMessage call(const QString &iface, const QString &method, const QVariantList &args = {})
    {
        // Addressed to the well-known name, so the call reaches whichever rig holds the name at
        // that moment.
        QDBusMessage msg = QDBusMessage::createMethodCall(Service, Path, iface, method);
        msg.setArguments(args);
        // The 10 s call timeout is shorter than the 15 s wait, so a silent player normally ends as
        // an error reply before the warning is reached.
        QDBusPendingCall pending = m_bus->client().asyncCall(msg, 10000);
        if (!QTest::qWaitFor([&] { return pending.isFinished(); }, 15000))
            qWarning("no answer from the player");
        // On a timeout or a failure this is an error message, which callers detect through type().
        return pending.reply();
    }
    QVariant get(const QString &iface, const QString &name)
    {
        // Get takes the interface name, then the property name.
        const QDBusMessage reply = call(Properties, QStringLiteral("Get"), { iface, name });
        // A failed Get gives an invalid QVariant, which reads as false, 0 or an empty string in
        // the checks.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        // Get's single out-argument is a variant, delivered wrapped in QDBusVariant; unwrapping it
        // gives the property's own value.
        return qvariant_cast<QDBusVariant>(reply.arguments().at(0)).variant();
    }
    // Metadata arrives as a D-Bus dictionary of string to variant, which qdbus_cast turns into a
    // QVariantMap; a failed Get gives an empty map.
    QVariantMap metadata() { return qdbus_cast<QVariantMap>(get(PlayerIface, QStringLiteral("Metadata"))); }
    QDBusMessage set(const QString &name, const QVariant &value)
    {
        // Set wants the value as a D-Bus variant, hence the QDBusVariant wrapper; the interface is
        // always Player. The reply is returned so tests can check that a Set was answered normally
        // even when its value was ignored.
        return call(Properties, QStringLiteral("Set"),
            { PlayerIface, name, QVariant::fromValue(QDBusVariant(value)) });
    }
    QString playerctl(const QStringList &args)
    {
        // --player=tunvaro limits playerctl to this player's bus name; runOnBus points it at the
        // private bus's address.
        const ToolResult r = runOnBus(
            m_bus->address(), m_playerctl, QStringList { QStringLiteral("--player=tunvaro") } + args);
        // What the request started off the window's thread (a file being
        // opened) is done before the test looks.
        if (!QTest::qWaitFor([] { return pendingWork() == 0; }, 10000))
            return QStringLiteral("(work still running 10 s after the request)");
        // Lets queued signals and updates left by the finished work arrive before the caller
        // checks anything.
        QCoreApplication::processEvents();
        // A failure gives a marker text instead of the output, so a comparison with the expected
        // output fails and shows the exit code and stderr.
        if (r.exitCode != 0)
            return QStringLiteral("(failed %1: %2)").arg(r.exitCode).arg(r.err);
        return r.out;
    }
    // A rig published on the bus with the three files in its playlist.
    // listed ("h.mm.ss") and lengthMs, when given, replace the files'
    // 200 s in the details and the device.
    std::unique_ptr<DesktopRig> publishedRig(
        bool withFiles = true, const QString &listed = {}, const QString &lengthMs = {})
    {
        // One rig per test; the returned pointer frees it, and its bus name, when the test
        // returns.
        auto rig = std::make_unique<DesktopRig>();
        // Only seekPastSixteenBits passes listed, together with lengthMs.
        if (!listed.isEmpty()) {
            for (const QString &file : std::as_const(rig->files))
                rig->details->add(file, listed);
            // The device's reply to the length query, in milliseconds.
            rig->device->setReply(QStringLiteral("status MP3Play length"), lengthMs);
        }
        // Files are opened before publishing, so the player is already on the first entry when the
        // bus first sees it.
        if (withFiles)
            rig->openAndWait(rig->files);
        // Only Published::Yes counts; otherwise the warning is logged and the test's later calls
        // fail on their own checks.
        if (rig->desktop().publish(m_bus->player()) != DesktopSession::Published::Yes)
            qWarning("the rig could not take the bus name");
        // Drains the commands from opening the files, so each test sees only those its own
        // requests cause.
        rig->newCommands();
        return rig;
    }

private slots:
    void initTestCase()
    {
        // m_bus is built before any check, so a failed ok() still leaves a bus for cleanupTestCase
        // to reset.
        m_bus = std::make_unique<PrivateBus>();
        QVERIFY2(m_bus->ok(), qPrintable(m_bus->error()));
        m_playerctl = QStandardPaths::findExecutable(QStringLiteral("playerctl"));
        QVERIFY2(!m_playerctl.isEmpty(), "playerctl is not installed (scripts/install-deps.sh installs it)");
        // Matched by sender name, path and interface on the client connection, so the subscription
        // keeps working as rig after rig takes the name.
        QVERIFY(m_bus->client().connect(Service, Path, Properties, QStringLiteral("PropertiesChanged"), this,
            SLOT(onPropertiesChanged(QString, QVariantMap, QStringList))));
    }
    // Drops the private bus after the last test.
    void cleanupTestCase() { m_bus.reset(); }
    // Removes announcements left over from the previous test's rig.
    void init() { changes.clear(); }

    void rootInterface()
    {
        // No files: the root interface's properties do not depend on the playlist.
        auto rig = publishedRig(false);
        // The output is compared whole, so the private bus must carry no other MPRIS player and
        // earlier rigs must have given up the name.
        const ToolResult listed = runOnBus(m_bus->address(), m_playerctl, { QStringLiteral("--list-all") });
        QCOMPARE(listed.out, QStringLiteral("tunvaro"));
        QCOMPARE(get(Root, QStringLiteral("Identity")).toString(), QStringLiteral("Tunvaro"));
        QCOMPARE(get(Root, QStringLiteral("DesktopEntry")).toString(), QStringLiteral("tunvaro"));
        QCOMPARE(get(Root, QStringLiteral("CanQuit")).toBool(), true);
        QCOMPARE(get(Root, QStringLiteral("CanRaise")).toBool(), true);
        QCOMPARE(get(Root, QStringLiteral("HasTrackList")).toBool(), false);

        // The rig's window starts hidden, so Raise is what makes it visible.
        QVERIFY(!rig->form().isVisible());
        call(Root, QStringLiteral("Raise"));
        QVERIFY(rig->form().isVisible());
    }

    // Nothing is current and every transport button is off: each request
    // is refused and the device hears nothing.
    void emptyPlaylistRefusesEverything()
    {
        auto rig = publishedRig(false);
        // With no files, the status is Stopped.
        QCOMPARE(playerctl({ QStringLiteral("status") }), QStringLiteral("Stopped"));
        // playerctl's results are ignored here; only the device commands checked below matter.
        for (const char *command : { "play-pause", "play", "pause", "stop", "next", "previous" })
            playerctl({ QLatin1String(command) });
        // 10,000,000 µs is 10 s, sent as qlonglong because the MPRIS offset is a signed 64-bit
        // integer.
        call(PlayerIface, QStringLiteral("Seek"), { qlonglong(10000000) });
        QCOMPARE(rig->newCommands(), QStringList());
        QCOMPARE(get(PlayerIface, QStringLiteral("CanPlay")).toBool(), false);
        QCOMPARE(get(PlayerIface, QStringLiteral("CanGoNext")).toBool(), false);
        QCOMPARE(get(PlayerIface, QStringLiteral("CanSeek")).toBool(), false);
        // With nothing current, the track id is the MPRIS NoTrack path.
        QCOMPARE(metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(),
            QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
    }

    void playPauseResumeStop()
    {
        auto rig = publishedRig();
        Form1 &f = rig->form();
        // The rig's three files are all in the playlist.
        QCOMPARE(f.playlist.count(), 3);
        QCOMPARE(playerctl({ QStringLiteral("status") }), QStringLiteral("Stopped"));
        QCOMPARE(get(PlayerIface, QStringLiteral("CanPlay")).toBool(), true);

        playerctl({ QStringLiteral("play-pause") });
        // contains rather than equality, because starting a file can send more commands than the
        // play itself.
        QVERIFY(rig->newCommands().contains(QStringLiteral("play MP3Play")));
        QCOMPARE(f.ComPlayPause->toolTip(), QStringLiteral("Pause"));
        QCOMPARE(playerctl({ QStringLiteral("status") }), QStringLiteral("Playing"));
        // Play while playing changes nothing.
        playerctl({ QStringLiteral("play") });
        QCOMPARE(rig->newCommands(), QStringList());

        playerctl({ QStringLiteral("pause") });
        // Exactly one command: a pause sends nothing else.
        QCOMPARE(rig->newCommands(), QStringList { QStringLiteral("pause MP3Play") });
        QCOMPARE(playerctl({ QStringLiteral("status") }), QStringLiteral("Paused"));
        playerctl({ QStringLiteral("play") });
        QCOMPARE(rig->newCommands(), QStringList { QStringLiteral("resume MP3Play") });
        QCOMPARE(playerctl({ QStringLiteral("status") }), QStringLiteral("Playing"));

        // Stop while paused stops: the file is closed and the entry stays
        // prepared, though the window's own Stop is off while paused.
        playerctl({ QStringLiteral("pause") });
        QCOMPARE(rig->newCommands(), QStringList { QStringLiteral("pause MP3Play") });
        QVERIFY(!f.ComStop->isEnabled());
        playerctl({ QStringLiteral("stop") });
        // Stop while paused sends the stop first and then closes every file, in that order.
        QCOMPARE(rig->newCommands(),
            (QStringList { QStringLiteral("stop MP3Play"), QStringLiteral("close all") }));
        QCOMPARE(playerctl({ QStringLiteral("status") }), QStringLiteral("Stopped"));
        QCOMPARE(f.ComPlayPause->toolTip(), QStringLiteral("Play"));
        QVERIFY(f.ComPlayPause->isEnabled());
        // Stopping clears the paused state, so the next play starts the file again instead of
        // resuming.
        QCOMPARE(f.state.PauseState, PauseMode::NotPaused);
        QCOMPARE(get(PlayerIface, QStringLiteral("CanPlay")).toBool(), true);
        playerctl({ QStringLiteral("play") });
        // After the close the file is opened again, so only the play is looked for.
        QVERIFY(rig->newCommands().contains(QStringLiteral("play MP3Play")));
        QCOMPARE(playerctl({ QStringLiteral("status") }), QStringLiteral("Playing"));

        playerctl({ QStringLiteral("stop") });
        const QStringList stopped = rig->newCommands();
        QVERIFY(stopped.contains(QStringLiteral("stop MP3Play")));
        QCOMPARE(playerctl({ QStringLiteral("status") }), QStringLiteral("Stopped"));
        // PlayMode is cleared by stop, which is what ends playback as far as the window is
        // concerned.
        QVERIFY(!f.state.PlayMode);
    }

    void nextPreviousAndMetadata()
    {
        auto rig = publishedRig();
        Form1 &f = rig->form();
        // title|artist|length|url for entry 0; the length 200,000,000 µs is the files' 200 s, and
        // the url is the file's local path as a file URL.
        QCOMPARE(playerctl({ QStringLiteral("metadata"), QStringLiteral("--format"),
                     QStringLiteral("{{title}}|{{artist}}|{{mpris:length}}|{{xesam:url}}") }),
            QStringLiteral("a.mp3|Ann|200000000|") + QUrl::fromLocalFile(rig->files[0]).toString());
        // At index 0 nothing comes before, so CanGoPrevious is false.
        QCOMPARE(get(PlayerIface, QStringLiteral("CanGoPrevious")).toBool(), false);
        // Previous is disabled on the first entry.
        playerctl({ QStringLiteral("previous") });
        // The refused previous left the index where it was.
        QCOMPARE(f.state.CurrentIndex, 0);

        playerctl({ QStringLiteral("next") });
        QCOMPARE(f.state.CurrentIndex, 1);
        // The title is the file's name and the artist comes from the rig's details for that file.
        QCOMPARE(playerctl({ QStringLiteral("metadata"), QStringLiteral("title") }), QStringLiteral("b.mp3"));
        QCOMPARE(playerctl({ QStringLiteral("metadata"), QStringLiteral("artist") }), QStringLiteral("Bo"));
        playerctl({ QStringLiteral("next") });
        QCOMPARE(f.state.CurrentIndex, 2);
        QCOMPARE(get(PlayerIface, QStringLiteral("CanGoNext")).toBool(), false);
        playerctl({ QStringLiteral("next") }); // disabled at the last entry
        QCOMPARE(f.state.CurrentIndex, 2);
        playerctl({ QStringLiteral("previous") });
        QCOMPARE(f.state.CurrentIndex, 1);
        // Prepared, not played: PlayMode was never set.
        QVERIFY(!rig->newCommands().contains(QStringLiteral("play MP3Play")));

        // Each move was announced with the new entry.
        QTRY_VERIFY(!changes.isEmpty());
        // The last announcement comes from the final previous, which moved back to index 1, b.mp3.
        QTRY_COMPARE(qdbus_cast<QVariantMap>(changes.last().value(QStringLiteral("Metadata")))
                         .value(QStringLiteral("xesam:title"))
                         .toString(),
            QStringLiteral("b.mp3"));
    }

    void propertiesChangedFollowTheButtons()
    {
        auto rig = publishedRig();
        playerctl({ QStringLiteral("play") });
        // Waits until some announcement reports Playing; more than one may arrive while the file
        // starts.
        QTRY_VERIFY(std::any_of(changes.begin(), changes.end(), [](const QVariantMap &m) {
            return m.value(QStringLiteral("PlaybackStatus")).toString() == QLatin1String("Playing");
        }));
        // Seeking becomes possible once a file plays, and that is announced too.
        QTRY_VERIFY(std::any_of(changes.begin(), changes.end(),
            [](const QVariantMap &m) { return m.value(QStringLiteral("CanSeek")).toBool(); }));
        // Cleared so the next check sees only what the click causes.
        changes.clear();
        // A click in the window is announced the same way.
        rig->form().ComPlayPause->click();
        QTRY_VERIFY(std::any_of(changes.begin(), changes.end(), [](const QVariantMap &m) {
            return m.value(QStringLiteral("PlaybackStatus")).toString() == QLatin1String("Paused");
        }));
    }

    // Shuffle and LoopStatus read and set the Playback menu's items, and a
    // change either way is announced.
    void shuffleAndLoopStatus_data()
    {
        // The playerctl command, the expected check states of the three Playback menu items, and
        // the LoopStatus text afterwards.
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<bool>("shuffle");
        QTest::addColumn<bool>("repeatList");
        QTest::addColumn<bool>("repeatSong");
        QTest::addColumn<QString>("loop");
        const QString s = QStringLiteral("shuffle");
        const QString l = QStringLiteral("loop");
        // Shuffle on touches neither repeat item, so LoopStatus stays None.
        QTest::newRow("shuffle on") << QStringList { s, QStringLiteral("on") } << true << false << false
                                    << QStringLiteral("None");
        // Playlist maps to Repeat Playlist and Track, in the next row, to Repeat Song; each row
        // checks exactly one item.
        QTest::newRow("loop Playlist") << QStringList { l, QStringLiteral("Playlist") } << false << true
                                       << false << QStringLiteral("Playlist");
        QTest::newRow("loop Track") << QStringList { l, QStringLiteral("Track") } << false << false << true
                                    << QStringLiteral("Track");
    }
    void shuffleAndLoopStatus()
    {
        QFETCH(QStringList, command);
        QFETCH(bool, shuffle);
        QFETCH(bool, repeatList);
        QFETCH(bool, repeatSong);
        QFETCH(QString, loop);
        auto rig = publishedRig();
        Form1 &f = rig->form();
        // Trimmed so that the whitespace around playerctl's output does not matter.
        QCOMPARE(playerctl({ QStringLiteral("shuffle") }).trimmed(), QStringLiteral("Off"));
        QCOMPARE(playerctl({ QStringLiteral("loop") }).trimmed(), QStringLiteral("None"));
        playerctl(command);
        QCOMPARE(f.mShuffle->isChecked(), shuffle);
        QCOMPARE(f.mRepeatList->isChecked(), repeatList);
        QCOMPARE(f.mRepeatSong->isChecked(), repeatSong);
        QCOMPARE(get(PlayerIface, QStringLiteral("Shuffle")).toBool(), shuffle);
        QCOMPARE(get(PlayerIface, QStringLiteral("LoopStatus")).toString(), loop);
        // The announced property depends on the row: Shuffle for the shuffle row, LoopStatus for
        // the loop rows.
        QTRY_VERIFY(std::any_of(changes.begin(), changes.end(), [&](const QVariantMap &m) {
            return m.contains(shuffle ? QStringLiteral("Shuffle") : QStringLiteral("LoopStatus"));
        }));
        // The menu item unchecked in the window is announced and read back.
        changes.clear();
        // The one item the row's command checked.
        QAction *item = shuffle ? f.mShuffle : (repeatList ? f.mRepeatList : f.mRepeatSong);
        item->setChecked(false);
        QTRY_VERIFY(std::any_of(changes.begin(), changes.end(), [&](const QVariantMap &m) {
            return shuffle ? m.value(QStringLiteral("Shuffle")) == QVariant(false)
                           : m.value(QStringLiteral("LoopStatus")) == QVariant(QStringLiteral("None"));
        }));
        // A text no client may send changes nothing.
        QCOMPARE(set(QStringLiteral("LoopStatus"), QStringLiteral("Sometimes")).type(),
            QDBusMessage::ReplyMessage);
        QCOMPARE(get(PlayerIface, QStringLiteral("LoopStatus")).toString(), QStringLiteral("None"));
    }

    // Next with Repeat Playlist on the last entry goes round to the first,
    // and CanGoNext says so.
    void canGoNextFollowsTheOrder()
    {
        auto rig = publishedRig();
        Form1 &f = rig->form();
        // Two steps from index 0 reach the last entry, 2.
        playerctl({ QStringLiteral("next") });
        playerctl({ QStringLiteral("next") });
        QCOMPARE(f.state.CurrentIndex, 2);
        QCOMPARE(get(PlayerIface, QStringLiteral("CanGoNext")).toBool(), false);
        // Repeat Playlist makes the last entry's next wrap round.
        playerctl({ QStringLiteral("loop"), QStringLiteral("Playlist") });
        // A waiting check, in case the menu change reaches CanGoNext only once events have run.
        QTRY_COMPARE(get(PlayerIface, QStringLiteral("CanGoNext")).toBool(), true);
        playerctl({ QStringLiteral("next") });
        // The wrap goes from 2 to 0.
        QCOMPARE(f.state.CurrentIndex, 0);
    }

    // A change made while a step of the transport holds the window is
    // announced once the step has ended, in one PropertiesChanged, and not
    // before: the media player waits for the scheduler's idle().
    void changesDuringAStepWaitForItsEnd()
    {
        auto rig = publishedRig();
        Form1 &f = rig->form();
        playerctl({ QStringLiteral("play") }); // a file plays: the slider is on
        QVERIFY(f.RegVolume->isEnabled());
        // Spies on the media player object itself, so the count does not depend on the bus
        // delivering the signal.
        QSignalSpy announced(&rig->desktop().mediaPlayer(), &MediaPlayer::propertiesChanged);
        {
            // The hold lasts to the end of this block; leaving it ends the step and lets the
            // waiting announcement out.
            const Scheduler::Hold step(rig->player->transport().scheduler());
            // Slider 10 stands for volume (20 - 10) / 20 = 0.5.
            f.RegVolume->setValue(10);
            // Events are run, yet nothing is announced while the hold lasts.
            QCoreApplication::processEvents();
            QCOMPARE(announced.count(), 0);
        }
        // The change comes out exactly once after the step ends.
        QTRY_COMPARE(announced.count(), 1);
        // Argument 1 of the signal is the map of changed properties.
        QCOMPARE(announced.at(0).at(1).toMap().value(QStringLiteral("Volume")).toDouble(), 0.5);
    }

    void volumeThroughTheSlider_data()
    {
        // The volume asked for, the slider value it should give (0 is full, 20 silent), and the
        // caption below the slider.
        QTest::addColumn<double>("asked");
        QTest::addColumn<int>("slider");
        QTest::addColumn<QString>("caption");
        QTest::newRow("half") << 0.5 << 10 << QStringLiteral("50%");
        // 0.26 × 20 = 5.2 steps, which rounds to 5 steps of volume, slider 20 - 5 = 15, shown as
        // 25%.
        QTest::newRow("nearest step") << 0.26 << 15 << QStringLiteral("25%");
        QTest::newRow("silent") << 0.0 << 20 << QStringLiteral("0%");
        // Values above 1 clamp to full, slider 0; negative values clamp to silent, slider 20.
        QTest::newRow("above 1 is full") << 7.5 << 0 << QStringLiteral("100%");
        QTest::newRow("negative is silent") << -3.0 << 20 << QStringLiteral("0%");
        QTest::newRow("infinite is full")
            << std::numeric_limits<double>::infinity() << 0 << QStringLiteral("100%");
    }
    void volumeThroughTheSlider()
    {
        QFETCH(double, asked);
        QFETCH(int, slider);
        QFETCH(QString, caption);
        auto rig = publishedRig();
        Form1 &f = rig->form();
        playerctl({ QStringLiteral("play") }); // a file plays: the slider is on
        QVERIFY(f.RegVolume->isEnabled());
        // 5 stands for (20 - 5) / 20 = 75%.
        f.RegVolume->setValue(5); // 75 %, somewhere else than every row
        // Drains the commands from moving the slider, so the check sees only the Set's.
        rig->newCommands();

        // The Set is answered normally even when the value is clamped.
        QCOMPARE(set(QStringLiteral("Volume"), asked).type(), QDBusMessage::ReplyMessage);
        QCOMPARE(f.RegVolume->value(), slider);
        QCOMPARE(f.lblVol->text(), caption);
        // The device hears 1000 - 50 × slider: slider 10 gives 500, slider 0 gives 1000, slider 20
        // gives 0.
        QCOMPARE(rig->newCommands(),
            QStringList {
                QStringLiteral("setaudio MP3Play volume to ") + QString::number(1000 - 50 * slider) });
        // Reading back gives the slider's step, not the value asked: 0.26 reads as 0.25.
        QCOMPARE(get(PlayerIface, QStringLiteral("Volume")).toDouble(), (20 - slider) / 20.0);
    }

    void volumeRefusals()
    {
        auto rig = publishedRig();
        Form1 &f = rig->form();
        // The slider is disabled until a file plays: nothing moves.
        QVERIFY(!f.RegVolume->isEnabled());
        set(QStringLiteral("Volume"), 0.5);
        // Slider 0 is full volume, the value it starts with.
        QCOMPARE(f.RegVolume->value(), 0);
        QCOMPARE(rig->newCommands(), QStringList());

        playerctl({ QStringLiteral("play") });
        // Drains the commands from starting the file.
        rig->newCommands();
        set(QStringLiteral("Volume"), std::nan(""));
        // NaN is ignored: the slider stays at 0 and the caption at 100%.
        QCOMPARE(f.RegVolume->value(), 0);
        QCOMPARE(f.lblVol->text(), QStringLiteral("100%"));
        QCOMPARE(rig->newCommands(), QStringList());
        // playerctl steps through the same property.
        playerctl({ QStringLiteral("volume"), QStringLiteral("0.25") });
        // 0.25 is 5 steps of volume, slider 15.
        QCOMPARE(f.RegVolume->value(), 15);
        // playerctl prints the value it reads back with six decimals.
        QCOMPARE(playerctl({ QStringLiteral("volume") }), QStringLiteral("0.250000"));
    }

    void seekAndPosition()
    {
        auto rig = publishedRig();
        playerctl({ QStringLiteral("play") });
        // Fast forward is on once a file plays, which the seeks below need.
        QVERIFY(rig->form().ComFastF->isEnabled());
        // playerctl adds the moments since it asked.
        QVERIFY(playerctl({ QStringLiteral("position") }).startsWith(QLatin1String("30.0")));
        // Spies on the media player object, which emits Seeked after each accepted jump.
        QSignalSpy seeked(&rig->desktop().mediaPlayer(), &MediaPlayer::Seeked);
        rig->newCommands();

        // "10+" is a relative Seek: the device's 30 s plus 10 s gives 40 s, sent as 40000 ms.
        playerctl({ QStringLiteral("position"), QStringLiteral("10+") });
        QVERIFY(rig->newCommands().contains(QStringLiteral("play MP3Play from 40000")));
        // The one jump so far gave exactly one Seeked.
        QCOMPARE(seeked.size(), 1);
        // The device still reports 30 s, so 5 s back gives 25 s, not 35 s.
        playerctl({ QStringLiteral("position"), QStringLiteral("5-") });
        QVERIFY(rig->newCommands().contains(QStringLiteral("play MP3Play from 25000")));
        // playerctl's absolute position is a SetPosition for the current track.
        playerctl({ QStringLiteral("position"), QStringLiteral("100") });
        // 100 s is sent as 100000 ms.
        QVERIFY(rig->newCommands().contains(QStringLiteral("play MP3Play from 100000")));
    }

    void seekRefusedOrClamped_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<QString>("expected"); // the jump sent, or empty for none
        // Track ids for entries 0 and 1; entry 0 is current in every row.
        const QVariant current
            = QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/example/tunvaro/entry/0")));
        const QVariant other
            = QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/example/tunvaro/entry/1")));
        const qlonglong huge = std::numeric_limits<qlonglong>::max();
        const qlonglong hugeBack = std::numeric_limits<qlonglong>::min();
        // A huge offset clamps to the file's end, 200 s = 200000 ms.
        QTest::newRow("huge forward: to the end")
            << "Seek" << QVariantList { huge } << "play MP3Play from 200000";
        QTest::newRow("huge back: to the start")
            << "Seek" << QVariantList { hugeBack } << "play MP3Play from 0";
        // 400,000 µs is 0.4 s, too small a step: nothing is sent.
        QTest::newRow("below half a second") << "Seek" << QVariantList { qlonglong(400000) } << QString();
        // SetPosition for a track other than the current one is ignored.
        QTest::newRow("another track")
            << "SetPosition" << QVariantList { other, qlonglong(50000000) } << QString();
        QTest::newRow("no track") << "SetPosition"
                                  << QVariantList { QVariant::fromValue(QDBusObjectPath(QStringLiteral(
                                                        "/org/mpris/MediaPlayer2/TrackList/NoTrack"))),
                                         qlonglong(50000000) }
                                  << QString();
        // Unlike Seek, SetPosition does not clamp: a negative position, one past the end or a huge
        // one is ignored.
        QTest::newRow("negative position")
            << "SetPosition" << QVariantList { current, qlonglong(-1) } << QString();
        // 200,000,001 µs is one microsecond past the 200 s file.
        QTest::newRow("past the end")
            << "SetPosition" << QVariantList { current, qlonglong(200000001) } << QString();
        QTest::newRow("huge position") << "SetPosition" << QVariantList { current, huge } << QString();
        QTest::newRow("current track")
            << "SetPosition" << QVariantList { current, qlonglong(50000000) } << "play MP3Play from 50000";
    }
    void seekRefusedOrClamped()
    {
        QFETCH(QString, method);
        QFETCH(QVariantList, args);
        QFETCH(QString, expected);
        auto rig = publishedRig();
        playerctl({ QStringLiteral("play") });
        rig->newCommands();
        // Every row is answered normally, whether the request was refused or not.
        QCOMPARE(call(PlayerIface, method, args).type(), QDBusMessage::ReplyMessage);
        const QStringList sent = rig->newCommands();
        // Keeps only the jumps, since other commands may be sent around them.
        const QStringList jumps = sent.filter(QStringLiteral("play MP3Play from"));
        QCOMPARE(jumps, expected.isEmpty() ? QStringList() : QStringList { expected });
        // Neither a refusal nor a jump stops playback or changes the entry.
        QCOMPARE(playerctl({ QStringLiteral("status") }), QStringLiteral("Playing"));
        QCOMPARE(rig->form().state.CurrentIndex, 0);
    }

    // A file of 11 h 6' 40" (40,000 s): a jump of more than 32,767 s is sent
    // whole, and one to a point past that too.
    void seekPastSixteenBits_data()
    {
        // The method, the offset or target in seconds, the position the device reports in
        // milliseconds, and the jump expected.
        QTest::addColumn<QString>("method");
        QTest::addColumn<qlonglong>("seconds"); // the offset or the position
        QTest::addColumn<QString>("positionMs"); // where the device is
        QTest::addColumn<QString>("expected");
        // 32,767 s is the largest signed 16-bit value; the next rows go past it.
        QTest::newRow("forward 32,767 s") << "Seek" << 32767LL << "0"
                                          << "play MP3Play from 32767000";
        QTest::newRow("forward 32,768 s") << "Seek" << 32768LL << "0"
                                          << "play MP3Play from 32768000";
        // 1,000 s plus 32,768 s gives 33,768 s.
        QTest::newRow("forward 32,768 s from 1,000 s") << "Seek" << 32768LL << "1000000"
                                                       << "play MP3Play from 33768000";
        // From 39,000 s, back 32,768 s gives 6,232 s.
        QTest::newRow("back 32,768 s") << "Seek" << -32768LL << "39000000"
                                       << "play MP3Play from 6232000";
        QTest::newRow("to 32,768 s") << "SetPosition" << 32768LL << "0"
                                     << "play MP3Play from 32768000";
        // 40,000 s is exactly the file's end, and SetPosition accepts it.
        QTest::newRow("to 40,000 s, the end") << "SetPosition" << 40000LL << "0"
                                              << "play MP3Play from 40000000";
    }
    void seekPastSixteenBits()
    {
        QFETCH(QString, method);
        QFETCH(qlonglong, seconds);
        QFETCH(QString, positionMs);
        QFETCH(QString, expected);
        // The listed length 11.06.40 and the device's 40,000,000 ms both describe the 40,000 s
        // file.
        auto rig = publishedRig(true, QStringLiteral("11.06.40"), QStringLiteral("40000000"));
        playerctl({ QStringLiteral("play") });
        // Forward must be on, as the seeks depend on it.
        QVERIFY(rig->form().state.Controls.forward);
        // Sets where the device says it is, the base for the relative Seek rows.
        rig->device->setReply(QStringLiteral("status MP3Play position"), positionMs);
        rig->newCommands();
        // Seconds to microseconds, kept as a 64-bit integer.
        QVariantList args { seconds * 1000000 };
        // SetPosition takes the current track's id before the position.
        if (method == QLatin1String("SetPosition"))
            args.prepend(
                QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/example/tunvaro/entry/0"))));

        QCOMPARE(call(PlayerIface, method, args).type(), QDBusMessage::ReplyMessage);

        QCOMPARE(rig->newCommands().filter(QStringLiteral("play MP3Play from")), QStringList { expected });
    }

    // Quit closes the window as its close box does: the device is stopped and
    // closed and the program told to end.
    void quitRunsTheWindowsClose()
    {
        auto rig = publishedRig();
        // Counts the window's unloaded signal, which shows that the close went the window's way.
        QSignalSpy unloaded(&rig->form(), &Form1::unloaded);
        // Shown so the Quit closes an open window, as the close box would.
        rig->form().show();
        playerctl({ QStringLiteral("play") });
        rig->newCommands();
        call(Root, QStringLiteral("Quit"));
        // Unloaded exactly once.
        QTRY_COMPARE(unloaded.size(), 1);
        const QStringList sent = rig->newCommands();
        QVERIFY(sent.indexOf(QStringLiteral("stop MP3Play")) >= 0);
        // The file is closed after it was stopped.
        QVERIFY(sent.indexOf(QStringLiteral("close MP3Play")) > sent.indexOf(QStringLiteral("stop MP3Play")));
    }
};

// QTEST_MAIN builds the application and runs each private slot as a test, with init before each
// one.
QTEST_MAIN(TestMpris)
#include "tst_mpris.moc"
