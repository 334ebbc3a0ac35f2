#include "../support/filebytes.h"
#include "../support/procstatus.h"
#include "details/tagfiledetails.h"
#include "details/tagreader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace tunvaro;
using namespace tunvaro::test;

// Files whose headers claim far more than they hold, or that hold gigabytes
// of nothing: each is looked up in well under two seconds without a large
// allocation, and gives no playing time rather than a made-up one. The
// large files are sparse, so they cost no disk.
namespace {

constexpr qint64 MiB = 1LL << 20;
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

QByteArray bigEndian(quint64 value, int width)
{
    QByteArray bytes = littleEndian(value, width);
    std::reverse(bytes.begin(), bytes.end());
    return bytes;
}

// An MP4 atom's header: size and name.
QByteArray atom(quint32 size, const char *name)
{
    return bigEndian(size, 4) + QByteArray(name, 4);
}

// A FLAC metadata block's header: the last-block flag, type and length.
QByteArray flacBlock(bool last, int type, quint32 length)
{
    return QByteArray(1, static_cast<char>((last ? 0x80 : 0) | type)) + bigEndian(length, 3);
}

// "fLaC" and tone.flac's STREAMINFO (9,000 samples at 8 kHz), flagged as
// not the last block.
QByteArray flacHead()
{
    QByteArray head = fixtureBytes(QStringLiteral("tone.flac")).left(4 + 4 + 34);
    head[4] = static_cast<char>(head.at(4) & 0x7F);
    return head;
}

// The CRC of an Ogg page (polynomial 0x04C11DB7, no reflection), taken with
// its own CRC field zero.
quint32 oggCrc(const QByteArray &page)
{
    quint32 crc = 0;
    for (const char byte : page) {
        crc ^= static_cast<quint32>(static_cast<unsigned char>(byte)) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 0x80000000U ? (crc << 1) ^ 0x04C11DB7U : crc << 1;
    }
    return crc;
}

// One Ogg page of the stream whose serial number (4 bytes) is given: its
// segments' lengths, then its body.
QByteArray oggPage(const QByteArray &serial, const QByteArray &lacing, const QByteArray &body,
    quint32 sequence, int flags, qint64 granule)
{
    QByteArray page = QByteArrayLiteral("OggS") + QByteArray(1, '\0')
        + QByteArray(1, static_cast<char>(flags)) + littleEndian(static_cast<quint64>(granule), 8) + serial
        + littleEndian(sequence, 4) + QByteArray(4, '\0') + QByteArray(1, static_cast<char>(lacing.size()))
        + lacing + body;
    page.replace(22, 4, littleEndian(oggCrc(page), 4));
    return page;
}

// The pages of one packet that starts a page and ends its last one.
QByteArray oggPacketPages(const QByteArray &serial, const QByteArray &packet, quint32 &sequence)
{
    constexpr qsizetype PageBytes = 255 * 255;
    QByteArray pages;
    for (qsizetype at = 0; at == 0 || at < packet.size(); at += PageBytes) {
        const QByteArray body = packet.mid(at, PageBytes);
        QByteArray lacing(body.size() / 255, '\xFF');
        if (body.size() < PageBytes)
            lacing.append(static_cast<char>(body.size() % 255));
        const bool last = at + PageBytes >= packet.size() && body.size() < PageBytes;
        pages += oggPage(serial, lacing, body, sequence++, at > 0 ? 1 : 0, last ? 0 : -1);
    }
    return pages;
}

// Looks up the file of the current row (columns name, head, size and
// duration: its first bytes, then zeros up to its size) and checks it is
// answered in under two seconds, with the row's duration, and with the
// peak memory grown by less than marginKiB.
void lookUpWithin(qint64 marginKiB)
{
    QFETCH(QString, name);
    QFETCH(QByteArray, head);
    QFETCH(qint64, size);
    QFETCH(QString, duration);
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath(name), head));
    QVERIFY(QFile::resize(dir.filePath(name), size));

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
    QVERIFY(peakBefore > 0 && peakAfter > 0);
    QVERIFY2(peakAfter - peakBefore < marginKiB,
        qPrintable(QStringLiteral("peak grew by %1 KiB").arg(peakAfter - peakBefore)));
}

