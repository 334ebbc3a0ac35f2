// An album kept as one FLAC with a cue sheet beside it, on the whole player
// with the real GStreamer device and the real file details: the folder lists
// its three tracks, a group adds them, and they play through in one open of
// the file, each shown with its own details, with no gap between them.
#include "details/tagfiledetails.h"
#include "playerrig.h"
#include "recordingdevice.h"
#include "routines/candidates.h"
#include "routines/folders.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace tunvaro;
using namespace tunvaro::test;

namespace {

// The album fixture: three seconds, one song a second. The sheet was
// written for a .wav, as rippers write it.
const QByteArray Sheet = "REM DATE 1988\r\n"
                         "PERFORMER \"Band\"\r\n"
                         "FILE \"album.wav\" WAVE\r\n"
                         "  TRACK 01 AUDIO\r\n    TITLE \"One\"\r\n    INDEX 01 00:00:00\r\n"
                         "  TRACK 02 AUDIO\r\n    TITLE \"Two\"\r\n    PERFORMER \"Guest\"\r\n"
                         "    INDEX 01 00:01:00\r\n"
                         "  TRACK 03 AUDIO\r\n    TITLE \"Three\"\r\n    INDEX 01 00:02:00\r\n";

} // namespace

class TestCuePlay : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_folder;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_folder = m_dir.path() + QLatin1Char('/');
        QVERIFY(QFile::copy(QStringLiteral(TUNVARO_FIXTURES_DIR "/playback/album.flac"),
            m_folder + QStringLiteral("album.flac")));
        QFile sheet(m_folder + QStringLiteral("album.cue"));
        QVERIFY(sheet.open(QIODevice::WriteOnly) && sheet.write(Sheet) == Sheet.size());
    }

    void playsThroughItsTracks()
    {
        auto recording = std::make_unique<RecordingDevice>();
        RecordingDevice &device = *recording;
        PlayerRig rig(std::move(recording), std::make_unique<TagFileDetails>());
        Form1 &f = rig.form();

        rig.dialogs->answers.append(m_folder + QStringLiteral("album.flac"));
        rig.player->folders().ComOpen_Click();
        rig.settle();
        const QStringList tracks { QStringLiteral("01-album.flac 01. One"),
            QStringLiteral("01-album.flac 02. Two"), QStringLiteral("01-album.flac 03. Three") };
        QCOMPARE(itemsOf(f.ListA), tracks);

        f.DaQui->setText(QStringLiteral("1"));
        f.Quanti->setText(QStringLiteral("all"));
        f.Tempo->setText(QStringLiteral("0"));
        rig.player->candidates().comAddG_Click();
        rig.settle();
        QCOMPARE(itemsOf(f.ListB), tracks);
        // Three songs of a second each.
        QTRY_COMPARE_WITH_TIMEOUT(f.DuPlist->text(), QStringLiteral("Tot.Time=  0' 3\""), 5000);

        f.ComPlayPause->click();
        rig.settle();
        QCOMPARE(f.TxtFile->text(), QStringLiteral("File nr.1 - album.flac 01. One"));
        QCOMPARE(f.txtArtist->text(), QStringLiteral("Artist: Band"));
        QCOMPARE(f.txtYear->text(), QStringLiteral("Year: 1988"));
        QTRY_COMPARE_WITH_TIMEOUT(f.TxtFile->text(), QStringLiteral("File nr.2 - album.flac 02. Two"), 5000);
        QCOMPARE(f.txtArtist->text(), QStringLiteral("Artist: Guest"));
        QTRY_COMPARE_WITH_TIMEOUT(
            f.TxtFile->text(), QStringLiteral("File nr.3 - album.flac 03. Three"), 5000);
        // One open of the file for the whole album: each track went on
        // inside the stream.
        QCOMPARE(device.opens(), 1);
        QCOMPARE(device.chainedCount(QStringLiteral("MP3Play")), 2);
        QTRY_VERIFY_WITH_TIMEOUT(!f.state.PlayMode, 5000);
        QCOMPARE(int(f.state.CurrentIndex), 2);
    }
};

QTEST_MAIN(TestCuePlay)
#include "tst_cueplay.moc"
