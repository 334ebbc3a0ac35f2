/*
 * Tests the cue sheet code. readCueSheet turns sheet bytes into tracks, album fields and problems,
 * and cueSheetText writes a sheet back. cueSheetTextOf decodes bytes of an unknown encoding,
 * cueFramesToMs turns frames into milliseconds, cueAudioFileName finds the sound file a FILE line
 * means among a folder's names, and sheetEntries turns a read sheet into playlist entries. Times
 * are minutes:seconds:frames at 75 frames a second, and an endFrames of -1 means the track plays
 * its file to the end. The forms rows are used twice: roundTrip reads each one, writes it and
 * reads the result again, which must match with no problems.
 */
#include "core/cuesheet.h"

#include <QStringEncoder>
#include <QTest>

using namespace tunvaro;

// Lets CueTrack, and so QList<CueTrack>, be used as a QTest column type.
Q_DECLARE_METATYPE(tunvaro::CueTrack)

namespace {

// A track with the fields most rows set; the rest as a track without them.
CueTrack track(
    int number, const QString &file, const QString &title, const QString &performer, qint64 start, qint64 end)
{
    // Fields not set here (gaps, date, gains) keep the values a default CueTrack has.
    CueTrack t;
    t.number = number;
    t.file = file;
    t.title = title;
    t.performer = performer;
    t.startFrames = start;
    t.endFrames = end;
    return t;
}

QString gainText(const std::optional<double> &gain)
{
    // "none" keeps an absent gain apart from a gain of 0.
    return gain ? QString::number(*gain) : QStringLiteral("none");
}

// Every field, so a failing row shows which one differs.
QStringList described(const QList<CueTrack> &tracks)
{
    QStringList lines;
    for (const CueTrack &t : tracks) {
        // One line per track, with a label for every field, so a mismatch shows which field
        // differs.
        lines.append(QStringLiteral("%1 [%2] [%3] [%4] %5-%6 gaps %7/%8 date [%9] gains %10/%11")
                         .arg(t.number)
                         .arg(t.file, t.title, t.performer)
                         .arg(t.startFrames)
                         .arg(t.endFrames)
                         .arg(t.pregapFrames)
                         .arg(t.postgapFrames)
                         .arg(t.date, gainText(t.trackGain), gainText(t.albumGain)));
    }
    return lines;
}

QByteArray sheetOf(const char *text)
{
    return QByteArray(text);
}

// A sheet of `count` tracks in album.flac, track k starting k seconds in,
// numbered 1..999 and then from 1 again in a second file.
QByteArray manyTracks(int count)
{
    // Each track's INDEX 01 is at k / 60 minutes and k % 60 seconds with frame 0, so track k
    // starts at k × 75 frames. For example, k = 1000 gives 16:40:00.
    QByteArray sheet = "FILE \"album.flac\" WAVE\n";
    for (int k = 1; k <= count; ++k) {
        // From the 1000th track on, the tracks go into a second file and are numbered again from
        // 001 (k - 999).
        if (k == 1000)
            sheet += "FILE \"more.flac\" WAVE\n";
        const int number = k <= 999 ? k : k - 999;
        sheet += QStringLiteral("TRACK %1 AUDIO\nINDEX 01 %2:%3:00\n")
                     .arg(number, 3, 10, QLatin1Char('0'))
                     .arg(k / 60, 2, 10, QLatin1Char('0'))
                     .arg(k % 60, 2, 10, QLatin1Char('0'))
                     .toLatin1();
    }
    return sheet;
}

} // namespace

class TestCueSheet : public QObject {
    Q_OBJECT

private slots:
    void forms_data();
    void forms();
    // roundTrip runs on the same rows as forms.
    void roundTrip_data() { forms_data(); }
    void roundTrip();
    void lineEnds_data();
    void lineEnds();
    void trackCount_data();
    void trackCount();
    void sizeBound_data();
    void sizeBound();
    void lineBounds_data();
    void lineBounds();
    void encodings_data();
    void encodings();
    void writer();
    void milliseconds_data();
    void milliseconds();
    void audioFile_data();
    void audioFile();
    void entries_data();
    void entries();
};