// An Ogg file of one stream with its comment packet (the second) replaced:
// the first page as it stands, the other header packets each on pages of
// their own, then the sound pages renumbered.
QByteArray withOggComment(const QByteArray &file, const QByteArray &comment)
{
    QList<qsizetype> pageStarts;
    for (qsizetype at = file.indexOf("OggS"); at >= 0; at = file.indexOf("OggS", at + 1))
        pageStarts.append(at);
    pageStarts.append(file.size());
    QList<QByteArray> headerPackets { QByteArray(), QByteArray() }; // the first page's, the one being read
    QByteArray out = file.left(pageStarts.at(1));
    quint32 sequence = 1;
    for (qsizetype i = 1; i + 1 < pageStarts.size(); ++i) {
        const QByteArray page = file.mid(pageStarts.at(i), pageStarts.at(i + 1) - pageStarts.at(i));
        if (page.mid(6, 8) != QByteArray(8, '\0')) {
            // Header packets end on their own page; sound begins on a new one.
            for (qsizetype packet = 1; packet < headerPackets.size() - 1; ++packet)
                out += oggPacketPages(
                    file.mid(14, 4), packet == 1 ? comment : headerPackets.at(packet), sequence);
            QByteArray renumbered = page;
            renumbered.replace(18, 4, littleEndian(sequence++, 4));
            renumbered.replace(22, 4, QByteArray(4, '\0'));
            out += renumbered.replace(22, 4, littleEndian(oggCrc(renumbered), 4));
            headerPackets.clear();
            continue;
        }
        if (headerPackets.isEmpty())
            continue;
        const auto segments = static_cast<unsigned char>(page.at(26));
        qsizetype at = 27 + segments;
        for (int segment = 0; segment < segments; ++segment) {
            const auto length = static_cast<unsigned char>(page.at(27 + segment));
            headerPackets.last() += page.mid(at, length);
            at += length;
            if (length < 255)
                headerPackets.append(QByteArray());
        }
    }
    return out;
}

// A FLAC PICTURE block's body: a front cover of the given bytes.
QByteArray flacPicture(const QByteArray &image)
{
    const QByteArray mime = QByteArrayLiteral("image/png");
    return bigEndian(3, 4) + bigEndian(mime.size(), 4) + mime + bigEndian(0, 4) + bigEndian(600, 4)
        + bigEndian(600, 4) + bigEndian(24, 4) + bigEndian(0, 4) + bigEndian(image.size(), 4) + image;
}

