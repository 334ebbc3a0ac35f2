/*
 * Drives DeviceRoutines against the real GStreamer-backed device on short fixture files.
 * initTestCase copies every playback fixture into one temporary folder, so the .asx files find
 * their neighbours there. playsEachType opens each file type, reads back its length, then pauses,
 * resumes, seeks, stops and closes it, checking the playing state after each step.
 * refusedFilesShowTheirReason expects one critical prompt with the device's text and no timer for
 * files the device will not open, and secondOpenIsRefused checks that opening a second file while
 * the MP3Play alias is still open is refused with a prompt naming that alias.
 */
#include "formrig.h"
#include "routines/deviceroutines.h"
#include "playback/gstmcidevice.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tunvaro;
using namespace tunvaro::test;

// The window's device routines driving the real GStreamer device.
class TestDevicePlayback : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // Copies a playback fixture once and returns its target path either way; a name already
    // present is kept, and a failed copy is not reported here.
    QString copyFixture(const QString &name)
    {
        const QString target = m_dir.filePath(name);
        if (!QFile::exists(target))
            QFile::copy(QStringLiteral(TUNVARO_FIXTURES_DIR "/playback/") + name, target);
        return target;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The .asx fixtures point at their neighbours by relative paths.
        const QDir fixtures(QStringLiteral(TUNVARO_FIXTURES_DIR "/playback"));
        for (const QString &name : fixtures.entryList(QDir::Files))
            copyFixture(name);
    }

    // One row per file type the player lists, the .asx playlist included.
    void playsEachType_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("mp3") << QStringLiteral("tone.mp3");
        QTest::newRow("wav") << QStringLiteral("tone.wav");
        QTest::newRow("wma") << QStringLiteral("tone.wma");
        QTest::newRow("mid") << QStringLiteral("tune.mid");
        QTest::newRow("asx") << QStringLiteral("playlist.asx");
    }
    void playsEachType()
    {
        QFETCH(QString, file);
        FormRig rig(std::make_unique<GstMciDevice>());
        DeviceRoutines routines(*rig.form);
        PlayerState &st = rig.form->state;
        // The volume is set before the open so the open is followed by a volume of 500 rather than
        // the 1000 that an untouched volume text gives.
        st.VolumeText = SpacedNumber(500);

        routines.MP3Play(0, m_dir.filePath(file));

        // On failure the first prompt's text is printed, which names why the device refused the
        // file.
        QVERIFY2(rig.prompts->shown.isEmpty(), qPrintable(rig.prompts->shown.value(0).text));
        QVERIFY(routines.IsPlaying());
        QVERIFY(rig.form->TimeMusic->isActive());
        QCOMPARE(st.DeviceSeconds, 2); // 1.5 s and a little more round to 2
        QCOMPARE(st.ListedSeconds, 2); // nothing listed: the device's length counts
        QCOMPARE(rig.form->Durata->text(), QStringLiteral(" 0' 02\""));

        routines.MP3Pause();
        QVERIFY(!routines.IsPlaying());
        routines.MP3Resume();
        QVERIFY(routines.IsPlaying());

        // A jump back 20 s from under two seconds in lands at the start, so the elapsed seconds
        // read 0 and play goes on.
        routines.SeekTo(-20);
        QVERIFY(routines.IsPlaying());
        QCOMPARE(st.ElapsedSeconds, 0.0);

        // Stop and close go to the device as raw command strings; after close all nothing is open
        // and the position reads 0.
        rig.form->device().sendString(QStringLiteral("stop MP3Play"));
        QVERIFY(!routines.IsPlaying());
        rig.form->device().sendString(QStringLiteral("close all"));
        QCOMPARE(routines.GetPositionInSec(), 0);
    }

    // Two fixtures the device cannot play: one broken and one empty.
    void refusedFilesShowTheirReason_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("broken") << QStringLiteral("broken.mp3");
        QTest::newRow("empty") << QStringLiteral("empty.mp3");
    }
    void refusedFilesShowTheirReason()
    {
        QFETCH(QString, file);
        FormRig rig(std::make_unique<GstMciDevice>());
        DeviceRoutines routines(*rig.form);
        routines.MP3Play(0, m_dir.filePath(file));
        // Exactly one prompt: the refused open stops MP3Play before anything else could raise
        // another.
        QCOMPARE(rig.prompts->shown.size(), 1);
        QVERIFY(!rig.prompts->shown.constFirst().text.isEmpty());
        QCOMPARE(rig.prompts->shown.constFirst().icon, Prompts::Icon::Critical);
        QVERIFY(!rig.form->TimeMusic->isActive());
        QVERIFY(!routines.IsPlaying());
    }

    // The first file stays open under the MP3Play alias, so the second open must be refused, and
    // its prompt names the alias.
    void secondOpenIsRefused()
    {
        FormRig rig(std::make_unique<GstMciDevice>());
        DeviceRoutines routines(*rig.form);
        routines.MP3Play(0, m_dir.filePath(QStringLiteral("tone.wav")));
        routines.MP3Play(0, m_dir.filePath(QStringLiteral("tone.mp3")));
        QCOMPARE(rig.prompts->shown.size(), 1);
        QVERIFY(rig.prompts->shown.constFirst().text.contains(QStringLiteral("MP3Play")));
    }
};

QTEST_MAIN(TestDevicePlayback)
#include "tst_deviceplayback.moc"