// Each row gives sheet bytes, the tracks expected from them and the problems expected, one entry
// per reason.
void TestCueSheet::forms_data()
{
    QTest::addColumn<QByteArray>("sheet");
    QTest::addColumn<QList<CueTrack>>("tracks");
    QTest::addColumn<QStringList>("problems");

    const QString flac = QStringLiteral("album.flac");
    {
        // 03:12:37 = (3*60+12)*75+37 = 14437; 07:00:74 = 420*75+74 = 31574.
        QList<CueTrack> tracks = {
            track(1, flac, QStringLiteral("One"), QStringLiteral("Kino"), 0, 14437),
            track(2, flac, QStringLiteral("Two"), QStringLiteral("Guest"), 14437, 31574),
            track(3, flac, QStringLiteral("Three"), QStringLiteral("Kino"), 31574, -1),
        };
        // The sheet-level REM DATE is given to every track that has no date of its own, as
        // PERFORMER "Kino" is given to tracks 1 and 3.
        for (CueTrack &t : tracks)
            t.date = QStringLiteral("1988");
        QTest::newRow("one FILE for the album") << sheetOf("REM GENRE Rock\n"
                                                           "REM DATE 1988\n"
                                                           "PERFORMER \"Kino\"\n"
                                                           "TITLE \"Gruppa krovi\"\n"
                                                           "FILE \"album.flac\" WAVE\n"
                                                           "  TRACK 01 AUDIO\n"
                                                           "    TITLE \"One\"\n"
                                                           "    INDEX 01 00:00:00\n"
                                                           "  TRACK 02 AUDIO\n"
                                                           "    TITLE \"Two\"\n"
                                                           "    PERFORMER \"Guest\"\n"
                                                           "    INDEX 01 03:12:37\n"
                                                           "  TRACK 03 AUDIO\n"
                                                           "    TITLE \"Three\"\n"
                                                           "    INDEX 01 07:00:74\n")
                                                << tracks << QStringList();
    }
    // Each track ends at -1 because the next track starts in another file.
    QTest::newRow("one FILE per track") << sheetOf("FILE \"01 One.wav\" WAVE\n"
                                                   "  TRACK 01 AUDIO\n"
                                                   "    INDEX 01 00:00:00\n"
                                                   "FILE \"02 Two.wav\" WAVE\n"
                                                   "  TRACK 02 AUDIO\n"
                                                   "    INDEX 01 00:00:00\n")
                                        << QList<CueTrack> {
                                               track(1, QStringLiteral("01 One.wav"), {}, {}, 0, -1),
                                               track(2, QStringLiteral("02 Two.wav"), {}, {}, 0, -1),
                                           }
                                        << QStringList();
    // The gap before track 2 is kept at the end of the first file: track 1
    // plays its file to the end, track 2 starts where its own file does.
    QTest::newRow("gaps left at the end of the file before") << sheetOf("FILE \"01.wav\" WAVE\n"
                                                                        "  TRACK 01 AUDIO\n"
                                                                        "    INDEX 01 00:00:00\n"
                                                                        "  TRACK 02 AUDIO\n"
                                                                        "    INDEX 00 04:10:20\n"
                                                                        "FILE \"02.wav\" WAVE\n"
                                                                        "    INDEX 01 00:00:00\n")
                                                             << QList<CueTrack> {
                                                                    track(1, QStringLiteral("01.wav"), {}, {}, 0, -1),
                                                                    track(2, QStringLiteral("02.wav"), {}, {}, 0, -1),
                                                                }
                                                             << QStringList();
    // A pregap at the start of a file, with no track before it there: the
    // first track's hidden one, and one per file.
    QTest::newRow("INDEX 00 at the start of a file heard with its own track")
        << sheetOf("FILE \"album.flac\" WAVE\n"
                   "TRACK 01 AUDIO\n"
                   "INDEX 00 00:00:00\n"
                   "INDEX 01 00:00:32\n"
                   "TRACK 02 AUDIO\n"
                   "INDEX 00 02:00:00\n"
                   "INDEX 01 02:02:00\n"
                   "FILE \"02.flac\" WAVE\n"
                   "TRACK 03 AUDIO\n"
                   "INDEX 00 00:00:00\n"
                   "INDEX 01 00:01:00\n")
        << QList<CueTrack> { track(1, flac, {}, {}, 0, 9150), track(2, flac, {}, {}, 9150, -1),
               track(3, QStringLiteral("02.flac"), {}, {}, 0, -1) }
        << QStringList();
    // 02:00:00 = 9000, 02:02:00 = 9150: the two seconds from INDEX 00 are
    // heard at the end of track 1.
    QTest::newRow("INDEX 00 pregap heard at the end of the track before")
        << sheetOf("FILE \"album.flac\" WAVE\n"
                   "TRACK 01 AUDIO\n"
                   "INDEX 01 00:00:00\n"
                   "TRACK 02 AUDIO\n"
                   "INDEX 00 02:00:00\n"
                   "INDEX 01 02:02:00\n")
        << QList<CueTrack> { track(1, flac, {}, {}, 0, 9150), track(2, flac, {}, {}, 9150, -1) }
        << QStringList();
    {
        // PREGAP 00:02:00 = 150 frames, POSTGAP 00:01:05 = 80 frames.
        CueTrack second = track(2, flac, {}, {}, 9000, -1);
        // PREGAP and POSTGAP are kept in their fields and do not move the start: track 2 still
        // starts at its INDEX 01, 02:00:00 = 9000, where track 1 ends.
        second.pregapFrames = 150;
        second.postgapFrames = 80;
        QTest::newRow("PREGAP and POSTGAP kept as values")
            << sheetOf("FILE \"album.flac\" WAVE\n"
                       "TRACK 01 AUDIO\n"
                       "INDEX 01 00:00:00\n"
                       "TRACK 02 AUDIO\n"
                       "PREGAP 00:02:00\n"
                       "INDEX 01 02:00:00\n"
                       "POSTGAP 00:01:05\n")
            << QList<CueTrack> { track(1, flac, {}, {}, 0, 9000), second } << QStringList();
    }
    // An unquoted value is the rest of the line, trimmed at the ends but with inner spaces kept
    // ("First  Song"). A FILE line drops its trailing type word if it has one ("WAVE"). A value
    // that does not begin with a quote keeps any quotes inside it.
    QTest::newRow("unquoted values") << sheetOf("PERFORMER Some Band\n"
                                                "FILE my album.flac WAVE\n"
                                                "TRACK 1 AUDIO\n"
                                                "TITLE First  Song \n"
                                                "INDEX 01 00:00:00\n"
                                                "FILE lone.flac\n"
                                                "TRACK 2 AUDIO\n"
                                                "TITLE It's \"quoted\" inside\n"
                                                "INDEX 01 00:00:00\n")
                                     << QList<CueTrack> {
                                            track(1, QStringLiteral("my album.flac"), QStringLiteral("First  Song"),
                                                  QStringLiteral("Some Band"), 0, -1),
                                            track(2, QStringLiteral("lone.flac"), QStringLiteral("It's \"quoted\" inside"),
                                                  QStringLiteral("Some Band"), 0, -1),
                                        }
                                     << QStringList();
    // Keywords are matched in any case. A quoted value keeps its spaces, words after the closing
    // quote are ignored, and a quote left open runs to the end of the line.
    QTest::newRow("quoted values keep their spaces; keywords in any case")
        << sheetOf("file \" spaced .flac\" wave\n"
                   "\ttrack 01 audio\n"
                   "\t\ttitle \" A \" trailing words\n"
                   "\t\tperformer \"unclosed\n"
                   "\t\tindex 01 00:00:00\n")
        << QList<CueTrack> { track(
               1, QStringLiteral(" spaced .flac"), QStringLiteral(" A "), QStringLiteral("unclosed"), 0, -1) }
        << QStringList();
    {
        CueTrack first = track(1, flac, {}, {}, 0, 75);
        // A track's own REM DATE overrides the sheet's: track 1 gets 1999 from the sheet and track
        // 2 its own 2001, given in quotes.
        first.date = QStringLiteral("1999");
        first.trackGain = -8.25;
        // The album gain is copied to every track. REPLAYGAIN_ALBUM_PEAK and REM COMMENT leave no
        // trace in the tracks. The "+1.5" for track 2 reads as 1.5.
        first.albumGain = -7.89;
        CueTrack second = track(2, flac, {}, {}, 75, -1);
        second.date = QStringLiteral("2001");
        second.trackGain = 1.5;
        second.albumGain = -7.89;
        QTest::newRow("REM gains and date") << sheetOf("REM DATE 1999\n"
                                                       "REM REPLAYGAIN_ALBUM_GAIN -7.89 dB\n"
                                                       "REM REPLAYGAIN_ALBUM_PEAK 0.988525\n"
                                                       "REM COMMENT \"ExactAudioCopy v1.6\"\n"
                                                       "FILE \"album.flac\" WAVE\n"
                                                       "TRACK 01 AUDIO\n"
                                                       "REM REPLAYGAIN_TRACK_GAIN -8.25 dB\n"
                                                       "INDEX 01 00:00:00\n"
                                                       "TRACK 02 AUDIO\n"
                                                       "REM DATE \"2001\"\n"
                                                       "REM REPLAYGAIN_TRACK_GAIN +1.5 dB\n"
                                                       "INDEX 01 00:01:00\n")
                                            << QList<CueTrack> { first, second } << QStringList();
    }
    {
        CueTrack only = track(1, flac, {}, {}, 0, -1);
        // "loud" and "inf" both leave the gain empty, and neither is listed as a problem.
        QTest::newRow("a gain that is no number is none") << sheetOf("REM REPLAYGAIN_ALBUM_GAIN loud\n"
                                                                     "FILE \"album.flac\" WAVE\n"
                                                                     "TRACK 01 AUDIO\n"
                                                                     "REM REPLAYGAIN_TRACK_GAIN inf dB\n"
                                                                     "INDEX 01 00:00:00\n")
                                                          << QList<CueTrack> { only } << QStringList();
    }

    // Faulty tracks are left out, the good ones kept.
    const QByteArray head = "FILE \"album.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n";
    const QByteArray tail = "TRACK 03 AUDIO\nINDEX 01 01:00:00\n"; // 4500
    // Builds a sheet whose track 2 holds the given lines, between track 1 at 0 and track 3 at
    // 4500.
    auto middle = [&](const char *second) { return head + "TRACK 02 AUDIO\n" + second + tail; };
    // When track 2 is left out, track 1 runs on to track 3's start.
    const QList<CueTrack> withoutSecond
        = { track(1, flac, {}, {}, 0, 4500), track(3, flac, {}, {}, 4500, -1) };
    auto withSecond = [&](qint64 start) {
        return QList<CueTrack> { track(1, flac, {}, {}, 0, start), track(2, flac, {}, {}, start, 4500),
            track(3, flac, {}, {}, 4500, -1) };
    };
    // 30 × 75 + 74 = 2324, the last frame number that is allowed.
    QTest::newRow("frame 74 kept") << middle("INDEX 01 00:30:74\n") << withSecond(30 * 75 + 74)
                                   << QStringList();
    QTest::newRow("frame 75 left out") << middle("INDEX 01 00:30:75\n") << withoutSecond
                                       << QStringList { QStringLiteral("a frame count is 75 or more") };
    QTest::newRow("second 59 kept") << middle("INDEX 01 00:59:00\n") << withSecond(59 * 75) << QStringList();
    // A seconds field of 60 makes the whole time invalid, reported with the time reason and not
    // with a range reason.
    QTest::newRow("second 60 left out")
        << middle("INDEX 01 00:60:00\n") << withoutSecond
        << QStringList { QStringLiteral("a time is not minutes:seconds:frames") };
    QTest::newRow("a time that is no time")
        << middle("INDEX 01 0:30\n") << withoutSecond
        << QStringList { QStringLiteral("a time is not minutes:seconds:frames") };
    // PREGAP times are checked as INDEX times are, and a bad one drops the track.
    QTest::newRow("a PREGAP frame of 75") << middle("PREGAP 00:00:75\nINDEX 01 00:30:00\n") << withoutSecond
                                          << QStringList { QStringLiteral("a frame count is 75 or more") };
    // A track with only INDEX 00 has no start and is dropped.
    QTest::newRow("missing INDEX 01") << middle("INDEX 00 00:30:00\n") << withoutSecond
                                      << QStringList { QStringLiteral("a track has no INDEX 01") };
    // Track 2 at 01:30:00 = 6750 is kept. Track 3, at 4500, comes earlier than it and is the one
    // dropped, so track 2 plays to the end.
    QTest::newRow("INDEX 01 before the track before: backwards")
        << (head + "TRACK 02 AUDIO\nINDEX 01 01:30:00\n" + tail)
        << QList<CueTrack> { track(1, flac, {}, {}, 0, 6750), track(2, flac, {}, {}, 6750, -1) }
        << QStringList { QStringLiteral("times go backwards") };
    QTest::newRow("a start one frame after the one before kept")
        << sheetOf("FILE a.flac\nTRACK 1 AUDIO\nINDEX 01 00:00:10\nTRACK 2 AUDIO\nINDEX 01 00:00:11\n")
        << QList<CueTrack> { track(1, QStringLiteral("a.flac"), {}, {}, 10, 11),
               track(2, QStringLiteral("a.flac"), {}, {}, 11, -1) }
        << QStringList();
    // Starts must rise strictly: an equal start counts as going backwards.
    QTest::newRow("the same start as the one before left out")
        << sheetOf("FILE a.flac\nTRACK 1 AUDIO\nINDEX 01 00:00:10\nTRACK 2 AUDIO\nINDEX 01 00:00:10\n")
        << QList<CueTrack> { track(1, QStringLiteral("a.flac"), {}, {}, 10, -1) }
        << QStringList { QStringLiteral("times go backwards") };
    // Within one track, INDEX 01 must not come before that track's INDEX 00.
    QTest::newRow("INDEX 01 before its INDEX 00: backwards")
        << middle("INDEX 00 00:40:00\nINDEX 01 00:30:00\n") << withoutSecond
        << QStringList { QStringLiteral("times go backwards") };
    // Tracks 2 and 3 both go backwards, track 4 has no INDEX 01 and track 5 has frame 90. Each
    // reason is listed once, in the order first met, and only track 1 is left.
    QTest::newRow("each reason once")
        << (head
               + "TRACK 02 AUDIO\nINDEX 01 00:00:00\nTRACK 03 AUDIO\nINDEX 01 00:00:00\n"
                 "TRACK 04 AUDIO\nTRACK 05 AUDIO\nINDEX 01 00:00:90\n")
        << QList<CueTrack> { track(1, flac, {}, {}, 0, -1) }
        << QStringList { QStringLiteral("times go backwards"), QStringLiteral("a track has no INDEX 01"),
               QStringLiteral("a frame count is 75 or more") };
    // The track before any FILE is dropped. Track 2 starts at 00:10:00 = 750.
    QTest::newRow("missing FILE") << sheetOf("TITLE \"Album\"\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                                             "FILE \"album.flac\" WAVE\nTRACK 02 AUDIO\nINDEX 01 00:10:00\n")
                                  << QList<CueTrack> { track(2, flac, {}, {}, 750, -1) }
                                  << QStringList { QStringLiteral("a track comes before any FILE line") };
    // A FILE line with no name between TRACK 01 and its INDEX 01 leaves that track without a file,
    // reported with the same reason as a missing FILE.
    QTest::newRow("a FILE without a name before INDEX 01")
        << sheetOf("FILE \"album.flac\" WAVE\nTRACK 01 AUDIO\nFILE\nINDEX 01 00:00:00\n"
                   "FILE \"album.flac\" WAVE\nTRACK 02 AUDIO\nINDEX 01 00:10:00\n")
        << QList<CueTrack> { track(2, flac, {}, {}, 750, -1) }
        << QStringList { QStringLiteral("a track comes before any FILE line") };
    // Tracks 0 and 1000 are both dropped, with one problem listed. Track 999 keeps its start of
    // 00:01:00 = 75 and ends at -1, since the track after it is gone.
    QTest::newRow("track numbers 0 and 1000 left out, 999 kept")
        << sheetOf("FILE a.flac\nTRACK 00 AUDIO\nINDEX 01 00:00:00\nTRACK 999 AUDIO\nINDEX 01 00:01:00\n"
                   "TRACK 1000 AUDIO\nINDEX 01 00:02:00\n")
        << QList<CueTrack> { track(999, QStringLiteral("a.flac"), {}, {}, 75, -1) }
        << QStringList { QStringLiteral("a track number is not between 1 and 999") };
    QTest::newRow("empty") << QByteArray() << QList<CueTrack>() << QStringList();
}

