#include "../support/filebytes.h"
#include "core/durationformat.h"
#include "details/tagfiledetails.h"
#include "details/tagreader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tunvaro;
using namespace tunvaro::test;

// The details of the sound types beyond mp3, wav and wma: FLAC, Ogg (Vorbis,
// Opus, FLAC), MP4 (AAC, ALAC), WavPack and AIFF, read from the small
// fixtures that mknewtypes.sh made. Each expected length is the number of
// samples the fixture was made of, over its sample rate.
namespace {

using Format = TagReader::Format;

QString fixture(const QString &name)
{
    return QStringLiteral(TUNVARO_FIXTURES_DIR "/details/") + name;
}

QByteArray fixtureBytes(const QString &name)
{
    return contents(fixture(name));
}

QByteArray littleEndian(quint32 value, int width)
{
    QByteArray bytes;
    for (int i = 0; i < width; ++i)
        bytes.append(static_cast<char>(value >> (8 * i) & 0xFF));
    return bytes;
}

// Where a FLAC file's audio begins: after its last metadata block.
qsizetype flacAudioStart(const QByteArray &bytes)
{
    qsizetype at = 4; // "fLaC"
    for (;;) {
        const auto header = static_cast<unsigned char>(bytes.at(at));
        at += 4
            + (static_cast<unsigned char>(bytes.at(at + 1)) << 16
                | static_cast<unsigned char>(bytes.at(at + 2)) << 8
                | static_cast<unsigned char>(bytes.at(at + 3)));
        if (header & 0x80)
            return at;
    }
}

// Where an Ogg file's first page of sound begins: the first page whose
// granule position (8 bytes from byte 6 of the page) is not 0.
qsizetype firstAudioPage(const QByteArray &bytes)
{
    for (qsizetype at = bytes.indexOf("OggS"); at >= 0; at = bytes.indexOf("OggS", at + 1)) {
        if (bytes.mid(at + 6, 8) != QByteArray(8, '\0'))
            return at;
    }
    return -1;
}

TagDetails readAs(const QString &path, Format format)
{
    const OpenedFile opened = openRegularFile(path);
    return opened.refusal ? TagDetails {} : TagReader::read(opened, path, format);
}

FileInfo lookUp(const QTemporaryDir &dir, const QString &name)
{
    TagFileDetails details;
    return details.lookup(dir.path() + QLatin1Char('/'), name);
}

} // namespace

Q_DECLARE_METATYPE(tunvaro::TagReader::Format)

