/*
 * Tests flacCueSheet, wavPackCueSheet and embeddedCueSheet on fixture files and on FLAC and
 * WavPack/APE bytes built by the helpers. Every input is wrapped in a SparseFile. Its ReadAt
 * reader serves zeros except where pieces lie, and it counts the bytes requested, so sizes of many
 * megabytes can be claimed without being held. Each read row gives the expected sheet, whether a
 * problem must be reported and a ceiling on bytes asked. byPath checks that the type string picks
 * the parser.
 */
#include "core/embeddedsheet.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QTest>

#include <map>

using namespace tunvaro;

namespace {

// The sheet mkembedded.sh wrote into both fixtures.
const QByteArray FixtureSheet = "PERFORMER \"Inside\"\r\nTITLE \"Kept Inside\"\r\nFILE \"album.wav\" WAVE\r\n"
                                "  TRACK 01 AUDIO\r\n    TITLE \"One\"\r\n    INDEX 01 00:00:00\r\n"
                                "  TRACK 02 AUDIO\r\n    TITLE \"Two\"\r\n    INDEX 01 00:00:20\r\n";
// A minimal sheet with LF line ends, used by the built inputs.
const QByteArray Sheet = "FILE \"a.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
constexpr qint64 MiB = 1024 * 1024;

// Vorbis comment lengths and every APE field are 32-bit little-endian; le32(6) gives 06 00 00 00.
QByteArray le32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// A FLAC metadata block header: the last-block flag, the type, a 24-bit
// big-endian length.
QByteArray blockHeader(bool last, int type, quint32 length)
{
    // blockHeader(true, 4, 40) gives 0x84, 0x00, 0x00, 0x28; each char keeps only the low 8 bits
    // of its shift.
    const char bytes[]
        = { char((last ? 0x80 : 0) | type), char(length >> 16), char(length >> 8), char(length) };
    return QByteArray(bytes, 4);
}

QByteArray vorbisComment(const QList<QByteArray> &fields)
{
    // Vendor length, vendor, field count, then length-prefixed fields, with no framing bit; one
    // field "CUESHEET=" makes 4 + 6 + 4 + 4 + 9 = 27 bytes.
    QByteArray body = le32(6) + "vendor" + le32(quint32(fields.size()));
    for (const QByteArray &field : fields)
        body += le32(quint32(field.size())) + field;
    return body;
}

QByteArray streamInfo()
{
    // Marker, a non-last STREAMINFO header and 34 zero bytes: 42 bytes, the count the 2 MiB row
    // adds to its file size.
    return "fLaC" + blockHeader(false, 0, 34) + QByteArray(34, '\0');
}

QByteArray flacWithComment(const QList<QByteArray> &fields)
{
    const QByteArray comment = vorbisComment(fields);
    // The comment block is marked last, so nothing after it belongs to the metadata.
    return streamInfo() + blockHeader(true, 4, quint32(comment.size())) + comment;
}

// An APE item: value size, flags, key, NUL, value.
QByteArray apeItem(const QByteArray &key, const QByteArray &value, quint32 flags = 0)
{
    return le32(quint32(value.size())) + le32(flags) + key + '\0' + value;
}

// Preamble, version 2000, tag size, item count, flags and 8 zero bytes: 8 + 16 + 8 = 32 bytes.
QByteArray apeFooter(quint32 tagSize, quint32 count, quint32 flags = 0)
{
    return "APETAGEX" + le32(2000) + le32(tagSize) + le32(count) + le32(flags) + QByteArray(8, '\0');
}

QByteArray apeTag(const QList<QByteArray> &items)
{
    const QByteArray body = items.isEmpty() ? QByteArray() : [&] {
        QByteArray all;
        for (const QByteArray &item : items)
            all += item;
        return all;
    }();
    // The tag size counts the items and this 32-byte footer.
    return body + apeFooter(quint32(body.size() + 32), quint32(items.size()));
}

// A file of `size` bytes whose pieces lie at their offsets and whose other
// bytes are zeros, as a file with a large picture or cover would be, without
// holding them; it counts the bytes asked of it.
struct SparseFile {
    // The length the reader reports; pieces past it are never served.
    qint64 size = 0;
    std::map<qint64, QByteArray> pieces;
    // Sum of every length requested, including the parts past the end.
    qint64 asked = 0;