void TestCueSheet::forms()
{
    QFETCH(QByteArray, sheet);
    QFETCH(QList<CueTrack>, tracks);
    QFETCH(QStringList, problems);
    const CueSheet read = readCueSheet(sheet);
    // The field-by-field text is compared first so a failure shows the differing field; == then
    // checks the tracks as a whole.
    QCOMPARE(described(read.tracks), described(tracks));
    QVERIFY(read.tracks == tracks);
    QCOMPARE(read.problems, problems);
}

void TestCueSheet::roundTrip()
{
    QFETCH(QByteArray, sheet);
    const CueSheet read = readCueSheet(sheet);
    // The problems of the first read are not written back: its faulty tracks are already gone, so
    // the second read must list none.
    const CueSheet again = readCueSheet(cueSheetText(read));
    QCOMPARE(described(again.tracks), described(read.tracks));
    QCOMPARE(again.title, read.title);
    QCOMPARE(again.performer, read.performer);
    QCOMPARE(again.date, read.date);
    QCOMPARE(again.albumGain, read.albumGain);
    QCOMPARE(again.problems, QStringList());
}

void TestCueSheet::lineEnds_data()
{
    QTest::addColumn<QByteArray>("end");
    QTest::addColumn<bool>("finalEnd");
    // CR alone also counts as a line end, with or without one after the last line.
    QTest::newRow("LF") << QByteArray("\n") << true;
    QTest::newRow("CR LF") << QByteArray("\r\n") << true;
    QTest::newRow("CR") << QByteArray("\r") << true;
    QTest::newRow("LF, no final line end") << QByteArray("\n") << false;
    QTest::newRow("CR LF, no final line end") << QByteArray("\r\n") << false;
    QTest::newRow("CR, no final line end") << QByteArray("\r") << false;
}

