/*
 * Tests midiLengthSeconds, which reads a Standard MIDI File from a byte buffer and returns its
 * playing time in seconds, or nothing. The helpers build files from a header, track chunks and
 * hex-written events. The data rows pair each file with an expected length; NoLength marks files
 * that must give no result. Broken tracks still give the length read before the damage. A bad
 * header, format 2, a zero division or a data byte with no status gives no length.
 */
#include "details/midireader.h"

#include <QByteArray>
#include <QTest>

using namespace tunvaro;

namespace {

// Writes the low width bytes of value, most significant first; e.g. bigEndian(6, 4) gives 00 00 00
// 06.
QByteArray bigEndian(quint32 value, int width)
{
    QByteArray bytes;
    for (int shift = 8 * (width - 1); shift >= 0; shift -= 8)
        bytes.append(static_cast<char>(value >> shift & 0xFF));
    return bytes;
}

// Always 14 bytes: tag, a length of 6, then format, track count and division as 16-bit values; the
// truncation row below counts on this size.
QByteArray header(int format, int tracks, quint16 division)
{
    return QByteArrayLiteral("MThd") + bigEndian(6, 4) + bigEndian(format, 2) + bigEndian(tracks, 2)
        + bigEndian(division, 2);
}

// A track chunk around events written in hex; its length is the true one
// unless declaredLength says otherwise.
QByteArray track(const char *hexEvents, qint64 declaredLength = -1)
{
    // fromHex skips the spaces, so events can be grouped for reading.
    const QByteArray events = QByteArray::fromHex(hexEvents);
    return QByteArrayLiteral("MTrk")
        + bigEndian(static_cast<quint32>(declaredLength < 0 ? events.size() : declaredLength), 4) + events;
}

// Tick 0 note on, quarter (96 ticks) later note off, end of track.
const char *OneQuarter = "00 903C64  60 803C40  00 FF2F00";

// A sentinel that no row expects as a real length, compared exactly in length().
constexpr double NoLength = -1;

} // namespace

class TestMidiReader : public QObject {
    Q_OBJECT

private slots:
    void length_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<double>("seconds");

        // 96 ticks a quarter at the MIDI default of 120 beats a minute: one quarter lasts 0.5 s.
        QTest::newRow("format 0, a quarter at the default tempo")
            << header(0, 1, 96) + track(OneQuarter) << 0.5;
        // Four more events on the running status of the first, 48 ticks apart.
        QTest::newRow("running status")
            << header(0, 1, 96) + track("00 903C64  30 3C00  30 4064  30 4000  30 4300  00 FF2F00") << 1.0;
        // Track 1 holds the first tempo and ends early; track 2 halves the
        // tempo at tick 480 and ends at 960: 2.5 s + 5 s.
        QTest::newRow("tempo change in track 2") << header(1, 2, 96) + track("00 FF5103 07A120  8300 FF2F00")
                + track("00 903C64  8360 FF5103 0F4240  8360 803C40  00 FF2F00")
                                                 << 7.5;
        // Two quarters of 96 ticks give 1.0 s, so the events before them add no time.
        QTest::newRow("sysex, escape and text meta events take no time of their own") << header(0, 1, 96)
                + track("00 F005 7E7F0901F7  00 F702 F3 01  00 FF0105 68656C6C6F"
                        "  60 903C64  60 803C40  00 FF2F00") << 1.0;
        // A tempo change with no ticks after it cannot alter the time already passed.
        QTest::newRow("tempo at the last tick changes nothing")
            << header(0, 1, 96) + track("00 903C64  60 FF5103 0F4240  00 FF2F00") << 0.5;
        // 25 frames a second of 40 ticks; the tempo change does not apply.
        QTest::newRow("SMPTE 25 fps")
            << header(0, 1, 0xE728) + track("00 FF5103 0F4240  9344 903C64  00 FF2F00") << 2.5;
        // -29 stands for 29.97 frames a second: 3000 ticks of 100 a frame.
        QTest::newRow("SMPTE 29.97 fps")
            << header(0, 1, 0xE364) + track("00 903C64  9738 803C40  00 FF2F00") << 1.001;
        // The unknown chunk is skipped by its declared length of 3. The first track ends at tick
        // 0, so the longer second track sets the length.
        QTest::newRow("alien chunk between tracks") << header(1, 2, 96) + QByteArrayLiteral("XFIR")
                + bigEndian(3, 4) + QByteArray(3, 'x') + track("00 FF2F00")
                + track(OneQuarter) << 0.5;
        // The reader stops at the end of the buffer and keeps the quarter it read.
        QTest::newRow("track length past the end of the file")
            << header(0, 1, 96) + track(OneQuarter, 0x7FFFFFF0) << 0.5;
        // A declared length of 4 covers only the first event at tick 0, so the length is 0.
        QTest::newRow("track length shorter than its events")
            << header(0, 1, 96) + track(OneQuarter, 4) << 0.0;
        // Running out of bytes ends the track list without losing the track that was read.
        QTest::newRow("header counts more tracks than there are")
            << header(1, 0xFFFF, 96) + track(OneQuarter) << 0.5;
        // 14 header bytes, 8 bytes of chunk tag and length, then 6 event bytes: the first event
        // and part of the second, so only tick 0 is reached.
        QTest::newRow("truncated inside the second event")
            << (header(0, 1, 96) + track("00 903C64  60 803C40  00 FF2F00")).left(14 + 8 + 6) << 0.0;
        QTest::newRow("meta length past the end")
            << header(0, 1, 96) + track("00 903C64  60 803C40  00 FF01 FFFFFF7F 00") << 0.5;
        // A delta longer than four bytes ends the track; the quarter before it still counts.
        QTest::newRow("delta of five bytes ends the track")
            << header(0, 1, 96) + track("00 903C64  60 803C40  8080808000 FF2F00") << 0.5;
        QTest::newRow("data byte with no status to run on")
            << header(0, 1, 96) + track("00 3C64  60 803C40") << NoLength;

