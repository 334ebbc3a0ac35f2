#include "details/tagfiledetails.h"
#include "playerrig.h"
#include "recordingdevice.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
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
        f.ListOrigini->addItem(QStringLiteral("01-") + folder);
        for (const QString &name : names)
            f.ListB->addItem(QStringLiteral("01-") + name);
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
            if (f.TimeMusic->isActive() && !f.isBusy()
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
        QTest::qWait(600); // one tick of the clock
        f.ComPlayPause->click();
        rig.settle();
        QCOMPARE(f.state.PauseState, 2);
        QVERIFY(!f.TimeMusic->isActive());
        const int atPause = position();
        const double elapsedAtPause = f.state.ElapsedSeconds;
        const QString shownAtPause = f.TempOra->text();
        QVERIFY2(atPause > 0 && atPause < 1500, qPrintable(QString::number(atPause)));

        QTest::qWait(700);
        QVERIFY(qAbs(position() - atPause) <= 30);
        QCOMPARE(f.state.ElapsedSeconds, elapsedAtPause);
        QCOMPARE(f.TempOra->text(), shownAtPause);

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
};

QTEST_MAIN(TestPlaythrough)
#include "tst_playthrough.moc"