void TestCueSheet::lineEnds()
{
    QFETCH(QByteArray, end);
    QFETCH(bool, finalEnd);
    const QByteArrayList lines = { "PERFORMER \"P\"", "FILE \"a.flac\" WAVE", "TRACK 01 AUDIO",
        "TITLE \"T1\"", "INDEX 01 00:00:00", "TRACK 02 AUDIO", "TITLE \"T2\"", "INDEX 01 01:00:01" };
    QByteArray sheet = lines.join(end);
    if (finalEnd)
        sheet += end;
    const QString file = QStringLiteral("a.flac");
    // 01:00:01 = 60 × 75 + 1 = 4501.
    const QList<CueTrack> expected = {
        track(1, file, QStringLiteral("T1"), QStringLiteral("P"), 0, 4501),
        track(2, file, QStringLiteral("T2"), QStringLiteral("P"), 4501, -1),
    };
    const CueSheet read = readCueSheet(sheet);
    QCOMPARE(described(read.tracks), described(expected));
    QCOMPARE(read.problems, QStringList());
}

void TestCueSheet::trackCount_data()
{
    QTest::addColumn<int>("written");
    QTest::addColumn<int>("kept");
    QTest::addColumn<QStringList>("problems");
    QTest::newRow("998") << 998 << 998 << QStringList();
    QTest::newRow("999") << 999 << 999 << QStringList();
    // At most 999 tracks are kept. The problem gives the count left out: 1000 written leaves 1
    // out.
    QTest::newRow("1000: the last left out")
        << 1000 << 999 << QStringList { QStringLiteral("tracks past the 999th left out: 1") };
    QTest::newRow("1002: three left out")
        << 1002 << 999 << QStringList { QStringLiteral("tracks past the 999th left out: 3") };
}

