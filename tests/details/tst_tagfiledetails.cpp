/*
 * Checks TagFileDetails::lookup, which takes a folder ending in a slash and a file name and gives
 * a FileInfo whose exists flag, duration text, artist and year the tests compare. Each test builds
 * its files in a fresh QTemporaryDir, from copied fixtures or from bytes it writes, so no row sees
 * another's files. Files that cannot be read still exist with empty details, while paths that are
 * not files do not exist at all. The last tests show that lookup keeps what it read for each file
 * until the file's size or modification time changes, and that known answers from that store
 * alone.
 */
#include "details/midireader.h"
#include "details/tagfiledetails.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace tunvaro;

namespace {

// Fixtures live in the details sub-folder of the folder the TUNVARO_FIXTURES_DIR macro names.
QString fixture(const QString &name)
{
    return QStringLiteral(TUNVARO_FIXTURES_DIR "/details/") + name;
}

// Gives an empty array when the fixture cannot be opened, so a row cut from a missing fixture
// would hold an empty file rather than stop the test.
QByteArray fixtureBytes(const QString &name)
{
    QFile file(fixture(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only when the file opened and every byte was written; for empty bytes write returns 0,
// which equals the size, so an empty file counts as written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Sets the time through an opened file, since QFileDevice::setFileTime acts only on an open
// device; the tests use it to put a file back to an earlier time after rewriting it.
bool setModified(const QString &path, const QDateTime &when)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(when, QFileDevice::FileModificationTime);
}

// Writes the lowest width bytes of value, least significant first: littleEndian(0x0102, 4) gives
// 02 01 00 00. Bits beyond width bytes are dropped.
QByteArray littleEndian(quint64 value, int width)
{
    QByteArray bytes;
    for (int i = 0; i < width; ++i)
        bytes.append(static_cast<char>(value >> (8 * i) & 0xFF));
    return bytes;
}

} // namespace

class TestTagFileDetails : public QObject {
    Q_OBJECT

private slots:
    // Each row copies a fixture under a new name, so the name's type picks the reader while the
    // bytes stay the same; duration is the text lookup makes of the length, empty when there is
    // none, as for the .asx playlist.
    void fixtures_data()
    {
        QTest::addColumn<QString>("fixtureName");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("duration");
        QTest::addColumn<QString>("artist");
        QTest::addColumn<QString>("year");

        // 3.056 s; the artist is an ISO-8859-1 frame holding a Windows-1252 dash.
        QTest::newRow("ID3v2.3") << QStringLiteral("id3v23.mp3") << QStringLiteral("Take Five.mp3")
                                 << QStringLiteral("0.00.03") << QStringLiteral(u"Trio Vesna – Live")
                                 << QStringLiteral("1958");
        // Same bytes as the row above, so only the capital type name differs.
        QTest::newRow("upper-case type")
            << QStringLiteral("id3v23.mp3") << QStringLiteral("SHOUT.MP3") << QStringLiteral("0.00.03")
            << QStringLiteral(u"Trio Vesna – Live") << QStringLiteral("1958");
        QTest::newRow("ID3v1 in Windows-1252")
            << QStringLiteral("id3v1-cp1252.mp3") << QStringLiteral("v1.mp3") << QStringLiteral("0.00.02")
            << QStringLiteral(u"Café Œuvre") << QStringLiteral("2003");
        // 4.101 s from the Xing header; the first frame's bitrate would say 15.8 s.
        QTest::newRow("VBR with Xing header, ID3v2.4")
            << QStringLiteral("vbr-xing.mp3") << QStringLiteral("vbr.mp3") << QStringLiteral("0.00.04")
            << QStringLiteral(u"Sigrún Ósk") << QStringLiteral("2005");
        // 2.5 s and 1.5 s: halves go to the even second.
        QTest::newRow("wav with INFO list")
            << QStringLiteral("info.wav") << QStringLiteral("info.wav") << QStringLiteral("0.00.02")
            << QStringLiteral(u"Zoë Marlow") << QStringLiteral("2010");
        QTest::newRow("wav with id3 chunk")
            << QStringLiteral("id3-chunk.wav") << QStringLiteral("id3.wav") << QStringLiteral("0.00.02")
            << QStringLiteral(u"Björn Ålund") << QStringLiteral("1997");
        QTest::newRow("wma with WM/Year")
            << QStringLiteral("asf.wma") << QStringLiteral("song.wma") << QStringLiteral("0.00.03")
            << QStringLiteral(u"Łucja Wrześniak") << QStringLiteral("2013");
        // 5 s at 120 bpm, then 60 s at 60 bpm after a tempo change in track 2.
        QTest::newRow("MIDI format 1") << QStringLiteral("tempo-change.mid") << QStringLiteral("song.mid")
                                       << QStringLiteral("0.01.05") << QString() << QString();
        QTest::newRow("asx") << QStringLiteral("playlist.asx") << QStringLiteral("list.asx") << QString()
                             << QString() << QString();
    }
    void fixtures()
    {
        QFETCH(QString, fixtureName);
        QFETCH(QString, name);
        QFETCH(QString, duration);
        QFETCH(QString, artist);
        QFETCH(QString, year);
        QTemporaryDir dir;
        // lookup sees the copy's name, not the fixture's, which is how rows such as SHOUT.MP3
        // reach the reader.
        QVERIFY(QFile::copy(fixture(fixtureName), dir.filePath(name)));

        TagFileDetails details;
        // The folder, with its trailing slash, and the bare name go in as two arguments, the form
        // every test here uses.
        const FileInfo info = details.lookup(dir.path() + QLatin1Char('/'), name);
        QVERIFY(info.exists);
        QCOMPARE(info.duration, duration);
        QCOMPARE(info.artist, artist);
        QCOMPARE(info.year, year);
    }

    // Every row is a file that is there but gives no details: empty or text files under each type,
    // fixtures cut inside their first header, and headers whose sizes claim far more than the file
    // holds.
    void unreadableFilesExistWithoutDetails_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray text = QByteArrayLiteral("This is not a sound file.\n").repeated(40);
        // Empty and text rows for mp3, wav, wma and mid; the text is 26 bytes repeated 40 times,
        // 1,040 bytes of plain words.
        for (const char *type : { "mp3", "wav", "wma", "mid" }) {
            QTest::addRow("empty %s", type) << QStringLiteral("empty.") + QLatin1String(type) << QByteArray();
            QTest::addRow("text as %s", type) << QStringLiteral("text.") + QLatin1String(type) << text;
        }
        QTest::newRow("unknown type") << QStringLiteral("notes.txt") << text;
        QTest::newRow("mp3 cut inside its ID3v2 header")
            << QStringLiteral("cut.mp3") << fixtureBytes(QStringLiteral("id3v23.mp3")).left(8);
        QTest::newRow("wav cut inside its fmt chunk")
            << QStringLiteral("cut.wav") << fixtureBytes(QStringLiteral("info.wav")).left(30);
        QTest::newRow("wma cut inside its header")
            << QStringLiteral("cut.wma") << fixtureBytes(QStringLiteral("asf.wma")).left(200);
        QTest::newRow("mid cut inside its first track header")
            << QStringLiteral("cut.mid") << fixtureBytes(QStringLiteral("tempo-change.mid")).left(20);
        // ID3v2 sizes are four bytes of seven bits each, so four 0x7F bytes give 2^28 - 1 =
        // 268,435,455 bytes, while the file holds only the 10-byte header and the text.
        QTest::newRow("ID3v2 tag claiming 256 MB")
            << QStringLiteral("huge-tag.mp3") << QByteArrayLiteral("ID3\x03\x00\x00\x7F\x7F\x7F\x7F") + text;
        // The RIFF size is four 0xFF bytes and the fmt chunk's size F0 FF FF FF; read least
        // significant first, both are near 2^32.
        const QByteArray hugeRiff = QByteArrayLiteral("RIFF\xFF\xFF\xFF\xFFWAVEfmt \xF0\xFF\xFF\xFF");
        QTest::newRow("RIFF chunks claiming 4 GB") << QStringLiteral("huge-chunks.wav") << hugeRiff + text;
        // ASF header object: GUID, a size of 2^64 - 1 and 2^32 - 1 objects.
        QTest::newRow("ASF header claiming 2^64 bytes")
            << QStringLiteral("huge-header.wma")
            << QByteArray::fromHex("3026B2758E66CF11A6D900AA0062CE6C") + littleEndian(~0ULL, 8)
                + littleEndian(0xFFFFFFFF, 4) + QByteArrayLiteral("\x01\x02") + text;
        QTest::newRow("MIDI tracks whose lengths lie")
            << QStringLiteral("lying.mid")
            << QByteArray::fromHex("4D546864 00000006 0001 FFFF 0060  4D54726B FFFFFFFF  4D54726B FFFFFFFF");
    }
    // exists must hold while all three details stay empty: a reader that fails still leaves the
    // file counted as present.
    void unreadableFilesExistWithoutDetails()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath(name), bytes));

        TagFileDetails details;
        const FileInfo info = details.lookup(dir.path() + QLatin1Char('/'), name);
        QVERIFY(info.exists);
        QCOMPARE(info.duration, QString());
        QCOMPARE(info.artist, QString());
        QCOMPARE(info.year, QString());
    }

    // A header whose play duration is below its preroll (as streaming muxers
    // write it) gives no time rather than a negative one; the tags still count.
    void wmaShorterThanItsPrerollHasNoDuration()
    {
        // Starts from the working asf.wma and changes only its play duration, so the artist still
        // read shows the tags are kept when the duration is not.
        QByteArray bytes = fixtureBytes(QStringLiteral("asf.wma"));
        const QByteArray filePropertiesGuid = QByteArray::fromHex("A1DCAB8C47A9CF118EE400C00C205365");
        const qsizetype at = bytes.indexOf(filePropertiesGuid);
        QVERIFY(at > 0);
        // In the ASF File Properties object the play duration follows the GUID (16 bytes), the
        // object size, file ID, file size, creation date and packet count, 64 bytes in all.
        bytes.replace(at + 64, 8, littleEndian(0, 8)); // play duration
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath(QStringLiteral("stream.wma")), bytes));

        TagFileDetails details;
        const FileInfo info = details.lookup(dir.path() + QLatin1Char('/'), QStringLiteral("stream.wma"));
        QVERIFY(info.exists);
        QCOMPARE(info.duration, QString());
        QCOMPARE(info.artist, QStringLiteral(u"Łucja Wrześniak"));
    }

    // A valid song followed by zeros up to the size limit still has its
    // length; one byte more and the file is too large to be a MIDI file
    // worth reading.
    void midiSizeLimit_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("duration");
        // The limit row keeps the fixture's own bytes and pads them with zeros, so the song's 1
        // min 5 s must still be found; the next row is one byte longer and must give no duration.
        QTest::newRow("exactly the limit")
            << static_cast<qint64>(MidiMaxFileBytes) << QStringLiteral("0.01.05");
        QTest::newRow("one byte past the limit") << static_cast<qint64>(MidiMaxFileBytes) + 1 << QString();
    }
    void midiSizeLimit()
    {
        QFETCH(qint64, size);
        QFETCH(QString, duration);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("huge.mid"));
        QVERIFY(QFile::copy(fixture(QStringLiteral("tempo-change.mid")), path));
        QFile file(path);
        // The copy may carry the fixture's read-only permissions, so the owner gets write
        // permission before resize.
        QVERIFY(file.setPermissions(file.permissions() | QFileDevice::WriteOwner));
        // resize pads the copy with zero bytes up to size.
        QVERIFY(file.resize(size));

        TagFileDetails details;
        const FileInfo info = details.lookup(dir.path() + QLatin1Char('/'), QStringLiteral("huge.mid"));
        QVERIFY(info.exists);
        QCOMPARE(info.duration, duration);
    }

    void missing_data()
    {
        // The folder is appended to the temporary folder's path, so an empty folder means the
        // temporary folder itself.
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::newRow("missing file") << QString() << QStringLiteral("gone.mp3");
        QTest::newRow("missing folder") << QStringLiteral("no such folder/") << QStringLiteral("song.mp3");
        QTest::newRow("empty name") << QString() << QString();
        QTest::newRow("a folder, not a file") << QString() << QStringLiteral("sub.mp3");
        // Cut at the NUL, the name would be song.mp3, which exists.
        QTest::newRow("NUL inside the name")
            << QString() << QStringLiteral("song.mp3") + QChar(u'\0') + QStringLiteral(".mp3");
    }
    void missing()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QTemporaryDir dir;
        // song.mp3 and a folder named sub.mp3 exist in every row, so the rows test that a near
        // name is not taken and that a folder does not count as a file.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub.mp3")));
        QVERIFY(QFile::copy(fixture(QStringLiteral("id3v23.mp3")), dir.filePath(QStringLiteral("song.mp3"))));

        TagFileDetails details;
        const FileInfo info = details.lookup(dir.path() + QLatin1Char('/') + folder, name);
        // duration must stay empty for an absent file too.
        QVERIFY(!info.exists);
        QCOMPARE(info.duration, QString());
    }

    // While size and modification time stay, a lookup answers from memory:
    // new contents of the same size under the old time go unseen. A new time
    // makes it read the file again.
    void readsAFileAgainOnlyWhenItChanged()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + QLatin1Char('/');
        const QString path = dir.filePath(QStringLiteral("song.mp3"));
        // A fixed UTC time, so the file can be put back to exactly the same modification time
        // after rewriting it.
        const QDateTime first = QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC);
        QVERIFY(QFile::copy(fixture(QStringLiteral("id3v23.mp3")), path));
        QVERIFY(setModified(path, first));

        TagFileDetails details;
        const FileInfo before = details.lookup(folder, QStringLiteral("song.mp3"));
        QCOMPARE(before.artist, QStringLiteral(u"Trio Vesna – Live"));

        // Same size, new bytes; writing moves the modification time, so the next line puts it back
        // to first.
        QVERIFY(writeFile(path, QByteArray(QFileInfo(path).size(), 'x')));
        QVERIFY(setModified(path, first));
        const FileInfo cached = details.lookup(folder, QStringLiteral("song.mp3"));
        // Both still match what was read before, so the stored answer was used.
        QCOMPARE(cached.duration, before.duration);
        QCOMPARE(cached.artist, before.artist);

        // One second later is enough for lookup to read again; the x bytes give no details but the
        // file exists.
        QVERIFY(setModified(path, first.addSecs(1)));
        const FileInfo reread = details.lookup(folder, QStringLiteral("song.mp3"));
        QVERIFY(reread.exists);
        QCOMPARE(reread.duration, QString());
        QCOMPARE(reread.artist, QString());

        QVERIFY(QFile::remove(path));
        // After removal the file is absent although its details were stored, so lookup notices a
        // file that is gone.
        QVERIFY(!details.lookup(folder, QStringLiteral("song.mp3")).exists);
    }

    // What a lookup read is known without the disk: before any lookup
    // nothing, afterwards the details read, even once the file has changed
    // or gone.
    void knownWithoutLookingAtTheFile()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + QLatin1Char('/');
        const QString name = QStringLiteral("song.mp3");
        QVERIFY(QFile::copy(fixture(QStringLiteral("id3v23.mp3")), dir.filePath(name)));

        TagFileDetails details;
        // known gives std::nullopt for a file never looked up, even though it exists on disk.
        QVERIFY(!details.known(folder, name));
        details.lookup(folder, name);
        const std::optional<FileInfo> known = details.known(folder, name);
        QVERIFY(known && known->exists);
        QCOMPARE(known->artist, QStringLiteral(u"Trio Vesna – Live"));
        QVERIFY(!details.known(folder, QStringLiteral("other.mp3")));

        QVERIFY(QFile::remove(dir.filePath(name)));
        // After removal known still gives the details read before, where lookup would say the file
        // is absent.
        QCOMPARE(details.known(folder, name)->artist, QStringLiteral(u"Trio Vesna – Live"));
    }
};

QTEST_GUILESS_MAIN(TestTagFileDetails)
#include "tst_tagfiledetails.moc"
