/*
 * Checks two functions that turn tags into playback gain. trackGainOfR128Comment reads one
 * KEY=VALUE comment into an optional gain in dB. appliedGainOf turns the gain, peak and reference
 * tags, plus an on/off switch, into the gain and peak that playback applies. Each check is a QTest
 * table: its _data slot fills the rows, and the slot of the same name fetches each row and
 * compares.
 */
#include "playback/gaintags.h"

#include <QTest>

#include <optional>

using namespace tunvaro;

// QTest columns and QFETCH can only carry a type registered with the meta-type system, and
// std::optional<double> is not registered by default.
Q_DECLARE_METATYPE(std::optional<double>)

namespace {

using Gain = std::optional<double>;

} // namespace

// The gains Even Loudness reads from tags and hands to rgvolume.
class TestGainTags : public QObject {
    Q_OBJECT

private slots:
    // Expected values are n / 256 + 5 worked out by hand.
    void r128TrackGain_data()
    {
        QTest::addColumn<QByteArray>("comment");
        QTest::addColumn<Gain>("gain");
        // The value counts 1/256 dB steps: -3840 / 256 = -15, plus 5 gives -10.
        QTest::newRow("-3840: -10 dB") << QByteArray("R128_TRACK_GAIN=-3840") << Gain(-10.0);
        QTest::newRow("0: the 5 dB between the references") << QByteArray("R128_TRACK_GAIN=0") << Gain(5.0);
        QTest::newRow("one step") << QByteArray("R128_TRACK_GAIN=1") << Gain(5.00390625);
        QTest::newRow("key in small letters") << QByteArray("r128_track_gain=-256") << Gain(4.0);
        QTest::newRow("plus sign") << QByteArray("R128_TRACK_GAIN=+512") << Gain(7.0);
        QTest::newRow("leading zeros") << QByteArray("R128_TRACK_GAIN=-000256") << Gain(4.0);
        // These four rows bound the value to the 16-bit signed range: 32767 / 256 + 5 =
        // 132.99609375 and -32768 / 256 + 5 = -123, and one step past either gives no gain.
        QTest::newRow("largest") << QByteArray("R128_TRACK_GAIN=32767") << Gain(132.99609375);
        QTest::newRow("past the largest") << QByteArray("R128_TRACK_GAIN=32768") << Gain();
        QTest::newRow("smallest") << QByteArray("R128_TRACK_GAIN=-32768") << Gain(-123.0);
        QTest::newRow("past the smallest") << QByteArray("R128_TRACK_GAIN=-32769") << Gain();
        // A number far past 64 bits must come back empty rather than wrap into a value that looks
        // valid.
        QTest::newRow("far past, no overflow")
            << QByteArray("R128_TRACK_GAIN=99999999999999999999") << Gain();
        QTest::newRow("empty value") << QByteArray("R128_TRACK_GAIN=") << Gain();
        QTest::newRow("sign alone") << QByteArray("R128_TRACK_GAIN=-") << Gain();
        // The value may only be an optional sign followed by digits; a blank, a unit, a fraction
        // or a second sign rejects all of it.
        QTest::newRow("blank before") << QByteArray("R128_TRACK_GAIN= 12") << Gain();
        QTest::newRow("blank after") << QByteArray("R128_TRACK_GAIN=12 ") << Gain();
        QTest::newRow("with a unit") << QByteArray("R128_TRACK_GAIN=12 dB") << Gain();
        QTest::newRow("decimal") << QByteArray("R128_TRACK_GAIN=1.5") << Gain();
        QTest::newRow("two signs") << QByteArray("R128_TRACK_GAIN=--3") << Gain();
        // The key must match exactly apart from letter case, so another R128 key, a longer key or
        // a blank before the equals sign gives nothing.
        QTest::newRow("album gain") << QByteArray("R128_ALBUM_GAIN=-3840") << Gain();
        QTest::newRow("longer key") << QByteArray("R128_TRACK_GAINS=1") << Gain();
        QTest::newRow("key with a blank") << QByteArray("R128_TRACK_GAIN =1") << Gain();
        QTest::newRow("no equals sign") << QByteArray("R128_TRACK_GAIN") << Gain();
        QTest::newRow("ReplayGain's own, which GStreamer reads")
            << QByteArray("REPLAYGAIN_TRACK_GAIN=-10.00 dB") << Gain();
        QTest::newRow("empty") << QByteArray() << Gain();
    }
    void r128TrackGain()
    {
        QFETCH(QByteArray, comment);
        QFETCH(Gain, gain);
        // The expected values are whole numbers plus multiples of 1/256, so they are exact in a
        // double and can be compared exactly.
        QCOMPARE(trackGainOfR128Comment(comment), gain);
    }

