#include "../support/namedpipe.h"
#include "details/tagfiledetails.h"

#include <QTemporaryDir>
#include <QTest>

using namespace tunvaro;
using namespace tunvaro::test;

// A named pipe or a device node among the sound files reads as a missing
// file, from its status alone: opening a pipe for reading would wait for a
// writer for ever. The watchdog gives such a reader an end of file after a
// second, so a lookup that blocks fails the test instead of hanging it.
class TestNonRegularFileDetails : public QObject {
    Q_OBJECT

private slots:
    void specialFilesAreMissing_data()
    {
        QTest::addColumn<QString>("folder"); // empty: the temporary folder
        QTest::addColumn<QString>("name");
        QTest::newRow("named pipe song.mp3") << QString() << QStringLiteral("song.mp3");
        QTest::newRow("named pipe tune.mid") << QString() << QStringLiteral("tune.mid");
        QTest::newRow("named pipe list.asx") << QString() << QStringLiteral("list.asx");
        QTest::newRow("device node") << QStringLiteral("/dev/") << QStringLiteral("zero");
    }
    void specialFilesAreMissing()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QTemporaryDir dir;
        if (folder.isEmpty()) {
            folder = dir.path() + QLatin1Char('/');
            QVERIFY(makeNamedPipe(folder + name));
        }
        TagFileDetails details;
        FileInfo info { true, QStringLiteral("stale"), {}, {} };
        {
            PipeWatchdog watchdog(folder + name, std::chrono::seconds(1));
            info = details.lookup(folder, name);
            QVERIFY2(!watchdog.fired(), "the lookup blocked on the file");
        }
        QVERIFY(!info.exists);
        QVERIFY(info.duration.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestNonRegularFileDetails)
#include "tst_nonregularfiledetails.moc"