    ReadAt reader()
    {
        // The lambda captures this, so the SparseFile must outlive the reader; read() keeps both
        // in one scope and reads asked back from the same object.
        return [this](qint64 offset, char *buffer, qint64 length) -> qint64 {
            asked += length;
            // Bytes left to give: size 42, offset 40 and length 10 give n = 2, and an offset past
            // the end gives 0.
            const qint64 n = std::clamp<qint64>(size - offset, 0, length);
            std::fill(buffer, buffer + n, '\0');
            // Copies each piece's overlap with [offset, offset + n); a 10-byte piece at 40 read
            // from offset 45 puts its last 5 bytes at buffer[0].
            for (const auto &[at, bytes] : pieces) {
                const qint64 from = std::max(at, offset);
                const qint64 to = std::min(at + bytes.size(), offset + n);
                if (from < to)
                    std::copy(bytes.constData() + (from - at), bytes.constData() + (to - at),
                        buffer + (from - offset));
            }
            return n;
        };
    }
};

SparseFile whole(const QByteArray &bytes)
{
    // The whole buffer as one piece at offset 0, with its length as the size.
    return SparseFile { bytes.size(), { { 0, bytes } }, 0 };
}

QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(TUNVARO_FIXTURES_DIR "/") + name);
    // A missing fixture yields empty bytes, which the QVERIFY below rejects for the two embedded
    // files.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Lets SparseFile serve as a column type; each fetch copies it, pieces included.
Q_DECLARE_METATYPE(SparseFile)