    void appliedGain_data()
    {
        QTest::addColumn<Gain>("gain");
        QTest::addColumn<Gain>("peak");
        QTest::addColumn<Gain>("reference");
        QTest::addColumn<bool>("on");
        QTest::addColumn<double>("appliedGain");
        QTest::addColumn<double>("appliedPeak");
        // With no gain the result is the neutral pair, 0 dB and a peak of 1.0, whatever peak or
        // reference is given.
        QTest::newRow("nothing told") << Gain() << Gain() << Gain() << true << 0.0 << 1.0;
        QTest::newRow("gain") << Gain(-10.0) << Gain() << Gain() << true << -10.0 << 1.0;
        // When switched off, every tag is ignored and the neutral pair comes back.
        QTest::newRow("gain, off") << Gain(-10.0) << Gain(0.5) << Gain() << false << 0.0 << 1.0;
        QTest::newRow("gain and peak") << Gain(6.0) << Gain(0.5) << Gain() << true << 6.0 << 0.5;
        QTest::newRow("peak alone raises nothing") << Gain() << Gain(0.25) << Gain() << true << 0.0 << 1.0;
        // A peak is passed on only when it lies in (0, 1]. So 1.2, 0 and -0.5 fall back to 1.0,
        // while 1e-9 is kept.
        QTest::newRow("peak above full scale") << Gain(-3.0) << Gain(1.2) << Gain() << true << -3.0 << 1.0;
        QTest::newRow("peak of full scale") << Gain(-3.0) << Gain(1.0) << Gain() << true << -3.0 << 1.0;
        QTest::newRow("peak 0") << Gain(-3.0) << Gain(0.0) << Gain() << true << -3.0 << 1.0;
        QTest::newRow("negative peak") << Gain(-3.0) << Gain(-0.5) << Gain() << true << -3.0 << 1.0;
        QTest::newRow("smallest peak above 0") << Gain(-3.0) << Gain(1e-9) << Gain() << true << -3.0 << 1e-9;
        // The reference moves the gain by 89 minus the reference: -10 + (89 - 83) = -4. With no
        // reference, the gain passes unchanged.
        QTest::newRow("reference 83 dB: 6 dB louder")
            << Gain(-10.0) << Gain() << Gain(83.0) << true << -4.0 << 1.0;
        QTest::newRow("reference 89 dB") << Gain(-10.0) << Gain() << Gain(89.0) << true << -10.0 << 1.0;
        QTest::newRow("reference alone") << Gain() << Gain() << Gain(83.0) << true << 0.0 << 1.0;
        // A gain is kept only when it lies strictly between -60 and 60 dB; at either bound it
        // falls back to 0.
        QTest::newRow("last gain below 60 dB") << Gain(59.99) << Gain() << Gain() << true << 59.99 << 1.0;
        QTest::newRow("60 dB: refused") << Gain(60.0) << Gain() << Gain() << true << 0.0 << 1.0;
        QTest::newRow("last gain above -60 dB") << Gain(-59.99) << Gain() << Gain() << true << -59.99 << 1.0;
        QTest::newRow("-60 dB: refused") << Gain(-60.0) << Gain() << Gain() << true << 0.0 << 1.0;
        // The bound is checked after the reference shift: -65 + (89 - 80) = -56 passes, while 55 +
        // (89 - 84) = 60 is refused.
        QTest::newRow("in bounds only through the reference")
            << Gain(-65.0) << Gain() << Gain(80.0) << true << -56.0 << 1.0;
        QTest::newRow("out of bounds through the reference")
            << Gain(55.0) << Gain() << Gain(84.0) << true << 0.0 << 1.0;
        // NaN fails every ordered comparison, so it is refused like an out-of-range gain and
        // yields 0 dB.
        QTest::newRow("not a number") << Gain(std::nan("")) << Gain() << Gain() << true << 0.0 << 1.0;
    }
    void appliedGain()
    {
        QFETCH(Gain, gain);
        QFETCH(Gain, peak);
        QFETCH(Gain, reference);
        QFETCH(bool, on);
        QFETCH(double, appliedGain);
        QFETCH(double, appliedPeak);
        // The tags are built in the table's column order: gain, peak, reference.
        const AppliedGain applied = appliedGainOf(TrackGainTags { gain, peak, reference }, on);
        QCOMPARE(applied.gain, appliedGain);
        QCOMPARE(applied.peak, appliedPeak);
    }
};

// The runner needs no GUI application, and the .moc include is required because this .cpp declares
// a Q_OBJECT class.
QTEST_GUILESS_MAIN(TestGainTags)
#include "tst_gaintags.moc"