void TestCueSheet::trackCount()
{
    QFETCH(int, written);
    QFETCH(int, kept);
    QFETCH(QStringList, problems);
    // With 1000 or more written, the tracks past the 999th, from more.flac, are dropped, so the
    // last one kept is track 999 of album.flac.
    const CueSheet read = readCueSheet(manyTracks(written));
    QCOMPARE(read.tracks.size(), kept);
    QCOMPARE(read.problems, problems);
    // Track k starts k seconds in and ends where track k + 1 starts; the
    // last one of album.flac plays it to the end.
    const CueTrack &last = read.tracks.last();
    QCOMPARE(last.number, kept);
    QCOMPARE(last.startFrames, qint64(kept) * 75);
    QCOMPARE(last.endFrames, qint64(-1));
    // The next-to-last track ends where the last one starts, for example 999 × 75 = 74925.
    QCOMPARE(read.tracks.at(kept - 2).endFrames, qint64(kept) * 75);
}

void TestCueSheet::sizeBound_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<int>("tracks");
    QTest::addColumn<QStringList>("problems");
    // 4 × 1024 × 1024 = 4,194,304 bytes is the largest sheet read. One byte more refuses the whole
    // sheet, with no tracks.
    QTest::newRow("4 MiB read") << qsizetype(4 * 1024 * 1024) << 1 << QStringList();
    QTest::newRow("4 MiB and a byte refused") << qsizetype(
        4 * 1024 * 1024 + 1) << 0 << QStringList { QStringLiteral("the sheet is larger than 4 MiB") };
}

