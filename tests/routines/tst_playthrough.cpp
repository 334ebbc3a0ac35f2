#include "details/tagfiledetails.h"
#include "listentries.h"
#include "playerrig.h"
#include "recordingdevice.h"
#include "stalledstream.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tunvaro;
using namespace tunvaro::test;

// The player with the real GStreamer device and the real file details,
// playing short real files (1.5 s each) in real time.
class TestPlaythrough : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_folder;

    void copyFixture(const QString &name, const QString &as)
    {
        QVERIFY(QFile::copy(QStringLiteral(TUNVARO_FIXTURES_DIR "/playback/") + name, m_folder + as));
    }

    // The playlist of folder 01 as the editing would leave it.
    static void fill(Form1 &f, const QString &folder, const QStringList &names)
    {
        test::addFolders(f.folders, QStringLiteral("01-") + folder);
        for (const QString &name : names)
            test::addEntries(f.playlist, QStringLiteral("01-") + name);
        f.ComPlayPause->setEnabled(true);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_folder = m_dir.path() + QLatin1Char('/');
        copyFixture(QStringLiteral("tone.wav"), QStringLiteral("one.wav"));
        copyFixture(QStringLiteral("tone.mp3"), QStringLiteral("three.mp3"));
    }

    // One, a missing two, three: played to the end by the clock alone,
    // the missing one passed over, and the window left Finished.
    void playsToTheEnd()
    {
        auto recording = std::make_unique<RecordingDevice>();
        RecordingDevice *device = recording.get();
        PlayerRig rig(std::move(recording), std::make_unique<TagFileDetails>());
        Form1 &f = rig.form();
        fill(f, m_folder,
            { QStringLiteral("one.wav"), QStringLiteral("two (missing).mp3"), QStringLiteral("three.mp3") });
        QList<int> started; // the entries as they start, seen by the clock's ticks
        connect(f.TimeMusic, &QTimer::timeout, this, [&] {
            // A tick while an entry is being prepared is not one the player counts.
            if (f.TimeMusic->isActive() && !rig.player->transport().stepUnderWay()
                && (started.isEmpty() || started.last() != f.state.CurrentIndex))
                started << f.state.CurrentIndex;
        });

        f.ComPlayPause->click();
        rig.settle();
        QCOMPARE(f.TxtFile->text(), QStringLiteral("File nr.1 - one.wav"));
        QCOMPARE(f.Durata->text(), QStringLiteral(" 02\"")); // 1.5 s listed; no minutes shown
        QVERIFY(f.ComFastF->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!f.state.PlayMode, 15000);

        QVERIFY2(rig.prompts->shown.isEmpty(), qPrintable(rig.prompts->shown.value(0).text));
        QCOMPARE(device->opens(), 2);
        QCOMPARE(started, (QList<int> { 0, 2 }));
        QCOMPARE(int(f.state.CurrentIndex), 2);
        QVERIFY(!f.TimeMusic->isActive());
        QVERIFY(!f.ComPlayPause->isEnabled());
        QVERIFY(!f.ComStop->isEnabled() && !f.ComFastB->isEnabled() && !f.ComFastF->isEnabled());
        QVERIFY(!f.RegVolume->isEnabled());
        QVERIFY(f.ComClose->isEnabled());
        QVERIFY(f.ComPrev->isEnabled() && !f.ComNext->isEnabled());
        QCOMPARE(f.TempOra->text(), QStringLiteral("0"));
        QCOMPARE(f.Durata->text(), QStringLiteral("0'00\""));
        QCOMPARE(f.ProgSong->value(), 0);
        QCOMPARE(f.TxtFile->text(), QStringLiteral("File nr.3 - three.mp3"));
        QCOMPARE(device->commands.last(), QStringLiteral("close all"));
        // The device really is closed: its mode has no answer.
        QString mode;
        f.device().sendString(QStringLiteral("status MP3Play mode"), &mode);
        QVERIFY(mode.isEmpty());
    }

    // A pause holds the device's position and the elapsed count; the resume
    // goes on from there and the file still plays to its end.
    void pauseKeepsThePosition()
    {
        PlayerRig rig(std::make_unique<GstMciDevice>(), std::make_unique<TagFileDetails>());
        Form1 &f = rig.form();
        fill(f, m_folder, { QStringLiteral("three.mp3") });
        const auto position = [&f] {
            f.device().sendString(QStringLiteral("set MP3Play time format milliseconds"));
            QString reply;
            f.device().sendString(QStringLiteral("status MP3Play position"), &reply);
            return reply.toInt();
        };

        f.ComPlayPause->click();
        rig.settle();
        // The clock's first tick.
        QTRY_VERIFY_WITH_TIMEOUT(f.state.ElapsedSeconds >= 0.5, 2000);
        f.ComPlayPause->click();
        rig.settle();
        QCOMPARE(f.state.PauseState, PauseMode::Paused);
        QVERIFY(!f.TimeMusic->isActive());
        const int atPause = position();
        const double elapsedAtPause = f.state.ElapsedSeconds;
        const QString shownAtPause = f.TempOra->text();
        QVERIFY2(atPause > 0 && atPause < 1500, qPrintable(QString::number(atPause)));

        // Nothing moves for longer than a tick of the clock; the first move
        // ends the wait.
        const bool moved = QTest::qWaitFor(
            [&] {
                return qAbs(position() - atPause) > 30 || f.state.ElapsedSeconds != elapsedAtPause
                    || f.TempOra->text() != shownAtPause;
            },
            700);
        QVERIFY2(!moved, qPrintable(QStringLiteral("%1 -> %2 ms").arg(atPause).arg(position())));

        QElapsedTimer resumed;
        resumed.start();
        f.ComPlayPause->click();
        rig.settle();
        QVERIFY(f.TimeMusic->isActive());
        QVERIFY(position() >= atPause - 30);
        QTRY_VERIFY_WITH_TIMEOUT(!f.state.PlayMode, 5000);
        // What was left of the file played after the resume, not all of it.
        QVERIFY2(resumed.elapsed() >= 1541 - atPause - 100, qPrintable(QString::number(resumed.elapsed())));
        QVERIFY(rig.prompts->shown.isEmpty());
    }

    // An .asx names a stream on a local socket whose connections the system
    // takes and that never answers, so opening it ahead would wait out the
    // whole open timeout (15 s). Stop (after Next while playing) and Next
    // (after Play on the prepared stream) answer at once, the window is free
    // again within a moment, and the player goes on as usual: the file
    // after the stream plays.
    void stalledStreamHoldsNothing_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("Stop") << QStringLiteral("stop");
        QTest::newRow("Next") << QStringLiteral("next");
    }
    void stalledStreamHoldsNothing()
    {
        QFETCH(QString, command);
        StalledStream stream;
        QVERIFY(stream.writeAsx(m_folder + QStringLiteral("stalled.asx")));
        auto recording = std::make_unique<RecordingDevice>();
        RecordingDevice *device = recording.get();
        PlayerRig rig(std::move(recording), std::make_unique<TagFileDetails>());
        Form1 &f = rig.form();
        fill(f, m_folder,
            { QStringLiteral("one.wav"), QStringLiteral("stalled.asx"), QStringLiteral("three.mp3") });
        if (command == QLatin1String("stop")) {
            f.ComPlayPause->click();
            rig.settle();
            QVERIFY(f.ComStop->isEnabled());
            // The clock's first tick turns Next on.
            QTRY_VERIFY_WITH_TIMEOUT(f.ComNext->isEnabled(), 1000);
            f.ComNext->click();
        } else {
            f.state.CurrentIndex = 1;
            rig.player->transport().PlayCurrent();
            rig.settle();
            QVERIFY(f.ComNext->isEnabled());
            f.ComPlayPause->click();
        }
        // The stream's source has connected and waits for its answer.
        QVERIFY(QTest::qWaitFor([&stream] { return stream.connected(0); }, 10000));
        QVERIFY(rig.player->transport().stepUnderWay());
        device->commands.clear();

        QElapsedTimer clock;
        clock.start();
        if (command == QLatin1String("stop"))
            f.ComStop->click();
        else
            f.ComNext->click();
        const qint64 answered = clock.elapsed();
        const bool freed = QTest::qWaitFor([&rig] { return !rig.player->transport().stepUnderWay(); }, 5000);
        const qint64 free = clock.elapsed();
        qInfo("%s answered in %lld ms while the stream stalled; the window was free after %lld ms",
            qPrintable(command), answered, free);
        QVERIFY2(answered < 100, qPrintable(QString::number(answered)));
        QVERIFY(freed);
        QVERIFY2(free < 1000, qPrintable(QString::number(free)));
        rig.settle();
        QVERIFY2(rig.prompts->shown.isEmpty(), qPrintable(rig.prompts->shown.value(0).text));

        if (command == QLatin1String("stop")) {
            QCOMPARE(int(f.state.CurrentIndex), 1);
            QVERIFY(!f.state.PlayMode);
            QCOMPARE(device->commands,
                (QStringList { QStringLiteral("stop MP3Play"), QStringLiteral("close all") }));
            QVERIFY(f.ComNext->isEnabled());
            f.ComNext->click();
            rig.settle();
            f.ComPlayPause->click();
            rig.settle();
        }
        QCOMPARE(int(f.state.CurrentIndex), 2);
        QString mode;
        f.device().sendString(QStringLiteral("status MP3Play mode"), &mode);
        QCOMPARE(mode, QStringLiteral("playing"));
        f.device().sendString(QStringLiteral("close all"));
    }
};

QTEST_MAIN(TestPlaythrough)
#include "tst_playthrough.moc"
