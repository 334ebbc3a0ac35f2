// A file opened ahead at a point: the play from that point starts there at
// once, a plain play still starts at the beginning, and a point outside the
// file leaves it at the beginning.
#include "../support/playbackfixtures.h"
#include "core/mciquote.h"
#include "playback/gstmcidevice.h"

#include <QTest>

using namespace tunvaro;

namespace {

using tunvaro::test::fixture;
using tunvaro::test::openCommand;

qint64 positionOf(GstMciDevice &device)
{
    QString reply;
    device.sendString(QStringLiteral("status MP3Play position"), &reply);
    return reply.toLongLong();
}

} // namespace

class TestPreparedAt : public QObject {
    Q_OBJECT

private slots:
    // tone.wav lasts 1500 ms. lowest and highest bound where the file stands
    // once the play command has returned.
    void preparedAtAPoint_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<qint64>("preparedAt");
        QTest::addColumn<QString>("play");
        QTest::addColumn<qint64>("lowest");
        QTest::addColumn<qint64>("highest");
        QTest::newRow("wav, played from its point")
            << "tone.wav" << qint64(700) << "play MP3Play from 700" << qint64(700) << qint64(900);
        QTest::newRow("mp3, played from its point")
            << "tone.mp3" << qint64(700) << "play MP3Play from 700" << qint64(700) << qint64(900);
        QTest::newRow("played from elsewhere")
            << "tone.wav" << qint64(700) << "play MP3Play from 300" << qint64(300) << qint64(500);
        QTest::newRow("plain play starts at the beginning")
            << "tone.wav" << qint64(700) << "play MP3Play" << qint64(0) << qint64(200);
        QTest::newRow("last ms of the file")
            << "tone.wav" << qint64(1499) << "play MP3Play from 1499" << qint64(1499) << qint64(1500);
        QTest::newRow("at its end: not moved, plain play")
            << "tone.wav" << qint64(1500) << "play MP3Play" << qint64(0) << qint64(200);
        QTest::newRow("past its end: not moved, plain play")
            << "tone.wav" << qint64(90000) << "play MP3Play" << qint64(0) << qint64(200);
    }
    void preparedAtAPoint()
    {
        QFETCH(QString, file);
        QFETCH(qint64, preparedAt);
        QFETCH(QString, play);
        QFETCH(qint64, lowest);
        QFETCH(qint64, highest);
        GstMciDevice device;
        const QString path = fixture(file.toUtf8().constData());
        device.prepareOpenAt(path, preparedAt, CancelToken());
        QCOMPARE(device.sendString(openCommand(path)), 0);
        QCOMPARE(device.sendString(play), 0);
        const qint64 at = positionOf(device);
        QVERIFY2(at >= lowest && at <= highest, qPrintable(QString::number(at)));
        device.sendString(QStringLiteral("close MP3Play"));
    }

    // A preparation cancelled before it began keeps nothing: the open does
    // the work itself and the file plays from the start.
    void cancelledPreparation()
    {
        GstMciDevice device;
        const QString path = fixture("tone.wav");
        CancelToken cancel;
        cancel.cancel();
        device.prepareOpenAt(path, 700, cancel);
        QCOMPARE(device.sendString(openCommand(path)), 0);
        QCOMPARE(device.sendString(QStringLiteral("play MP3Play")), 0);
        QVERIFY(positionOf(device) < 200);
        device.sendString(QStringLiteral("close MP3Play"));
    }
};

QTEST_MAIN(TestPreparedAt)
#include "tst_preparedat.moc"