class TestSoundTypeDetails : public QObject {
    Q_OBJECT

private slots:
    void fixtures_data()
    {
        QTest::addColumn<QString>("fixtureName");
        QTest::addColumn<QString>("name"); // the copy's name, whose type picks the reader
        QTest::addColumn<Format>("format");
        QTest::addColumn<int>("milliseconds");
        QTest::addColumn<int>("slack"); // ms the reader may add for the codec's framing
        QTest::addColumn<QString>("artist");
        QTest::addColumn<QString>("year");

        // 9,000 samples at 8 kHz; DATE "2019-05-03".
        QTest::newRow("FLAC") << QStringLiteral("tone.flac") << QStringLiteral("song.flac") << Format::Flac
                              << 1125 << 0 << QStringLiteral(u"Ilse Brünnhilde") << QStringLiteral("2019");
        QTest::newRow("FLAC, type in capitals")
            << QStringLiteral("tone.flac") << QStringLiteral("SONG.FLAC") << Format::Flac << 1125 << 0
            << QStringLiteral(u"Ilse Brünnhilde") << QStringLiteral("2019");
        // 10,000 samples at 8 kHz; DATE "2016".
        QTest::newRow("Ogg Vorbis") << QStringLiteral("vorbis.ogg") << QStringLiteral("song.ogg")
                                    << Format::Ogg << 1250 << 0 << QStringLiteral(u"Žofie Dvořáková")
                                    << QStringLiteral("2016");
        // 8,400 samples at 8 kHz, 50,400 at Opus's 48 kHz; DATE "2021-11".
        QTest::newRow("Opus") << QStringLiteral("opus.opus") << QStringLiteral("song.opus") << Format::Ogg
                              << 1050 << 0 << QStringLiteral(u"Kōji Tanaka") << QStringLiteral("2021");
        // 6,000 samples at 8 kHz; DATE "2003-08-30T20:15:00".
        QTest::newRow("Opus in .oga")
            << QStringLiteral("opus.oga") << QStringLiteral("song.oga") << Format::Ogg << 750 << 0
            << QStringLiteral(u"Aino Mäkelä") << QStringLiteral("2003");
        // 7,000 samples at 8 kHz; DATE "2012".
        QTest::newRow("Ogg FLAC in .oga")
            << QStringLiteral("ogg-flac.oga") << QStringLiteral("song.Oga") << Format::Ogg << 875 << 0
            << QStringLiteral(u"Oona Ríos") << QStringLiteral("2012");
        // The codec is told by the first page, whichever Ogg type the name has.
        QTest::newRow("Opus named .ogg")
            << QStringLiteral("opus.opus") << QStringLiteral("song.ogg") << Format::Ogg << 1050 << 0
            << QStringLiteral(u"Kōji Tanaka") << QStringLiteral("2021");
        QTest::newRow("Vorbis named .opus")
            << QStringLiteral("vorbis.ogg") << QStringLiteral("song.opus") << Format::Ogg << 1250 << 0
            << QStringLiteral(u"Žofie Dvořáková") << QStringLiteral("2016");
        // 60,000 samples at 48 kHz; ©day "2014-07-21T07:00:00Z". The track
        // holds whole AAC frames of 1,024 samples and the encoder's delay,
        // so it may last up to two frames (43 ms) more than the tone.
        QTest::newRow("M4A, AAC") << QStringLiteral("aac.m4a") << QStringLiteral("song.m4a") << Format::Mp4
                                  << 1250 << 43 << QStringLiteral(u"Seán Ó Briain") << QStringLiteral("2014");
        // 7,600 samples at 8 kHz; ©day "1999".
        QTest::newRow("M4A, ALAC") << QStringLiteral("alac.m4a") << QStringLiteral("song.M4A") << Format::Mp4
                                   << 950 << 0 << QStringLiteral(u"Mireille Lefèvre")
                                   << QStringLiteral("1999");
        // 8,800 samples at 8 kHz; an APE tag's "Year" 2008.
        QTest::newRow("WavPack") << QStringLiteral("wavpack.wv") << QStringLiteral("song.wv")
                                 << Format::WavPack << 1100 << 0 << QStringLiteral(u"Åsa Lindqvist")
                                 << QStringLiteral("2008");
        // 9,600 samples at 8 kHz; an "ID3 " chunk with TDRC "1987-02-14".
        QTest::newRow("AIFF") << QStringLiteral("tone.aiff") << QStringLiteral("song.aiff") << Format::Aiff
                              << 1200 << 0 << QStringLiteral(u"Dagný Þórsdóttir") << QStringLiteral("1987");
        QTest::newRow("AIFF as .aif")
            << QStringLiteral("tone.aiff") << QStringLiteral("song.aif") << Format::Aiff << 1200 << 0
            << QStringLiteral(u"Dagný Þórsdóttir") << QStringLiteral("1987");
        // Only the text after the last dot counts.
        QTest::newRow("two dots") << QStringLiteral("wavpack.wv") << QStringLiteral("song.mp3.wv")
                                  << Format::WavPack << 1100 << 0 << QStringLiteral(u"Åsa Lindqvist")
                                  << QStringLiteral("2008");
    }
    void fixtures()
    {
        QFETCH(QString, fixtureName);
        QFETCH(QString, name);
        QFETCH(Format, format);
        QFETCH(int, milliseconds);
        QFETCH(int, slack);
        QFETCH(QString, artist);
        QFETCH(QString, year);
        QTemporaryDir dir;
        QVERIFY(QFile::copy(fixture(fixtureName), dir.filePath(name)));

        const TagDetails tags = readAs(dir.filePath(name), format);
        QVERIFY2(tags.milliseconds >= milliseconds && tags.milliseconds <= milliseconds + slack,
            qPrintable(QStringLiteral("%1 ms").arg(tags.milliseconds)));
        QCOMPARE(tags.artist, artist);
        QCOMPARE(tags.year, year);

        // Every fixture lasts between 0.5 s and 1.5 s: one second.
        const FileInfo info = lookUp(dir, name);
        QVERIFY(info.exists);
        QCOMPARE(info.duration, QStringLiteral("0.00.01"));
        QCOMPARE(info.artist, artist);
        QCOMPARE(info.year, year);
    }

    // Files that are cut short, empty or not of the type their name says:
    // each exists, and what it gives comes from what it still holds.
    void brokenFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("duration");
        QTest::addColumn<QString>("artist");
        QTest::addColumn<QString>("year");