        QTest::newRow("empty") << QByteArray() << NoLength;
        QTest::newRow("not a MIDI file") << QByteArrayLiteral("RIFF....WAVEfmt ") << NoLength;
        QTest::newRow("header only") << header(0, 1, 96) << NoLength;
        QTest::newRow("header length past the end") << QByteArrayLiteral("MThd") + bigEndian(0xFFFFFFFF, 4)
                + bigEndian(0, 2) + bigEndian(1, 2)
                + bigEndian(96, 2) << NoLength;
        QTest::newRow("format 2") << header(2, 1, 96) + track(OneQuarter) << NoLength;
        QTest::newRow("zero division") << header(0, 1, 0) + track(OneQuarter) << NoLength;
        QTest::newRow("zero ticks per frame") << header(0, 1, 0xE700) + track(OneQuarter) << NoLength;
    }
    void length()
    {
        QFETCH(QByteArray, file);
        QFETCH(double, seconds);
        const auto length
            = midiLengthSeconds(reinterpret_cast<const std::uint8_t *>(file.constData()), file.size());
        // QVERIFY2 prints any length that comes back where none was expected.
        if (seconds == NoLength) {
            QVERIFY2(!length, qPrintable(QString::number(length.value_or(0))));
        } else {
            QVERIFY(length);
            // QCOMPARE on doubles compares fuzzily, which is enough for results such as 1.001.
            QCOMPARE(*length, seconds);
        }
    }

    // One event past the cap: the reader gives up rather than walk on.
    void tooManyEventsGiveNoLength()
    {
        // The first event sets a running status; each following pair of zero bytes is one more
        // event, giving MidiMaxEvents + 1 events and no end-of-track event, so only the cap can
        // stop the walk.
        QByteArray events = QByteArray::fromHex("00 C000");
        events += QByteArray(2 * MidiMaxEvents, '\0'); // delta 0, program 0 on running status
        const QByteArray file = header(0, 1, 96) + QByteArrayLiteral("MTrk")
            + bigEndian(static_cast<quint32>(events.size()), 4) + events;
        QVERIFY(!midiLengthSeconds(reinterpret_cast<const std::uint8_t *>(file.constData()), file.size()));
    }
};

QTEST_GUILESS_MAIN(TestMidiReader)
#include "tst_midireader.moc"