// A comment packet's fields after its vendor: a count, then each field
// with its length.
QByteArray commentFields(const QList<QByteArray> &fields)
{
    QByteArray bytes = QByteArrayLiteral("\x03\x00\x00\x00tun") + littleEndian(fields.size(), 4);
    for (const QByteArray &field : fields)
        bytes += littleEndian(field.size(), 4) + field;
    return bytes;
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
        // One block as TagLib asks for it and a copy or two of it, no more.
        lookUpWithin(4 * TagReader::MaxBlockBytes / 1024);
    }

    // The sound types beyond mp3, wav and wma, each with a header, a tag or
    // a structure that would have TagLib read, search or keep far more than
    // a real file needs.
    void hostileSoundTypes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("head"); // the file's first bytes
        QTest::addColumn<qint64>("size"); // the file's size, the rest zeros
        QTest::addColumn<QString>("duration");

        for (const char *type : { "flac", "ogg", "opus", "m4a", "wv", "aiff" }) {
            QTest::addRow("4 GiB of zeros as %s", type)
                << QStringLiteral("zeros.") + QLatin1String(type) << QByteArray() << 4 * GiB << QString();
        }

        // A block's length has 24 bits: 16 MiB is the most a picture can
        // claim. Zeros follow it, which are no FLAC block.
        QTest::newRow("flac: picture block of 16 MiB in 100 MiB")
            << QStringLiteral("picture.flac") << flacHead() + flacBlock(false, 6, 0xFFFFFF) << 100 * MiB
            << QString();
        // Each block is an object TagLib keeps; a read costs at least
        // TagReader::LeastReadCost, so few of the million are read.
        QByteArray tiny = flacHead();
        for (int i = 0; i < 1'000'000; ++i)
            tiny += flacBlock(i == 999'999, 2, 1) + 'x';
        QTest::newRow("flac: a million one-byte application blocks")
            << QStringLiteral("tiny-blocks.flac") << tiny << qint64(tiny.size()) << QString();
        // Blocks read whole, up to TagReader::WholeReadBudget.
        QByteArray pages = flacHead();
        for (int i = 0; i < 30'000; ++i)
            pages += flacBlock(i == 29'999, 2, 4096) + QByteArray(4096, 'x');
        QTest::newRow("flac: 30,000 application blocks of 4 KiB")
            << QStringLiteral("blocks.flac") << pages << qint64(pages.size()) << QString();

        // moov, udta, meta, ilst, covr and its data each claim nearly 3 GiB.
        const quint32 claimed = 3U << 30;
        QTest::newRow("m4a: a cover atom of 3 GiB") << QStringLiteral("cover.m4a")
                                                    << atom(28, "ftyp") + QByteArrayLiteral("M4A ")
                + QByteArray(20, '\0') + atom(claimed, "moov") + atom(claimed - 8, "udta")
                + atom(claimed - 16, "meta") + QByteArray(4, '\0') + atom(claimed - 28, "ilst")
                + atom(claimed - 36, "covr") + atom(claimed - 44, "data") + littleEndian(0x0D000000, 4)
                + QByteArray(4, '\0') << 7 * GiB / 2 << QString();
        // A size of 1 says a 64-bit size follows.
        QTest::newRow("m4a: 64-bit atom sizes of 2^63 - 1 and 2^62")
            << QStringLiteral("wide.m4a")
            << atom(28, "ftyp") + QByteArrayLiteral("M4A ") + QByteArray(20, '\0') + atom(1, "moov")
                + bigEndian((1ULL << 63) - 1, 8) + atom(1, "udta") + bigEndian(1ULL << 62, 8)
            << 4 * GiB << QString();
        QByteArray nested = atom(28, "ftyp") + QByteArrayLiteral("M4A ") + QByteArray(20, '\0');
        constexpr int Depth = 500'000;
        for (int i = 0; i < Depth; ++i)
            nested += atom(8 * (Depth - i), "moov");
        QTest::newRow("m4a: 500,000 moov atoms one inside the other")
            << QStringLiteral("nested.m4a") << nested << qint64(nested.size()) << QString();

        // The sound stays readable; the tag claims 4 GB and 4 billion items,
        // then a tag of 100 MiB holding one item that claims all of it.
        const QByteArray wavPack = fixtureBytes(QStringLiteral("wavpack.wv"));
        const QByteArray sound = wavPack.left(wavPack.indexOf("APETAGEX"));
        const QByteArray wildFooter = QByteArrayLiteral("APETAGEX") + littleEndian(2000, 4)
            + littleEndian(0xFFFFFFF0, 4) + littleEndian(0xFFFFFFFF, 4) + QByteArray(12, '\0');
        QTest::newRow("wv: APE tag claiming 4 GB of 4 billion items")
            << QStringLiteral("tag.wv") << sound + wildFooter << qint64(sound.size() + wildFooter.size())
            << QStringLiteral("0.00.01");
        const qint64 tagBytes = 100 * MiB;
        const QByteArray item = littleEndian(tagBytes - 64, 4) + littleEndian(2, 4) // binary
            + QByteArrayLiteral("Cover Art (Front)") + '\0';
        const QByteArray footer = QByteArrayLiteral("APETAGEX") + littleEndian(2000, 4)
            + littleEndian(tagBytes, 4) + littleEndian(1, 4) + QByteArray(12, '\0');
        QByteArray bigTag = sound + item;
        bigTag.resize(sound.size() + tagBytes);
        bigTag.replace(bigTag.size() - 32, 32, footer);
        QTest::newRow("wv: APE tag of 100 MiB, one picture item")
            << QStringLiteral("picture.wv") << bigTag << qint64(bigTag.size()) << QStringLiteral("0.00.01");

        // tone.aiff's COMM, then an "ID3 " chunk filling 3 GiB whose tag
        // claims 256 MB.
        const QByteArray aiff = fixtureBytes(QStringLiteral("tone.aiff"));
        const qsizetype id3At = aiff.indexOf("ID3 ");
        QTest::newRow("aiff: ID3 chunk of 3 GiB") << QStringLiteral("tag.aiff")
                                                  << QByteArrayLiteral("FORM") + bigEndian(3 * GiB - 8, 4)
                + aiff.mid(8, id3At - 8) + QByteArrayLiteral("ID3 ") + bigEndian(3 * GiB - id3At - 8, 4)
                + QByteArrayLiteral("ID3\x04\x00\x00\x7F\x7F\x7F\x7F")
                                                  << 3 * GiB << QStringLiteral("0.00.01");

        // vorbis.ogg's first page, then a comment packet that never ends:
        // 20 MiB of pages, each continuing it.
        const QByteArray vorbis = fixtureBytes(QStringLiteral("vorbis.ogg"));
        const QByteArray firstPage = vorbis.left(vorbis.indexOf("OggS", 4));
        const QByteArray serial = vorbis.mid(14, 4);
        QByteArray endless = firstPage;
        const QByteArray body = QByteArrayLiteral("\x03vorbis") + QByteArray(255 * 255 - 7, 'A');
        for (quint32 page = 1; endless.size() < 20 * MiB; ++page)
            endless += oggPage(serial, QByteArray(255, '\xFF'), page == 1 ? body : QByteArray(255 * 255, 'A'),
                page, page == 1 ? 0 : 1, -1);
        QTest::newRow("ogg: a comment packet running on through 20 MiB")
            << QStringLiteral("endless.ogg") << endless << qint64(endless.size()) << QString();
        // A comment of 60 MiB of text, which TagLib would hold as 240 MiB
        // of wide characters.
        quint32 sequence = 1;
        const QByteArray longText = firstPage
            + oggPacketPages(serial,
                QByteArrayLiteral("\x03vorbis")
                    + commentFields({ QByteArrayLiteral("ARTIST=Wordy"),
                        QByteArrayLiteral("COMMENT=") + QByteArray(60 * MiB, 'A') })
                    + '\x01',
                sequence);
        QTest::newRow("ogg: a comment of 60 MiB")
            << QStringLiteral("comment.ogg") << longText << qint64(longText.size()) << QString();
    }
    void hostileSoundTypes()
    {
        // The file's own pieces that TagLib keeps, up to its read budget,
        // and no more than 100 MiB in all.
        lookUpWithin(100 * MiB / 1024);
    }

    // A real song with cover art of some MB keeps its length and its tags:
    // the cover is read whole, within the bounds.
    void bigCoverArtKeepsTheDetails_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("artist");
        QTest::addColumn<QString>("year");

        const QByteArray image(6 * MiB, '\x5A');
        const QList<QByteArray> fields { QByteArrayLiteral("ARTIST=Ansel Cover"),
            QByteArrayLiteral("DATE=2020-02-02"),
            QByteArrayLiteral("METADATA_BLOCK_PICTURE=") + flacPicture(image).toBase64() };
        // The picture, in base64, fills 8 MiB of pages.
        QTest::newRow("ogg: 6 MiB cover in the comment")
            << QStringLiteral("cover.ogg")
            << withOggComment(fixtureBytes(QStringLiteral("vorbis.ogg")),
                   QByteArrayLiteral("\x03vorbis") + commentFields(fields) + '\x01')
            << QStringLiteral("Ansel Cover") << QStringLiteral("2020");
        QTest::newRow("opus: 6 MiB cover in the comment")
            << QStringLiteral("cover.opus")
            << withOggComment(fixtureBytes(QStringLiteral("opus.opus")),
                   QByteArrayLiteral("OpusTags") + commentFields(fields))
            << QStringLiteral("Ansel Cover") << QStringLiteral("2020");
        // A PICTURE block of 12 MiB between STREAMINFO and the rest.
        QTest::newRow("flac: 12 MiB picture block")
            << QStringLiteral("cover.flac")
            << flacHead() + flacBlock(false, 6, flacPicture(QByteArray(12 * MiB, '\x5A')).size())
                + flacPicture(QByteArray(12 * MiB, '\x5A'))
                + fixtureBytes(QStringLiteral("tone.flac")).mid(42)
            << QStringLiteral(u"Ilse Brünnhilde") << QStringLiteral("2019");
    }
    void bigCoverArtKeepsTheDetails()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, artist);
        QFETCH(QString, year);
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath(name), bytes));
        TagFileDetails details;
        const FileInfo info = details.lookup(dir.path() + QLatin1Char('/'), name);
        QVERIFY(info.exists);
        QCOMPARE(info.duration, QStringLiteral("0.00.01"));
        QCOMPARE(info.artist, artist);
        QCOMPARE(info.year, year);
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