        const struct {
            const char *fixture;
            const char *type;
        } types[] = { { "tone.flac", "flac" }, { "vorbis.ogg", "ogg" }, { "ogg-flac.oga", "oga" },
            { "opus.opus", "opus" }, { "aac.m4a", "m4a" }, { "wavpack.wv", "wv" }, { "tone.aiff", "aif" },
            { "tone.aiff", "aiff" } };
        const QByteArray text = QByteArrayLiteral("This is not a sound file.\n").repeated(40);
        for (const auto &type : types) {
            const QString name = QStringLiteral("song.") + QLatin1String(type.type);
            const QByteArray bytes = fixtureBytes(QLatin1String(type.fixture));
            QTest::addRow("%s: zero bytes", type.type)
                << name << QByteArray() << QString() << QString() << QString();
            QTest::addRow("%s: first byte only", type.type)
                << name << bytes.left(1) << QString() << QString() << QString();
            // Inside the first header of every type: its mark and a little more.
            QTest::addRow("%s: cut at byte 12", type.type)
                << name << bytes.left(12) << QString() << QString() << QString();
            QTest::addRow("%s: text", type.type) << name << text << QString() << QString() << QString();
        }
        // Cut where each format's parts meet, found by walking the bytes.
        const QByteArray flac = fixtureBytes(QStringLiteral("tone.flac"));
        QTest::newRow("flac: metadata whole, no audio")
            << QStringLiteral("song.flac") << flac.left(flacAudioStart(flac)) << QStringLiteral("0.00.01")
            << QStringLiteral(u"Ilse Brünnhilde") << QStringLiteral("2019");
        QTest::newRow("flac: one byte short of its metadata")
            << QStringLiteral("song.flac") << flac.left(flacAudioStart(flac) - 1) << QString() << QString()
            << QString();
        // Ogg Vorbis and Opus take their length from the last page's
        // position; header pages stand at 0. Ogg FLAC's is in its header.
        const QByteArray vorbis = fixtureBytes(QStringLiteral("vorbis.ogg"));
        QTest::newRow("ogg: headers whole, no audio")
            << QStringLiteral("song.ogg") << vorbis.left(firstAudioPage(vorbis)) << QString()
            << QStringLiteral(u"Žofie Dvořáková") << QStringLiteral("2016");
        QTest::newRow("ogg: cut inside its last page, whose header stands")
            << QStringLiteral("song.ogg") << vorbis.left(firstAudioPage(vorbis) + 100)
            << QStringLiteral("0.00.01") << QStringLiteral(u"Žofie Dvořáková") << QStringLiteral("2016");
        const QByteArray opus = fixtureBytes(QStringLiteral("opus.opus"));
        QTest::newRow("opus: headers whole, no audio")
            << QStringLiteral("song.opus") << opus.left(firstAudioPage(opus)) << QString()
            << QStringLiteral(u"Kōji Tanaka") << QStringLiteral("2021");
        const QByteArray oggFlac = fixtureBytes(QStringLiteral("ogg-flac.oga"));
        QTest::newRow("oga, FLAC: headers whole, no audio")
            << QStringLiteral("song.oga") << oggFlac.left(firstAudioPage(oggFlac))
            << QStringLiteral("0.00.01") << QStringLiteral(u"Oona Ríos") << QStringLiteral("2012");
        // The track and the tags are both in "moov", which comes last here.
        const QByteArray aac = fixtureBytes(QStringLiteral("aac.m4a"));
        QTest::newRow("m4a: cut where moov begins")
            << QStringLiteral("song.m4a") << aac.left(aac.indexOf("moov") - 4) << QString() << QString()
            << QString();
        // Every WavPack block's header holds the whole length; the APE tag is last.
        const QByteArray wavPack = fixtureBytes(QStringLiteral("wavpack.wv"));
        QTest::newRow("wv: cut where its APE tag begins")
            << QStringLiteral("song.wv") << wavPack.left(wavPack.indexOf("APETAGEX"))
            << QStringLiteral("0.00.01") << QString() << QString();
        QTest::newRow("wv: cut halfway") << QStringLiteral("song.wv") << wavPack.left(wavPack.size() / 2)
                                         << QStringLiteral("0.00.01") << QString() << QString();
        // COMM holds the length; the "ID3 " chunk comes after the sound.
        const QByteArray aiff = fixtureBytes(QStringLiteral("tone.aiff"));
        QTest::newRow("aiff: cut where its ID3 chunk begins")
            << QStringLiteral("song.aiff") << aiff.left(aiff.indexOf("ID3 ")) << QStringLiteral("0.00.01")
            << QString() << QString();
        // A chunk that claims more than the file holds makes TagLib give up.
        QTest::newRow("aiff: cut one byte short of its sound")
            << QStringLiteral("song.aiff") << aiff.left(aiff.indexOf("ID3 ") - 1) << QString() << QString()
            << QString();

