#include "../support/namedpipe.h"
#include "details/tagfiledetails.h"
#include "listentries.h"
#include "playback/gstmcidevice.h"
#include "playerrig.h"
#include "routines/candidates.h"
#include "routines/folders.h"

#include <QFile>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tunvaro;
using namespace tunvaro::test;

// A named pipe called song.mp3 beside real sound files, with the real device
// and the real file details: the folder scan leaves it out, and loaded as a
// single file it is totalled and played over as a missing file. Opening a
// pipe for reading waits for a writer for ever; the watchdog gives such a
// reader an end of file after a while, so anything that blocks on it fails
// the test instead of hanging it.
class TestNamedPipeEntries : public QObject {
    Q_OBJECT

private slots:
    void neverBlocksTheWindow()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + QLatin1Char('/');
        QVERIFY(QFile::copy(
            QStringLiteral(TUNVARO_FIXTURES_DIR "/playback/tone.mp3"), folder + QStringLiteral("a.mp3")));
        QVERIFY(QFile::copy(
            QStringLiteral(TUNVARO_FIXTURES_DIR "/playback/tone.wav"), folder + QStringLiteral("b.wav")));
        const QString pipe = folder + QStringLiteral("song.mp3");
        QVERIFY(makeNamedPipe(pipe));

        PlayerRig rig(std::make_unique<GstMciDevice>(), std::make_unique<TagFileDetails>());
        Form1 &f = rig.form();
        PipeWatchdog watchdog(pipe, std::chrono::seconds(10));

        // The scan takes the sound files only.
        rig.dialogs->answers.append(folder + QStringLiteral("a.mp3"));
        rig.player->folders().ComOpen_Click();
        rig.settle();
        QCOMPARE(itemsOf(f.ListA), (QStringList { QStringLiteral("01-a.mp3"), QStringLiteral("01-b.wav") }));

        test::selectRow(f.ListA, 0);
        rig.player->candidates().ListA_DblClick();
        QCOMPARE(itemsOf(f.ListB), QStringList { QStringLiteral("01-a.mp3") });
        const QString total = f.DuPlist->text();

        // Loaded as a single file, the pipe counts as a missing file: it
        // adds nothing to the total, not even the stand-in length of a file
        // without one.
        rig.dialogs->answers.append(pipe);
        rig.player->folders().mLoad_Click();
        QCOMPARE(
            itemsOf(f.ListB), (QStringList { QStringLiteral("01-a.mp3"), QStringLiteral("01-song.mp3") }));
        QCOMPARE(f.DuPlist->text(), total);

        // Played through: a.mp3 plays, then the pipe is found missing and
        // the device is never asked to open it (no error box).
        f.ComPlayPause->click();
        rig.settle();
        QVERIFY(f.TimeMusic->isActive());
        QTRY_VERIFY_WITH_TIMEOUT(f.state.CurrentIndex == 1 && !f.TimeMusic->isActive(), 10000);
        QVERIFY(f.state.FileMissing);
        QVERIFY2(rig.prompts->shown.isEmpty(), qPrintable(rig.prompts->shown.value(0).text));
        QVERIFY(!watchdog.fired());
    }
};

QTEST_MAIN(TestNamedPipeEntries)
#include "tst_namedpipeentries.moc"