void TestCueSheet::sizeBound()
{
    QFETCH(qsizetype, size);
    QFETCH(int, tracks);
    QFETCH(QStringList, problems);
    QByteArray sheet = "FILE a.flac\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n";
    // Pads with empty lines up to exactly size bytes.
    sheet.append(size - sheet.size(), '\n');
    QCOMPARE(sheet.size(), size);
    const CueSheet read = readCueSheet(sheet);
    QCOMPARE(read.tracks.size(), tracks);
    QCOMPARE(read.problems, problems);
}

void TestCueSheet::lineBounds_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("problems");
    const QByteArray title4000(4000, 'x');
    QTest::newRow("a title of 4000 characters kept")
        << ("TITLE \"" + title4000 + '"') << QString::fromLatin1(title4000) << QStringList();
    // A value over 4000 characters is taken as empty, but the track is kept.
    QTest::newRow("a title of 4001 characters taken as none")
        << ("TITLE \"" + title4000 + "x\"") << QString()
        << QStringList { QStringLiteral("a value is longer than 4000 characters") };
    // "REM COMMENT " is 12 characters, so the line is 12 + 4084 = 4096 characters long.
    const QByteArray line4096 = "REM COMMENT " + QByteArray(4096 - 12, 'c');
    QTest::newRow("a line of 4096 characters read") << line4096 << QString() << QStringList();
    // An over-long line is skipped with a problem, and the track around it is still read.
    QTest::newRow("a line of 4097 characters passed over")
        << (line4096 + 'c') << QString()
        << QStringList { QStringLiteral("a line is longer than 4096 characters") };
}

void TestCueSheet::lineBounds()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, title);
    QFETCH(QStringList, problems);
    // The line under test sits between TRACK and INDEX, so a TITLE in it belongs to the track.
    const CueSheet read = readCueSheet("FILE a.flac\nTRACK 01 AUDIO\n" + line + "\nINDEX 01 00:00:00\n");
    QCOMPARE(read.tracks.size(), 1);
    QCOMPARE(read.tracks.first().title, title);
    QCOMPARE(read.problems, problems);
}

void TestCueSheet::encodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    // Realistic sheets in the legacy encodings their rippers wrote, made
    // with Qt's encoder: the reader has to find which encoding it was.
    auto sheet = [](const QString &performer, const QString &album, const QStringList &titles) {
        QString text = QStringLiteral("PERFORMER \"%1\"\nTITLE \"%2\"\n").arg(performer, album);
        for (qsizetype i = 0; i < titles.size(); ++i)
            text += QStringLiteral("TRACK %1 AUDIO\n TITLE \"%2\"\n").arg(i + 1).arg(titles.at(i));
        return text;
    };
    const QString russian = sheet(QStringLiteral(u"Кино"), QStringLiteral(u"Группа крови"),
        { QStringLiteral(u"Группа крови"), QStringLiteral(u"Закрой за мной дверь, я ухожу"),
            QStringLiteral(u"Война"), QStringLiteral(u"Спокойная ночь") });
    const QString french = sheet(QStringLiteral(u"Édith Piaf"), QStringLiteral(u"Les plus grands succès"),
        { QStringLiteral(u"La Vie en rose"), QStringLiteral(u"Non, je ne regrette rien"),
            QStringLiteral(u"L’Hymne à l’amour"), QStringLiteral(u"Mon légionnaire — été") });
    const QString japanese = sheet(QStringLiteral(u"宇多田ヒカル"), QStringLiteral(u"初恋"),
        { QStringLiteral(u"あなた"), QStringLiteral(u"花束を君に"), QStringLiteral(u"誓い"),
            QStringLiteral(u"初恋") });
    const QString chinese = sheet(QStringLiteral(u"王菲"), QStringLiteral(u"只爱陌生人"),
        { QStringLiteral(u"我也不想这样"), QStringLiteral(u"当时的月亮"), QStringLiteral(u"笑忘书"),
            QStringLiteral(u"开到荼蘼") });
    const QString polish = sheet(QStringLiteral(u"Czesław Niemen"), QStringLiteral(u"Dziwny jest ten świat"),
        { QStringLiteral(u"Wspomnienie"), QStringLiteral(u"Jednego serca"),
            QStringLiteral(u"Płonąca stodoła"), QStringLiteral(u"Pół kroku stąd, żółć gęślą") });
    // QStringEncoder is made from the encoding's name, so each row's bytes are what that encoding
    // gives for the text.
    auto encoded = [](const char *encoding, const QString &text) {
        QStringEncoder encoder(encoding);
        const QByteArray bytes = encoder.encode(text);
        return bytes;
    };
    QTest::newRow("CP1251") << encoded("WINDOWS-1251", russian) << russian;
    QTest::newRow("CP1252") << encoded("WINDOWS-1252", french) << french;
    QTest::newRow("Shift_JIS") << encoded("SHIFT_JIS", japanese) << japanese;
    QTest::newRow("GBK") << encoded("GBK", chinese) << chinese;
    QTest::newRow("ISO-8859-2") << encoded("ISO-8859-2", polish) << polish;
    QTest::newRow("UTF-8") << russian.toUtf8() << russian;
    QTest::newRow("UTF-8 with BOM") << ("\xEF\xBB\xBF" + japanese.toUtf8()) << japanese;
    QTest::newRow("UTF-16 LE with BOM") << ("\xFF\xFE" + encoded("UTF-16LE", chinese)) << chinese;
    QTest::newRow("UTF-16 BE with BOM") << ("\xFE\xFF" + encoded("UTF-16BE", polish)) << polish;
    // The length 8 is given because the bytes hold NULs, which would end a plain C string. The
    // expected text shows an unpaired surrogate turned into U+FFFD.
    QTest::newRow("UTF-16 with a lone surrogate") << QByteArray("\xFF\xFE"
                                                                "A\0\x00\xD8"
                                                                "B\0",
        8) << QStringLiteral(u"A\uFFFDB");
    // Bytes that no test picks out are read as Windows-1252. The expected text holds each of these
    // three bytes as the code point of the same value.
    QTest::newRow("nothing found: Windows-1252")
        << QByteArray("\x81\x8D\x8F") << QStringLiteral(u"\u0081\u008D\u008F");
}

