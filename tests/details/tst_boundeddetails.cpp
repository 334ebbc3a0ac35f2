#include "../support/procstatus.h"
#include "details/tagfiledetails.h"
#include "details/tagreader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tunvaro;
using namespace tunvaro::test;

// Files whose headers claim far more than they hold, or that hold gigabytes
// of nothing: each is looked up in well under two seconds without a large
// allocation, and gives no playing time rather than a made-up one. The
// large files are sparse, so they cost no disk.
namespace {

constexpr qint64 GiB = 1LL << 30;

QByteArray littleEndian(quint64 value, int width)
{
    QByteArray bytes;
    for (int i = 0; i < width; ++i)
        bytes.append(static_cast<char>(value >> (8 * i) & 0xFF));
    return bytes;
}

// A 16 kHz mono 16-bit "fmt " chunk: 32,000 bytes a second.
QByteArray pcmFormatChunk()
{
    return QByteArrayLiteral("fmt ") + littleEndian(16, 4) + littleEndian(1, 2) + littleEndian(1, 2)
        + littleEndian(16000, 4) + littleEndian(32000, 4) + littleEndian(2, 2) + littleEndian(16, 2);
}

QByteArray fixtureBytes(const QString &name)
{
    QFile file(QStringLiteral(TUNVARO_FIXTURES_DIR "/details/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestBoundedDetails : public QObject {
    Q_OBJECT

private slots:
    void hugeFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("head"); // the file's first bytes
        QTest::addColumn<qint64>("size"); // the file's size, the rest zeros
        QTest::addColumn<QString>("duration");

        QTest::newRow("4 GiB of zeros as mp3")
            << QStringLiteral("zeros.mp3") << QByteArray() << 4 * GiB << QString();
        QTest::newRow("4 GiB of zeros as mid")
            << QStringLiteral("zeros.mid") << QByteArray() << 4 * GiB << QString();
        // The largest ID3v2 size there is (2^28 - 1 bytes), then zeros.
        QTest::newRow("4 GiB mp3 whose ID3v2 tag claims 256 MB")
            << QStringLiteral("tag.mp3") << QByteArrayLiteral("ID3\x03\x00\x00\x7F\x7F\x7F\x7F") << 4 * GiB
            << QString();
        // The RIFF and data sizes say nearly 4 GB in a file of 1,000 bytes.
        QTest::newRow("wav whose RIFF and data chunks claim 4 GB")
            << QStringLiteral("claims.wav")
            << QByteArrayLiteral("RIFF") + littleEndian(0xFFFFFFF0, 4) + QByteArrayLiteral("WAVE")
                + pcmFormatChunk() + QByteArrayLiteral("data") + littleEndian(0xFFFFFF00, 4)
            << qint64(1000) << QString();
        // A LIST chunk that fills the whole of 3 GiB: TagLib reads a LIST
        // chunk whole, and there is no data chunk after it.
        const qint64 listBytes = 3 * GiB - 12 - 24 - 8;
        QTest::newRow("3 GiB wav, one LIST chunk claiming all of it")
            << QStringLiteral("list.wav")
            << QByteArrayLiteral("RIFF") + littleEndian(3 * GiB - 8, 4) + QByteArrayLiteral("WAVE")
                + pcmFormatChunk() + QByteArrayLiteral("LIST") + littleEndian(listBytes, 4)
            << 3 * GiB << QString();
        // ASF header object: GUID, a size of 3 GiB, one object of a kind
        // TagLib keeps unread (it reads such an object whole) claiming
        // nearly all of it. TagLib compares sizes with the file's length cut
        // to 32 bits, so the file is 3.5 GiB rather than 4.
        QTest::newRow("3.5 GiB wma whose header object claims 3 GiB")
            << QStringLiteral("header.wma")
            << QByteArray::fromHex("3026B2758E66CF11A6D900AA0062CE6C") + littleEndian(3 * GiB, 8)
                + littleEndian(1, 4) + QByteArrayLiteral("\x01\x02") + QByteArray(16, '\x11')
                + littleEndian(3 * GiB - 30, 8)
            << 7 * GiB / 2 << QString();
        // Silence that says what it is: 3 GiB - 44 bytes at 32,000 bytes a
        // second is 100,663.29 s, 27 h 57 min 43 s. Long, but true.
        QTest::newRow("3 GiB of silence in a well-formed wav")
            << QStringLiteral("silence.wav")
            << QByteArrayLiteral("RIFF") + littleEndian(3 * GiB - 8, 4) + QByteArrayLiteral("WAVE")
                + pcmFormatChunk() + QByteArrayLiteral("data") + littleEndian(3 * GiB - 44, 4)
            << 3 * GiB << QStringLiteral("27.57.43");
    }
    void hugeFiles()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, head);
        QFETCH(qint64, size);
        QFETCH(QString, duration);
        QTemporaryDir dir;
        {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(head), head.size());
            QVERIFY(file.resize(size));
        }

        resetPeak();
        const qint64 peakBefore = peakKib();
        QElapsedTimer clock;
        clock.start();
        TagFileDetails details;
        const FileInfo info = details.lookup(dir.path() + QLatin1Char('/'), name);
        const qint64 elapsed = clock.elapsed();
        const qint64 peakAfter = peakKib();

        QVERIFY(info.exists);
        QCOMPARE(info.duration, duration);
        QVERIFY2(elapsed < 2000, qPrintable(QStringLiteral("%1 ms").arg(elapsed)));
        // One block as TagLib asks for it and a copy or two of it, no more.
        const qint64 marginKiB = 4 * TagReader::MaxBlockBytes / 1024;
        QVERIFY(peakBefore > 0 && peakAfter > 0);
        QVERIFY2(peakAfter - peakBefore < marginKiB,
            qPrintable(QStringLiteral("peak grew by %1 KiB").arg(peakAfter - peakBefore)));
    }

    // A real song stays as it is when gigabytes of zeros follow it: its
    // tags at the head are read in full, and the search through the zeros
    // stops at the read budget.
    void songFollowedByZerosKeepsItsTags()
    {
        QTemporaryDir dir;
        const QByteArray song = fixtureBytes(QStringLiteral("id3v23.mp3"));
        QVERIFY(!song.isEmpty());
        {
            QFile file(dir.filePath(QStringLiteral("long.mp3")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(song), song.size());
            QVERIFY(file.resize(4 * GiB));
        }
        QElapsedTimer clock;
        clock.start();
        TagFileDetails details;
        const FileInfo info = details.lookup(dir.path() + QLatin1Char('/'), QStringLiteral("long.mp3"));
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QStringLiteral("%1 ms").arg(clock.elapsed())));
        QVERIFY(info.exists);
        QCOMPARE(info.artist, QStringLiteral(u"Trio Vesna – Live"));
        QCOMPARE(info.year, QStringLiteral("1958"));
    }
};

QTEST_GUILESS_MAIN(TestBoundedDetails)
#include "tst_boundeddetails.moc"