class TestEmbeddedSheet : public QObject {
    Q_OBJECT

private slots:
    void read_data()
    {
        QTest::addColumn<bool>("flac"); // else WavPack
        QTest::addColumn<SparseFile>("file");
        QTest::addColumn<QByteArray>("sheet");
        QTest::addColumn<bool>("tooLarge");
        QTest::addColumn<qint64>("maxAsked"); // bytes the reader may ask for

        const QByteArray embeddedFlac = fixture(QStringLiteral("cuesheets/embedded.flac"));
        const QByteArray embeddedWv = fixture(QStringLiteral("cuesheets/embedded.wv"));
        QVERIFY(!embeddedFlac.isEmpty() && !embeddedWv.isEmpty());
        // Where the field text starts, so one row can cut the file 40 bytes into the sheet.
        const qsizetype flacSheetAt = embeddedFlac.indexOf("CUESHEET=");
        QVERIFY(flacSheetAt > 0);
        const qint64 small = 16 * 1024;

        // Files the tools made.
        QTest::newRow("FLAC with a sheet, picture before the comment")
            << true << whole(embeddedFlac) << FixtureSheet << false << small;
        QTest::newRow("FLAC without a sheet")
            << true << whole(fixture(QStringLiteral("details/tone.flac"))) << QByteArray() << false << small;
        // Cut files give no sheet and no problem, as the false tooLarge column shows.
        QTest::newRow("FLAC cut inside the sheet")
            << true << whole(embeddedFlac.first(flacSheetAt + 40)) << QByteArray() << false << small;
        QTest::newRow("FLAC cut after fLaC")
            << true << whole(embeddedFlac.first(4)) << QByteArray() << false << small;
        QTest::newRow("empty file") << true << whole(QByteArray()) << QByteArray() << false << small;
        QTest::newRow("WavPack with a sheet") << false << whole(embeddedWv) << FixtureSheet << false << small;
        QTest::newRow("WavPack without a sheet")
            << false << whole(fixture(QStringLiteral("details/wavpack.wv"))) << QByteArray() << false
            << small;
        QTest::newRow("WavPack cut in its footer")
            << false << whole(embeddedWv.first(embeddedWv.size() - 10)) << QByteArray() << false << small;
        // Fewer bytes than the 32-byte APE footer.
        QTest::newRow("WavPack of 31 bytes")
            << false << whole(embeddedWv.last(31)) << QByteArray() << false << small;

        // Fields and items by name, in any case, and what is not one.
        QTest::newRow("FLAC field in lower case")
            << true << whole(flacWithComment({ "ARTIST=x", "cuesheet=" + Sheet })) << Sheet << false << small;
        // Names must match whole; an extra letter makes another field.
        QTest::newRow("FLAC field CUESHEETS is another")
            << true << whole(flacWithComment({ "CUESHEETS=" + Sheet })) << QByteArray() << false << small;
        QTest::newRow("FLAC empty sheet")
            << true << whole(flacWithComment({ "CUESHEET=" })) << QByteArray() << false << small;
        QTest::newRow("not FLAC") << true
                                  << whole("fLaX" + flacWithComment({ "CUESHEET=" + Sheet }).sliced(4))
                                  << QByteArray() << false << small;
        // The comment follows these four bytes after a STREAMINFO not marked last, so a reader
        // that stops there finds none.
        QTest::newRow("FLAC ends at the first frame")
            << true
            << whole(streamInfo() + QByteArray("\xff\xf8\x69\x08", 4)
                   + flacWithComment({ "CUESHEET=" + Sheet }))
            << QByteArray() << false << small;
        QTest::newRow("WavPack key in capitals")
            << false << whole("wvpk" + apeTag({ apeItem("CUESHEET", Sheet) })) << Sheet << false << small;
        QTest::newRow("WavPack key Cuesheet2 is another")
            << false << whole("wvpk" + apeTag({ apeItem("Cuesheet2", Sheet) })) << QByteArray() << false
            << small;
        // Flag bit 1 marks a binary item, which is not taken as a sheet even under the right key.
        QTest::newRow("WavPack binary item is no sheet")
            << false << whole("wvpk" + apeTag({ apeItem("Cuesheet", Sheet, 1u << 1) })) << QByteArray()
            << false << small;
        // "TAG" plus 125 spaces is a 128-byte trailer that the APE footer sits before, not at the
        // end of the file.
        QTest::newRow("WavPack tag before an ID3v1 tag")
            << false << whole("wvpk" + apeTag({ apeItem("Cuesheet", Sheet) }) + "TAG" + QByteArray(125, ' '))
            << Sheet << false << small;

        // Bounds: what a claimed length points past is not read.
        {
            // A 16 MiB picture before the comment is stepped over unread.
            SparseFile file;
            // A picture block (type 6) claiming 0xffffff bytes; only its header is stored, the
            // body reads as zeros.
            const QByteArray head = streamInfo() + blockHeader(false, 6, 0xffffff);
            const QByteArray comment = vorbisComment({ "CUESHEET=" + Sheet });
            file.pieces
                = { { 0, head }, { head.size() + 0xffffff, blockHeader(true, 4, comment.size()) + comment } };
            file.size = head.size() + 0xffffff + 4 + comment.size();
            // Only 128 KiB may be asked, so the picture body must be skipped by its length rather
            // than read.
            QTest::newRow("16 MiB picture stepped over") << true << file << Sheet << false << 2 * 64 * 1024LL;
        }
        {
            // A field claiming 2 MiB: the sheet is not read, and said so.
            const QByteArray comment = le32(0) + le32(1) + le32(2 * MiB + 9) + "CUESHEET=";
            SparseFile file;
            // 12 bytes of lengths, 9 of name and the 2 MiB value make the block 2 MiB + 21.
            file.pieces = { { 0, streamInfo() + blockHeader(true, 4, 2 * MiB + 21) + comment } };
            file.size = 42 + 4 + 2 * MiB + 21;
            QTest::newRow("sheet of 2 MiB not read") << true << file << QByteArray() << true << small;
        }
        {
            // Exactly 1 MiB is read.
            const QByteArray big(MiB, 'x');
            // The ceiling adds the sheet's size, so reading 1 MiB whole is allowed; that size is
            // still accepted.
            QTest::newRow("sheet of exactly 1 MiB")
                << true << whole(flacWithComment({ "CUESHEET=" + big })) << big << false << MiB + small;
        }
        {
            // A field claiming more than its block holds.
            const QByteArray comment = le32(0) + le32(1) + le32(1000) + "CUESHEET=" + Sheet;
            QTest::newRow("field longer than its block")
                << true << whole(streamInfo() + blockHeader(true, 4, comment.size()) + comment)
                << QByteArray() << false << small;
        }
        {
            // 100,000 empty blocks before the comment are read a chunk at a
            // time; 5,000,000 (20 MB of headers) run past the budget.
            for (const int blocks : { 100'000, 5'000'000 }) {
                QByteArray many = streamInfo() + blockHeader(false, 1, 0).repeated(blocks);
                const QByteArray comment = vorbisComment({ "CUESHEET=" + Sheet });
                many += blockHeader(true, 4, comment.size()) + comment;
                // Each header is 4 bytes, so 100,000 take 400,000 bytes and 5,000,000 take
                // 20,000,000; the sheet is expected only if they fit MaxSheetSearchBytes, which
                // also caps asked.
                const bool found = blocks * 4 < MaxSheetSearchBytes;
                QTest::addRow("%d empty blocks", blocks)
                    << true << whole(many) << (found ? Sheet : QByteArray()) << false << MaxSheetSearchBytes;
            }
        }
        {
            // A tag claiming 4 GB, in a file of 100 bytes.
            QTest::newRow("APE tag claiming 4 GB")
                << false << whole(QByteArray(68, 'w') + apeFooter(0xffffffffu, 1)) << QByteArray() << false
                << small;
            // A 3 MiB cover before the sheet is stepped over unread.
            SparseFile file;
            // A binary item header claiming a 3 MiB value; the value itself is never stored.
            const QByteArray cover = le32(3 * MiB) + le32(1u << 1) + "Cover Art (Front)" + '\0';
            const QByteArray rest = apeItem("Cuesheet", Sheet);
            // The cover header, its value, the sheet item and the footer.
            const qint64 tagSize = cover.size() + 3 * MiB + rest.size() + 32;
            file.pieces
                = { { 4, cover }, { 4 + cover.size() + 3 * MiB, rest + apeFooter(quint32(tagSize), 2) } };
            // The tag follows a 4-byte "wvpk" marker, so the file is 4 bytes longer than the tag.
            file.pieces.emplace(0, "wvpk");
            file.size = 4 + tagSize;
            QTest::newRow("3 MiB cover item stepped over") << false << file << Sheet << false << small;
            // The sheet item claims 2 MiB.
            const QByteArray huge = le32(2 * MiB) + le32(0) + "Cuesheet" + '\0';
            SparseFile hugeFile;
            const qint64 hugeTag = huge.size() + 2 * MiB + 32;
            hugeFile.pieces = { { 0, huge }, { huge.size() + 2 * MiB, apeFooter(quint32(hugeTag), 1) } };
            hugeFile.size = hugeTag;
            QTest::newRow("APE sheet of 2 MiB not read")
                << false << hugeFile << QByteArray() << true << small;
        }
    }
    void read()
    {
        QFETCH(bool, flac);
        QFETCH(SparseFile, file);
        QFETCH(QByteArray, sheet);
        QFETCH(bool, tooLarge);
        QFETCH(qint64, maxAsked);
        const ReadAt read = file.reader();
        // The WavPack reader also takes the size, since the APE footer is found from the end.
        const EmbeddedSheet found = flac ? flacCueSheet(read) : wavPackCueSheet(read, file.size);
        QCOMPARE(found.bytes, sheet);
        // A problem must be reported exactly in the rows marked too large.
        QCOMPARE(!found.problem.isEmpty(), tooLarge);
        // On failure the message gives how many bytes were asked.
        QVERIFY2(file.asked <= maxAsked, QByteArray::number(file.asked).constData());
    }

    // The real files, opened by path and told by their type.
    void byPath_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("sheet");
        QTest::newRow("flac") << QStringLiteral("cuesheets/embedded.flac") << QStringLiteral("flac")
                              << FixtureSheet;
        QTest::newRow("wv") << QStringLiteral("cuesheets/embedded.wv") << QStringLiteral("wv")
                            << FixtureSheet;
        // The type alone picks the parser, so the FLAC fixture read under another type yields no
        // sheet.
        QTest::newRow("flac read as another type")
            << QStringLiteral("cuesheets/embedded.flac") << QStringLiteral("mp3") << QByteArray();
        QTest::newRow("flac read as wv")
            << QStringLiteral("cuesheets/embedded.flac") << QStringLiteral("wv") << QByteArray();
        QTest::newRow("missing") << QStringLiteral("cuesheets/none.flac") << QStringLiteral("flac")
                                 << QByteArray();
    }
    void byPath()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, type);
        QFETCH(QByteArray, sheet);
        // Only the bytes are compared; a missing file must also give an empty sheet.
        QCOMPARE(embeddedCueSheet(QStringLiteral(TUNVARO_FIXTURES_DIR "/") + fixture, type).bytes, sheet);
    }
};

QTEST_GUILESS_MAIN(TestEmbeddedSheet)
#include "tst_embeddedsheet.moc"