void TestCueSheet::encodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    // Each row must give bytes to decode.
    QVERIFY(!bytes.isEmpty());
    QCOMPARE(cueSheetTextOf(bytes), text);
}

// Builds two tracks in one file and compares the written text exactly.
void TestCueSheet::writer()
{
    CueSheet sheet;
    sheet.title = QStringLiteral("Album");
    sheet.performer = QStringLiteral("Band");
    sheet.albumGain = -7.5;
    CueTrack first = track(
        1, QStringLiteral("album.flac"), QStringLiteral("Say \"hi\""), QStringLiteral("Band"), 0, 14437);
    first.trackGain = -8.25;
    first.albumGain = -7.5;
    CueTrack second
        = track(12, QStringLiteral("album.flac"), QStringLiteral("Été"), QStringLiteral("Guest"), 14437, -1);
    second.pregapFrames = 150;
    second.date = QStringLiteral("2001");
    second.albumGain = -7.5;
    sheet.tracks = { first, second };
    // The sheet's fields come first, and the FILE line once for both tracks. A title holding
    // quotes is written unquoted, which the unquoted row in forms reads back whole. Track
    // performer and album gain are written only where they differ from the sheet's. 150 frames
    // become 00:02:00 and 14437 become 03:12:37, numbers get two digits, and the text is UTF-8.
    QCOMPARE(QString::fromUtf8(cueSheetText(sheet)),
        QStringLiteral(u"REM REPLAYGAIN_ALBUM_GAIN -7.5 dB\n"
                       u"PERFORMER \"Band\"\n"
                       u"TITLE \"Album\"\n"
                       u"FILE \"album.flac\" WAVE\n"
                       u"  TRACK 01 AUDIO\n"
                       u"    TITLE Say \"hi\"\n"
                       u"    REM REPLAYGAIN_TRACK_GAIN -8.25 dB\n"
                       u"    INDEX 01 00:00:00\n"
                       u"  TRACK 12 AUDIO\n"
                       u"    TITLE \"Été\"\n"
                       u"    PERFORMER \"Guest\"\n"
                       u"    REM DATE \"2001\"\n"
                       u"    PREGAP 00:02:00\n"
                       u"    INDEX 01 03:12:37\n"));
}

void TestCueSheet::milliseconds_data()
{
    QTest::addColumn<qint64>("frames");
    QTest::addColumn<qint64>("ms");
    QTest::newRow("start") << qint64(0) << qint64(0);
    // frames × 1000 / 75 rounded down: 1 frame is 13.33 ms, so 13.
    QTest::newRow("one frame") << qint64(1) << qint64(13);
    QTest::newRow("74 frames, rounded down") << qint64(74) << qint64(986);
    QTest::newRow("a second") << qint64(75) << qint64(1000);
    // 14437 × 1000 / 75 = 192,493.33, so 192,493.
    QTest::newRow("03:12:37") << qint64(14437) << qint64(192493);
    QTest::newRow("the end of the file") << qint64(-1) << qint64(-1);
}

void TestCueSheet::milliseconds()
{
    QFETCH(qint64, frames);
    QFETCH(qint64, ms);
    QCOMPARE(cueFramesToMs(frames), ms);
}

void TestCueSheet::audioFile_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("found");
    // The folder names for a row are given joined by '|'.
    auto names = [](const char *joined) { return QString::fromUtf8(joined).split(u'|'); };
    // An exact name wins over one that differs only in letter case.
    QTest::newRow("the same name first")
        << QStringLiteral("album.flac") << names("Album.flac|album.flac") << QStringLiteral("album.flac");
    QTest::newRow("another letter case, first in order")
        << QStringLiteral("ALBUM.FLAC") << names("b.flac|album.flac|Album.flac")
        << QStringLiteral("Album.flac");
    // A .wav that is not there is matched by the same base with a sound extension. .cue is not
    // one, so album.flac is found.
    QTest::newRow("written for a WAV beside a FLAC")
        << QStringLiteral("album.wav") << names("album.cue|album.mp3|album.flac")
        << QStringLiteral("album.flac");
    // With no .flac there, .ape is chosen over .mp3, which comes before it in the list.
    QTest::newRow("the extensions in their order")
        << QStringLiteral("album.wav") << names("album.mp3|album.ape") << QStringLiteral("album.ape");
    QTest::newRow("base and extension in any case")
        << QStringLiteral("Album.wav") << names("ALBUM.FLAC") << QStringLiteral("ALBUM.FLAC");
    QTest::newRow("no sound extension")
        << QStringLiteral("album.wav") << names("album.txt|album.cue") << QString();
    // The base must match whole: album2, album.flac.bak and album.wav.flac are other files.
    QTest::newRow("a longer base is another file")
        << QStringLiteral("album.wav") << names("album2.flac|album.flac.bak|album.wav.flac") << QString();
    // Only the last part of a written path counts, whether it is split by backslashes or by
    // slashes.
    QTest::newRow("a Windows path written")
        << QStringLiteral("C:\\Rips\\album.wav") << names("album.flac") << QStringLiteral("album.flac");
    QTest::newRow("a relative path written")
        << QStringLiteral("disc 1/album.flac") << names("album.flac") << QStringLiteral("album.flac");
    QTest::newRow("no extension written")
        << QStringLiteral("album") << names("album.cue|album.wv") << QStringLiteral("album.wv");
    QTest::newRow("nothing there") << QStringLiteral("album.flac") << QStringList() << QString();
}