        // The name says one type, the bytes are of another.
        const struct {
            const char *fixture;
            const char *name;
        } misnamed[] = { { "id3v23.mp3", "song.flac" }, { "tone.flac", "song.m4a" },
            { "aac.m4a", "song.flac" }, { "ogg-flac.oga", "song.flac" }, { "tone.flac", "song.ogg" },
            { "vorbis.ogg", "song.wv" }, { "tone.aiff", "song.opus" }, { "wavpack.wv", "song.aiff" },
            { "opus.opus", "song.m4a" }, { "alac.m4a", "song.aif" }, { "info.wav", "song.aiff" } };
        for (const auto &file : misnamed) {
            QTest::addRow("%s named %s", file.fixture, file.name)
                << QString::fromLatin1(file.name) << fixtureBytes(QLatin1String(file.fixture)) << QString()
                << QString() << QString();
        }
    }
    void brokenFiles()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, duration);
        QFETCH(QString, artist);
        QFETCH(QString, year);
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath(name), bytes));

        const FileInfo info = lookUp(dir, name);
        QVERIFY(info.exists);
        QCOMPARE(info.duration, duration);
        QCOMPARE(info.artist, artist);
        QCOMPARE(info.year, year);
    }

    // The year comes from the first DATE that gives one, else from YEAR:
    // tone.flac with its Vorbis comment replaced.
    void dateKeys_data()
    {
        QTest::addColumn<QByteArrayList>("fields");
        QTest::addColumn<QString>("year");
        QTest::newRow("DATE") << QByteArrayList { "DATE=2019-05-03" } << QStringLiteral("2019");
        QTest::newRow("YEAR alone") << QByteArrayList { "YEAR=1975" } << QStringLiteral("1975");
        QTest::newRow("DATE before YEAR")
            << QByteArrayList { "YEAR=1975", "DATE=1980" } << QStringLiteral("1980");
        QTest::newRow("DATE without a year, then YEAR")
            << QByteArrayList { "DATE=May 1980", "YEAR=1975" } << QStringLiteral("1975");
        QTest::newRow("key in small letters") << QByteArrayList { "date=2001" } << QStringLiteral("2001");
        QTest::newRow("neither") << QByteArrayList { "ORIGINALDATE=1960" } << QString();
    }
    void dateKeys()
    {
        QFETCH(QByteArrayList, fields);
        QFETCH(QString, year);
        // fLaC, STREAMINFO and SEEKTABLE; then the comment, the last block.
        const QByteArray flac = fixtureBytes(QStringLiteral("tone.flac"));
        const qsizetype commentAt = 4 + (4 + 34) + (4 + 18);
        QByteArray comment = littleEndian(3, 4) + "tun" + littleEndian(fields.size(), 4);
        for (const QByteArray &field : fields)
            comment += littleEndian(field.size(), 4) + field;
        const QByteArray header = QByteArray(1, '\x84') + QByteArray(1, '\0')
            + QByteArray(1, static_cast<char>(comment.size() >> 8))
            + QByteArray(1, static_cast<char>(comment.size()));
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath(QStringLiteral("song.flac")),
            flac.left(commentAt) + header + comment + flac.mid(flacAudioStart(flac))));

        const FileInfo info = lookUp(dir, QStringLiteral("song.flac"));
        QCOMPARE(info.duration, QStringLiteral("0.00.01"));
        QCOMPARE(info.year, year);
    }

    void yearOfDate_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("year");
        QTest::newRow("year alone") << QStringLiteral("2019") << QStringLiteral("2019");
        QTest::newRow("full date") << QStringLiteral("2019-05-03") << QStringLiteral("2019");
        QTest::newRow("date and time") << QStringLiteral("2003-08-30T20:15:00") << QStringLiteral("2003");
        QTest::newRow("slashes") << QStringLiteral("2019/05/03") << QStringLiteral("2019");
        QTest::newRow("blanks around") << QStringLiteral(" 1987 ") << QStringLiteral("1987");
        QTest::newRow("leading zero") << QStringLiteral("0999") << QStringLiteral("999");
        QTest::newRow("first year there is") << QStringLiteral("0001") << QStringLiteral("1");
        QTest::newRow("year zero") << QStringLiteral("0000-01-01") << QString();
        QTest::newRow("three digits") << QStringLiteral("201") << QString();
        QTest::newRow("five digits") << QStringLiteral("20190") << QString();
        QTest::newRow("date without separators") << QStringLiteral("20190503") << QString();
        QTest::newRow("words first") << QStringLiteral("May 2019") << QString();
        QTest::newRow("sign first") << QStringLiteral("-2019") << QString();
        QTest::newRow("other digits") << QStringLiteral(u"١٩٨٧") << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void yearOfDate()
    {
        QFETCH(QString, date);
        QFETCH(QString, year);
        QCOMPARE(tunvaro::yearOfDate(date), year);
    }
};

QTEST_GUILESS_MAIN(TestSoundTypeDetails)
#include "tst_soundtypedetails.moc"