void TestCueSheet::audioFile()
{
    QFETCH(QString, written);
    QFETCH(QStringList, names);
    QFETCH(QString, found);
    QCOMPARE(cueAudioFileName(written, names), found);
}

// A sheet of two files, the first written for a .wav beside which a .flac
// lies, the second missing: its tracks as entries, each of its own file, in
// milliseconds, with the sheet's performer and gain where a track has none.
void TestCueSheet::entries_data()
{
    QTest::addColumn<QString>("sheetName");
    QTest::addColumn<QString>("soundFile");
    QTest::addColumn<QStringList>("files"); // the file of each entry, in order
    // With a sheet name, each FILE is looked up among the folder's names. Album.wav becomes
    // Album.flac, and sub/Bonus.wav, not among them, is kept under its last part, Bonus.wav.
    QTest::newRow("beside its files") << QStringLiteral("Album.cue") << QString()
                                      << QStringList { QStringLiteral("Album.flac"),
                                             QStringLiteral("Album.flac"), QStringLiteral("Bonus.wav") };
    // When the sheet is inside a sound file there is no sheet name, and every entry is that file,
    // whatever the FILE lines say.
    QTest::newRow("inside a file") << QString() << QStringLiteral("Image.wv")
                                   << QStringList { QStringLiteral("Image.wv"), QStringLiteral("Image.wv"),
                                          QStringLiteral("Image.wv") };
}

void TestCueSheet::entries()
{
    QFETCH(QString, sheetName);
    QFETCH(QString, soundFile);
    QFETCH(QStringList, files);
    const QByteArray text
        = "PERFORMER \"Band\"\r\nREM REPLAYGAIN_ALBUM_GAIN -7.5 dB\r\n"
          "FILE \"Album.wav\" WAVE\r\n"
          "  TRACK 01 AUDIO\r\n    TITLE \"One\"\r\n    INDEX 01 00:00:00\r\n"
          "  TRACK 02 AUDIO\r\n    TITLE \"Two\"\r\n    PERFORMER \"Guest\"\r\n"
          "    REM REPLAYGAIN_TRACK_GAIN -3.25 dB\r\n    INDEX 00 03:24:70\r\n    INDEX 01 03:25:37\r\n"
          "FILE \"sub/Bonus.wav\" WAVE\r\n"
          "  TRACK 03 AUDIO\r\n    INDEX 01 00:00:00\r\n";
    // Builds the entries for folder 4 from the sheet, its name, the folder's file names and the
    // sound file.
    const QList<Entry> entries = sheetEntries(readCueSheet(text), 4, sheetName,
        { QStringLiteral("Album.cue"), QStringLiteral("Album.flac"), QStringLiteral("cover.jpg") },
        soundFile);
    QCOMPARE(entries.size(), 3);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const Entry &entry = entries.at(i);
        QCOMPARE(entry.folder, 4);
        QCOMPARE(entry.name, files.at(i));
        QVERIFY(entry.isTrack());
        QCOMPARE(entry.track->sheet, sheetName);
        QCOMPARE(entry.track->number, int(i) + 1);
        // The sheet's album gain reaches every entry.
        QCOMPARE(entry.track->albumGain, std::optional<double>(-7.5));
    }
    // 3:25 and 37 frames is 205,493.33 ms; the pregap from 3:24:70 is heard
    // at the end of the first track.
    QCOMPARE(entries.at(0).track->startMs, 0);
    QCOMPARE(entries.at(0).track->endMs, 205'493);
    // Track 1 has no PERFORMER of its own and takes the sheet's.
    QCOMPARE(entries.at(0).track->performer, QStringLiteral("Band"));
    QCOMPARE(entries.at(1).track->startMs, 205'493);
    QCOMPARE(entries.at(1).track->endMs, -1);
    QCOMPARE(entries.at(1).track->title, QStringLiteral("Two"));
    QCOMPARE(entries.at(1).track->performer, QStringLiteral("Guest"));
    QCOMPARE(entries.at(1).track->trackGain, std::optional<double>(-3.25));
    // Track 3 is the only track in its file, so it starts at 0 and plays to the end.
    QCOMPARE(entries.at(2).track->startMs, 0);
    QCOMPARE(entries.at(2).track->endMs, -1);
}

// Builds a main that runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestCueSheet)
#include "tst_cuesheet.moc"
