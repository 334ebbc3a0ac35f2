/*
 * Tests the folder scan and its helpers: which names a filter accepts, how a name's sound type is
 * read, the text of the open dialog's filter, the order candidates sort in, and ScanFolder run on
 * real temporary folders. ScanFolder takes a folder path ending in "/", a chosen first file, a
 * ScanFilter and a CancelToken. It returns a ScanResult with four parts: names and tracks, which
 * run in parallel; problems found in each sheet; a count of paths too long to open; and a finished
 * flag. A cue sheet, kept either beside a sound file or inside it, turns that one file into
 * several track rows. Files whose bytes begin with Fixture are copied from TUNVARO_FIXTURES_DIR,
 * and folders with long paths come from the test::LongPathsDir helpers.
 */
#include "core/folderscan.h"
#include "longpaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

using namespace tunvaro;

namespace {

// The five types alone, as the player took them before All Sound Types.
ScanFilter filterOf(
    bool on, const QString &type, const QString &name, SoundTypes types = SoundTypes::FirstFive)
{
    // The fields in order are the switch, the typed type, the typed name and the set of sound
    // types. ScanFilter {}, used further down, takes every type: f.flac and g.Opus are listed with
    // it. This helper defaults to the first five types.
    return ScanFilter { on, type, name, types };
}

SoundTypes typesOf(bool all)
{
    return all ? SoundTypes::All : SoundTypes::FirstFive;
}

// Opening for writing creates an empty file; the QFile closes it when it goes out of scope.
bool touch(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly);
}

// Used wherever a test cares which names are listed but not in what order the scan lists them.
QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

// A sheet of one FILE line and its tracks, each starting a minute after the
// one before.
QByteArray cueText(const QByteArray &file, const QList<int> &numbers)
{
    QByteArray text = "FILE \"" + file + "\" WAVE\n";
    // The track number and the start minute both come from n, padded to two digits. For example, n
    // = 3 writes "TRACK 03", "Song 03" and "INDEX 01 03:00:00".
    for (const int n : numbers)
        text += QByteArray("  TRACK %1 AUDIO\n    TITLE \"Song %1\"\n    INDEX 01 %2:00:00\n")
                    .replace("%1", QByteArray::number(n).rightJustified(2, '0'))
                    .replace("%2", QByteArray::number(n).rightJustified(2, '0'));
    return text;
}

// The scan's rows as "name" for a whole file, "name sheet#number" for a
// track ("inside" when the sheet is kept in the file).
QStringList rowsOf(const ScanResult &result)
{
    QStringList rows;
    for (qsizetype i = 0; i < result.names.size(); ++i) {
        // tracks holds one pointer for each name; a null pointer means the row is a whole file.
        const std::shared_ptr<const SheetTrack> &track = result.tracks.at(i);
        // An empty sheet name means the sheet was read from inside the sound file. For example,
        // track 2 of such a sheet in in.flac shows as "in.flac inside#2".
        rows.append(track ? QStringLiteral("%1 %2#%3")
                                .arg(result.names.at(i),
                                    track->sheet.isEmpty() ? QStringLiteral("inside") : track->sheet)
                                .arg(track->number)
                          : result.names.at(i));
    }
    return rows;
}

QStringList problemsOf(const ScanResult &result)
{
    QStringList problems;
    // Each sheet gives one line: its name, then its reasons joined with "; ".
    for (const SheetProblems &sheet : result.problems)
        problems.append(sheet.sheet + QStringLiteral(": ") + sheet.reasons.join(QStringLiteral("; ")));
    return problems;
}

using FolderFiles = QList<std::pair<QString, QByteArray>>;
// A file's bytes given as this and a fixture's path are a copy of it.
const QByteArray Fixture = "fixture:";

} // namespace

// Needed so that ScanFilter can be a data column in sheets_data.
Q_DECLARE_METATYPE(ScanFilter)

class TestFolderScan : public QObject {
    Q_OBJECT

private slots:
    void accept_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("accepted");
        // "all" as the typed type puts no limit on the type.
        const QString all = QStringLiteral("all");
        const QString a = QStringLiteral("a.mp3");
        // Type by the last three letters, in any case.
        QTest::newRow("mp3") << QStringLiteral("b.mp3") << a << true << all << QString() << true;
        QTest::newRow("capitals") << QStringLiteral("SONG.MP3") << QString() << true << all << QString()
                                  << true;
        QTest::newRow("mixed wav") << QStringLiteral("x.WaV") << a << true << all << QString() << true;
        QTest::newRow("wma asx mid") << QStringLiteral("z.mid") << a << true << all << QString() << true;
        // songmp3 is taken because the five types are read from the last three characters, with or
        // without a dot.
        QTest::newRow("no dot") << QStringLiteral("songmp3") << a << true << all << QString() << true;
        QTest::newRow("text file") << QStringLiteral("notes.txt") << a << true << all << QString() << false;
        // The last three characters are "mp4", which is not one of the five.
        QTest::newRow("mp4") << QStringLiteral("film.mp4") << a << true << all << QString() << false;
        QTest::newRow("two letters") << QStringLiteral("mp") << QString() << false << all << QString()
                                     << false;
        // With the switch off, the type and name settings are ignored: b.wav passes even though
        // the type is mp3 and the name lacks "Live".
        QTest::newRow("filter off") << QStringLiteral("b.wav") << a << false << QStringLiteral("mp3")
                                    << QStringLiteral("Live") << true;
        // The type setting, compared exactly.
        QTest::newRow("type mp3 takes mp3")
            << QStringLiteral("b.MP3") << a << true << QStringLiteral("mp3") << QString() << true;
        QTest::newRow("type mp3 refuses wav")
            << QStringLiteral("b.wav") << a << true << QStringLiteral("mp3") << QString() << false;
        // The typed type is compared exactly with the lowercase type read from the name, so "MP3"
        // and "All" match no file at all.
        QTest::newRow("type MP3 takes nothing")
            << QStringLiteral("b.mp3") << a << true << QStringLiteral("MP3") << QString() << false;
        QTest::newRow("type All takes nothing")
            << QStringLiteral("b.mp3") << a << true << QStringLiteral("All") << QString() << false;
        QTest::newRow("type typed junk")
            << QStringLiteral("b.mp3") << a << true << QStringLiteral("xyz") << QString() << false;
        // The name setting, exactly as typed.
        QTest::newRow("name found") << QStringLiteral("b Live.mp3") << a << true << all
                                    << QStringLiteral("Live") << true;
        QTest::newRow("Live refuses live")
            << QStringLiteral("live.mp3") << a << true << all << QStringLiteral("Live") << false;
        // A name setting made only of blanks counts as empty. The next row shows that once there
        // is other text, a leading blank stays part of the match.
        QTest::newRow("blanks only refuse nothing")
            << QStringLiteral("b.mp3") << a << true << all << QStringLiteral("   ") << true;
        QTest::newRow("blanks inside count")
            << QStringLiteral("bLive.mp3") << a << true << all << QStringLiteral(" Live") << false;
        // The first file, by character codes.
        QTest::newRow("chosen itself") << a << a << true << all << QString() << true;
        // By character code, "Z" comes before "a", so a file that sorts before the chosen one is
        // left out.
        QTest::newRow("before chosen") << QStringLiteral("Z.mp3") << a << true << all << QString() << false;
        QTest::newRow("b picked, C left out")
            << QStringLiteral("C.mp3") << QStringLiteral("b.mp3") << true << all << QString() << false;
        QTest::newRow("C picked, b taken")
            << QStringLiteral("b.mp3") << QStringLiteral("C.mp3") << true << all << QString() << true;
        // b.mp3 is a prefix of b.mp3x and so sorts before it. The chosen-file bound still applies
        // with the switch off.
        QTest::newRow("shorter is less")
            << QStringLiteral("b.mp3") << QStringLiteral("b.mp3x") << false << all << QString() << false;
        QTest::newRow("longer is greater")
            << QStringLiteral("b.mp3.mp3") << QStringLiteral("b.mp3") << false << all << QString() << true;
        // The chosen name need not be a sound file; it only sets where the list starts. Here "s"
        // comes after "r", so s.mp3 is taken.
        QTest::newRow("chosen not a sound file")
            << QStringLiteral("s.mp3") << QStringLiteral("readme.txt") << true << all << QString() << true;
    }
    void accept()
    {
        QFETCH(QString, name);
        QFETCH(QString, chosen);
        QFETCH(bool, on);
        QFETCH(QString, type);
        QFETCH(QString, filter);
        QFETCH(bool, accepted);
        // AcceptCandidate takes the candidate's name, the chosen first file and the filter.
        QCOMPARE(AcceptCandidate(name, chosen, filterOf(on, type, filter)), accepted);
    }

    // The newer types by their extension, the five by their last three
    // characters, either way in any case.
    void soundTypeOf_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("all");
        QTest::addColumn<QString>("type");
        QTest::newRow("flac") << QStringLiteral("a.flac") << true << QStringLiteral("flac");
        // Without All types, the newer types give no type at all.
        QTest::newRow("flac, five only") << QStringLiteral("a.flac") << false << QString();
        QTest::newRow("capitals") << QStringLiteral("A.FLAC") << true << QStringLiteral("flac");
        QTest::newRow("ogg") << QStringLiteral("b.Ogg") << true << QStringLiteral("ogg");
        QTest::newRow("oga") << QStringLiteral("b.oga") << true << QStringLiteral("oga");
        QTest::newRow("opus") << QStringLiteral("c.OPUS") << true << QStringLiteral("opus");
        QTest::newRow("m4a") << QStringLiteral("d.m4a") << true << QStringLiteral("m4a");
        // For the newer types the type is the whole extension, so two letters are enough.
        QTest::newRow("two letters: wv") << QStringLiteral("e.wv") << true << QStringLiteral("wv");
        QTest::newRow("wv, five only") << QStringLiteral("e.wv") << false << QString();
        QTest::newRow("aif") << QStringLiteral("f.aif") << true << QStringLiteral("aif");
        QTest::newRow("aiff") << QStringLiteral("f.AIFF") << true << QStringLiteral("aiff");
        QTest::newRow("aiff, five only") << QStringLiteral("f.aiff") << false << QString();
        QTest::newRow("no dot") << QStringLiteral("aflac") << true << QString();
        // Only the last extension counts for the newer types: ".part" hides the flac.
        QTest::newRow("not the last extension") << QStringLiteral("a.flac.part") << true << QString();
        QTest::newRow("the last extension") << QStringLiteral("a.mp3.flac") << true << QStringLiteral("flac");
        // The five are checked first by their last three characters, so a.flac.mp3 is mp3.
        QTest::newRow("the five first") << QStringLiteral("a.flac.mp3") << true << QStringLiteral("mp3");
        QTest::newRow("a dot alone") << QStringLiteral("a.") << true << QString();
        // m4b and wvc are close to listed types but are not on the list.
        QTest::newRow("near: m4b") << QStringLiteral("book.m4b") << true << QString();
        QTest::newRow("near: wvc") << QStringLiteral("a.wvc") << true << QString();
        QTest::newRow("five, without a dot") << QStringLiteral("songmp3") << true << QStringLiteral("mp3");
        QTest::newRow("five, five only") << QStringLiteral("x.WaV") << false << QStringLiteral("wav");
        QTest::newRow("mp4") << QStringLiteral("film.mp4") << true << QString();
    }
    void soundTypeOf()
    {
        QFETCH(QString, name);
        QFETCH(bool, all);
        QFETCH(QString, type);
        QCOMPARE(SoundTypeOf(name, typesOf(all)), type);
        // IsSoundFileName is true exactly when SoundTypeOf gives a type.
        QCOMPARE(IsSoundFileName(name, typesOf(all)), !type.isEmpty());
    }

    // What a file is by its extension alone, of every type.
    void soundExtensionOf_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::newRow("mp3 in capitals") << QStringLiteral("/m/a.MP3") << QStringLiteral("mp3");
        QTest::newRow("mid") << QStringLiteral("a.mid") << QStringLiteral("mid");
        QTest::newRow("flac") << QStringLiteral("a.Flac") << QStringLiteral("flac");
        QTest::newRow("wv") << QStringLiteral("a.wv") << QStringLiteral("wv");
        // SoundExtensionOf needs a dot; unlike SoundTypeOf, it does not read the five from the
        // last three characters.
        QTest::newRow("mp3 without a dot") << QStringLiteral("songmp3") << QString();
        QTest::newRow("not the last extension") << QStringLiteral("a.flac.part") << QString();
        // Only the part after the last "/" is looked at, so a dot in a folder name is not an
        // extension.
        QTest::newRow("a dot in the folder") << QStringLiteral("/x.flac/a") << QString();
        QTest::newRow("near: aiff") << QStringLiteral("a.aiff") << QStringLiteral("aiff");
    }
    void soundExtensionOf()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        // SoundExtensionOf takes no set of types: it knows the newer types as well as the five.
        QCOMPARE(SoundExtensionOf(name), type);
    }

    // The Options' type compared exactly with the name's type, the newer
    // types as the five.
    void acceptNewTypes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("all");
        QTest::addColumn<bool>("accepted");
        const QString all = QStringLiteral("all");
        QTest::newRow("all takes flac") << QStringLiteral("b.FLAC") << true << all << true << true;
        // Which types are in the set decides before the switch does: with only the five, flac and
        // opus are refused whether the filter is on or off.
        QTest::newRow("five only refuse flac") << QStringLiteral("b.flac") << true << all << false << false;
        QTest::newRow("filter off takes opus") << QStringLiteral("b.opus") << false << all << true << true;
        QTest::newRow("filter off, five only") << QStringLiteral("b.opus") << false << all << false << false;
        QTest::newRow("flac takes flac")
            << QStringLiteral("b.Flac") << true << QStringLiteral("flac") << true << true;
        QTest::newRow("flac refuses mp3")
            << QStringLiteral("b.mp3") << true << QStringLiteral("flac") << true << false;
        QTest::newRow("FLAC takes nothing")
            << QStringLiteral("b.flac") << true << QStringLiteral("FLAC") << true << false;
        // aif does not take aiff, because the typed type must equal the whole extension. Equally,
        // iff does not take aiff, because the newer types are not read from their last three
        // characters.
        QTest::newRow("aif refuses aiff")
            << QStringLiteral("b.aiff") << true << QStringLiteral("aif") << true << false;
        QTest::newRow("iff refuses aiff")
            << QStringLiteral("b.aiff") << true << QStringLiteral("iff") << true << false;
        QTest::newRow("wv takes wv") << QStringLiteral("b.wv") << true << QStringLiteral("wv") << true
                                     << true;
        QTest::newRow("mp3 takes mp3")
            << QStringLiteral("b.mp3") << true << QStringLiteral("mp3") << true << true;
        QTest::newRow("flac, five only: nothing")
            << QStringLiteral("b.flac") << true << QStringLiteral("flac") << false << false;
    }
    void acceptNewTypes()
    {
        QFETCH(QString, name);
        QFETCH(bool, on);
        QFETCH(QString, type);
        QFETCH(bool, all);
        QFETCH(bool, accepted);
        // The chosen name "a" sorts before every "b" name, so the chosen-file bound never refuses
        // anything in these rows.
        QCOMPARE(AcceptCandidate(name, QStringLiteral("a"), filterOf(on, type, QString(), typesOf(all))),
            accepted);
    }

    void dialogFilter_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("all");
        QTest::addColumn<QString>("filter");
        // The filter text is a label and a pattern list, then a second label and pattern, each
        // separated by "|".
        const QString general = QStringLiteral(
            "Sound Files (*.mp3;*.wav;*.wma;*.asx;*.mid)|*.mp3;*.wav;*.wma;*.asx;*.mid|All Files (*.*)|*.*");
        const QString everyType = QStringLiteral(
            "Sound Files (*.mp3;*.wav;*.wma;*.asx;*.mid;*.flac;*.ogg;*.oga;*.opus;*.m4a;*.wv;*.aif;*.aiff)"
            "|*.mp3;*.wav;*.wma;*.asx;*.mid;*.flac;*.ogg;*.oga;*.opus;*.m4a;*.wv;*.aif;*.aiff"
            "|All Files (*.*)|*.*");
        QTest::newRow("all") << true << QStringLiteral("all") << false << general;
        // A typed type that is known gives one pattern, and the second label names the type.
        QTest::newRow("mp3") << true << QStringLiteral("mp3") << false
                             << QStringLiteral("Sound Files (*.mp3)|*.mp3|mp3 Files (*.*)|*.*");
        QTest::newRow("mid") << true << QStringLiteral("mid") << false
                             << QStringLiteral("Sound Files (*.mid)|*.mid|mid Files (*.*)|*.*");
        QTest::newRow("asx") << true << QStringLiteral("asx") << false
                             << QStringLiteral("Sound Files (*.asx)|*.asx|asx Files (*.*)|*.*");
        // A type typed in capitals, a type outside the set, or the switch turned off all fall back
        // to the general text for that set.
        QTest::newRow("capitals") << true << QStringLiteral("MP3") << false << general;
        QTest::newRow("ogg, five only") << true << QStringLiteral("ogg") << false << general;
        QTest::newRow("switch off") << false << QStringLiteral("wav") << false << general;
        QTest::newRow("all types") << true << QStringLiteral("all") << true << everyType;
        QTest::newRow("all types, switch off") << false << QStringLiteral("flac") << true << everyType;
        QTest::newRow("mp3 of all types") << true << QStringLiteral("mp3") << true
                                          << QStringLiteral("Sound Files (*.mp3)|*.mp3|mp3 Files (*.*)|*.*");
        QTest::newRow("flac") << true << QStringLiteral("flac") << true
                              << QStringLiteral("Sound Files (*.flac)|*.flac|flac Files (*.*)|*.*");
        QTest::newRow("aiff") << true << QStringLiteral("aiff") << true
                              << QStringLiteral("Sound Files (*.aiff)|*.aiff|aiff Files (*.*)|*.*");
        QTest::newRow("FLAC") << true << QStringLiteral("FLAC") << true << everyType;
        // m4b is not a listed type, so even with every type allowed the text falls back to
        // everyType.
        QTest::newRow("junk of all types") << true << QStringLiteral("m4b") << true << everyType;
    }
    void dialogFilter()
    {
        QFETCH(bool, on);
        QFETCH(QString, type);
        QFETCH(bool, all);
        QFETCH(QString, filter);
        QCOMPARE(OpenDialogFilter(filterOf(on, type, QString(), typesOf(all))), filter);
    }

    void chosenFolder_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder");
        QTest::newRow("folder") << QStringLiteral("/home/ann/Jazz/Take Five.mp3")
                                << QStringLiteral("/home/ann/Jazz/");
        QTest::newRow("root") << QStringLiteral("/x.mp3") << QStringLiteral("/");
        // FolderOfChosenFile resolves "." and ".." and keeps the trailing "/".
        QTest::newRow("dots cleaned")
            << QStringLiteral("/home/ann/./Jazz/../Jazz/a.mp3") << QStringLiteral("/home/ann/Jazz/");
    }
    void chosenFolder()
    {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        QCOMPARE(FolderOfChosenFile(path), folder);
    }

    void fileManagerOrder()
    {
        QStringList names
            = { QStringLiteral("01-b.mp3"), QStringLiteral("01-C.mp3"), QStringLiteral("01-a.mp3"),
                  QStringLiteral("01-B.mp3"), QStringLiteral("01-_x.mp3"), QStringLiteral("01-10.mp3"),
                  QStringLiteral("01-2.mp3"), QStringLiteral("01-Ä.mp3"), QStringLiteral("01-ä.mp3") };
        // Letters whose caseless forms are less plain agree in both sorts too.
        QStringList keyed = names
            + QStringList { QStringLiteral("01-ς.mp3"), QStringLiteral("01-Σ.mp3"),
                  QStringLiteral("01-ß.mp3"), QStringLiteral("01-𝐀.mp3"), QStringLiteral("01-İ.mp3"),
                  QStringLiteral("01-i.mp3") };
        QStringList bySort = keyed;
        // SortCandidates must produce exactly the order that std::sort gives with CandidateLess,
        // including for the harder letters added above.
        std::sort(bySort.begin(), bySort.end(), CandidateLess);
        SortCandidates(keyed);
        QCOMPARE(keyed, bySort);
        std::sort(names.begin(), names.end(), CandidateLess);
        // Digits compare as characters, not as numbers, so 10 comes before 2. Case is ignored
        // between different letters, but B still comes before b, and Ä and ä come after the plain
        // letters.
        const QStringList expected
            = { QStringLiteral("01-10.mp3"), QStringLiteral("01-2.mp3"), QStringLiteral("01-_x.mp3"),
                  QStringLiteral("01-a.mp3"), QStringLiteral("01-B.mp3"), QStringLiteral("01-b.mp3"),
                  QStringLiteral("01-C.mp3"), QStringLiteral("01-Ä.mp3"), QStringLiteral("01-ä.mp3") };
        QCOMPARE(names, expected);
        // CandidateLess must never call a name less than itself; std::sort needs that of the
        // comparison it is given.
        QVERIFY(!CandidateLess(QStringLiteral("a"), QStringLiteral("a")));
    }

    // A real folder with what a user's folder holds besides sound files.
    void scanFolder()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.path() + QLatin1Char('/');
        // .hidden.mp3 and h.aiff.txt are created so the scan has to leave them out.
        for (const char *name : { "a.mp3", "B.WAV", "c.mid", "notes.txt", ".hidden.mp3", "d.wma", "e.asx",
                 "f.flac", "g.Opus", "h.aiff.txt" })
            QVERIFY(touch(folder + QLatin1String(name)));
        // A folder named like a sound file must not be listed, and neither must the file inside
        // it, because the scan does not go into subfolders.
        QVERIFY(QDir(folder).mkdir(QStringLiteral("sub.mp3")));
        QVERIFY(touch(folder + QStringLiteral("sub.mp3/inner.mp3")));
        // A link to a folder, a link to itself, a broken link and a link to a file.
        QVERIFY(QFile::link(folder + QStringLiteral("sub.mp3"), folder + QStringLiteral("tofolder.mp3")));
        QVERIFY(QFile::link(folder + QStringLiteral("loop.mp3"), folder + QStringLiteral("loop.mp3")));
        QVERIFY(QFile::link(folder + QStringLiteral("gone.mp3"), folder + QStringLiteral("broken.mp3")));
        // Of the four links, only tofile.mp3, which points to a regular file, is expected among
        // the names.
        QVERIFY(QFile::link(folder + QStringLiteral("a.mp3"), folder + QStringLiteral("tofile.mp3")));

        // By character code, every lowercase name here sorts after "B.WAV", so the chosen bound
        // leaves nothing out and the list shows the filter alone.
        const ScanResult all = ScanFolder(folder, QStringLiteral("B.WAV"), ScanFilter {}, CancelToken());
        QVERIFY(all.finished);
        QCOMPARE(sorted(all.names),
            QStringList({ QStringLiteral("B.WAV"), QStringLiteral("a.mp3"), QStringLiteral("c.mid"),
                QStringLiteral("d.wma"), QStringLiteral("e.asx"), QStringLiteral("f.flac"),
                QStringLiteral("g.Opus"), QStringLiteral("tofile.mp3") }));
        // Compared with the default filter, limiting to the five types only drops f.flac and
        // g.Opus.
        const ScanResult five = ScanFolder(
            folder, QStringLiteral("B.WAV"), filterOf(true, QStringLiteral("all"), QString()), CancelToken());
        QCOMPARE(sorted(five.names),
            QStringList({ QStringLiteral("B.WAV"), QStringLiteral("a.mp3"), QStringLiteral("c.mid"),
                QStringLiteral("d.wma"), QStringLiteral("e.asx"), QStringLiteral("tofile.mp3") }));

        // With type mp3 and the name "to", only tofile.mp3 is left, because tofolder.mp3 is a link
        // to a folder.
        const ScanResult mp3 = ScanFolder(
            folder, QString(), filterOf(true, QStringLiteral("mp3"), QStringLiteral("to")), CancelToken());
        QCOMPARE(mp3.names, QStringList { QStringLiteral("tofile.mp3") });
    }

    // Albums kept as one file with a sheet beside or inside them.
    void sheets_data()
    {
        QTest::addColumn<FolderFiles>("files");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<ScanFilter>("filter");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("problems");
        const ScanFilter all;
        const auto q = [](const char *text) { return QString::fromUtf8(text); };
        // Track 02 has only INDEX 00, so it has no start of its own.
        const QByteArray noIndex01 = "FILE \"f.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                     "  TRACK 02 AUDIO\n    INDEX 00 01:00:00\n"
                                     "  TRACK 03 AUDIO\n    INDEX 01 02:00:00\n";

        // The sheet names album.wav, but the folder holds Album.FLAC. The sheet's file is matched
        // regardless of case and extension, and the tracks sort where the sound file does.
        QTest::newRow("sheet beside its file, other case and extension")
            << FolderFiles { { q("b.mp3"), {} }, { q("Album.FLAC"), {} }, { q("a.mp3"), {} },
                   { q("album.cue"), cueText("album.wav", { 1, 2, 3 }) } }
            << QString() << all
            << QStringList { q("a.mp3"), q("Album.FLAC album.cue#1"), q("Album.FLAC album.cue#2"),
                   q("Album.FLAC album.cue#3"), q("b.mp3") }
            << QStringList();
        QTest::newRow("two files in one sheet")
            << FolderFiles { { q("cd1.flac"), {} }, { q("cd2.flac"), {} }, { q("c.mp3"), {} },
                   { q("live.cue"), cueText("cd1.flac", { 1, 2 }) + cueText("cd2.flac", { 3, 4 }) } }
            << QString() << all
            << QStringList { q("c.mp3"), q("cd1.flac live.cue#1"), q("cd1.flac live.cue#2"),
                   q("cd2.flac live.cue#3"), q("cd2.flac live.cue#4") }
            << QStringList();
        // gone.wav does not exist, yet its tracks are still listed under the name the sheet gives.
        // They take the place of B.cue in the order, between a.mp3 and c.mp3.
        QTest::newRow("missing file listed where its sheet sorts")
            << FolderFiles { { q("a.mp3"), {} }, { q("c.mp3"), {} },
                   { q("B.cue"), cueText("gone.wav", { 1, 2 }) } }
            << QString() << all
            << QStringList { q("a.mp3"), q("gone.wav B.cue#1"), q("gone.wav B.cue#2"), q("c.mp3") }
            << QStringList();
        QTest::newRow("missing file after the last candidate")
            << FolderFiles { { q("a.mp3"), {} }, { q("z.cue"), cueText("gone.flac", { 1 }) } } << QString()
            << all << QStringList { q("a.mp3"), q("gone.flac z.cue#1") } << QStringList();
        // Both sheets name x.flac. a.cue comes first in the order and gives x.flac's tracks, so
        // b.cue's three tracks for x.flac are dropped and only its y.flac track stays.
        QTest::newRow("two sheets name one file: the first in order gives its tracks")
            << FolderFiles { { q("x.flac"), {} }, { q("y.flac"), {} },
                   { q("b.cue"), cueText("x.flac", { 1, 2, 3 }) + cueText("y.flac", { 4 }) },
                   { q("a.cue"), cueText("x.flac", { 1, 2 }) } }
            << QString() << all
            << QStringList { q("x.flac a.cue#1"), q("x.flac a.cue#2"), q("y.flac b.cue#4") } << QStringList();
        // Track 2 lacks INDEX 01, so it is left out, and one problem line names f.cue.
        QTest::newRow("faulty tracks left out, the good ones kept")
            << FolderFiles { { q("f.flac"), {} }, { q("f.cue"), noIndex01 } } << QString() << all
            << QStringList { q("f.flac f.cue#1"), q("f.flac f.cue#3") }
            << QStringList { q("f.cue: a track has no INDEX 01") };
        // notes.txt is not a sound file, so the sheet that names it adds no rows and reports no
        // problem.
        QTest::newRow("sheet naming a file that is no candidate") << FolderFiles {
            { q("notes.txt"), {} }, { q("a.mp3"), {} }, { q("n.cue"), cueText("notes.txt", { 1 }) }
        } << QString() << all << QStringList { q("a.mp3") } << QStringList();
        // plain.flac, copied from a fixture with no sheet inside, stays one whole-file row.
        QTest::newRow("sheet inside a FLAC and a WavPack")
            << FolderFiles { { q("in.flac"), Fixture + "cuesheets/embedded.flac" },
                   { q("in.wv"), Fixture + "cuesheets/embedded.wv" },
                   { q("plain.flac"), Fixture + "details/tone.flac" } }
            << QString() << all
            << QStringList { q("in.flac inside#1"), q("in.flac inside#2"), q("in.wv inside#1"),
                   q("in.wv inside#2"), q("plain.flac") }
            << QStringList();
        // The sheet beside the file wins: only in.cue's track 5 is listed, and neither of the two
        // tracks inside in.flac.
        QTest::newRow("a sheet beside comes before the one inside")
            << FolderFiles { { q("in.flac"), Fixture + "cuesheets/embedded.flac" },
                   { q("in.cue"), cueText("in.flac", { 5 }) } }
            << QString() << all << QStringList { q("in.flac in.cue#5") } << QStringList();
        // With only the five types, no .cue file is read. album.wav stays one row, and the missing
        // and faulty sheets add no rows and no problems.
        QTest::newRow("first five: no sheet is read")
            << FolderFiles { { q("b.mp3"), {} }, { q("album.wav"), {} }, { q("a.mp3"), {} },
                   { q("album.cue"), cueText("album.wav", { 1, 2 }) },
                   { q("m.cue"), cueText("gone.wav", { 1 }) }, { q("f.cue"), noIndex01 } }
            << QString() << filterOf(false, QStringLiteral("all"), QString())
            << QStringList { q("a.mp3"), q("album.wav"), q("b.mp3") } << QStringList();
        // The type check follows the names the rows end up with. album.cue's album.wav becomes
        // album.flac and is kept. From m.cue, gone.wav is dropped and gone.flac is kept. b.mp3 is
        // refused.
        QTest::newRow("typed type flac: the sound files' types decide")
            << FolderFiles { { q("album.flac"), {} }, { q("b.mp3"), {} },
                   { q("album.cue"), cueText("album.wav", { 1 }) },
                   { q("m.cue"), cueText("gone.wav", { 1 }) + cueText("gone.flac", { 2 }) } }
            << QString() << filterOf(true, QStringLiteral("flac"), QString(), SoundTypes::All)
            << QStringList { q("album.flac album.cue#1"), q("gone.flac m.cue#2") } << QStringList();
        // With type mp3, the flac album is refused even though its sheet is read, while x.cue's
        // two tracks in x.mp3 are kept.
        QTest::newRow("typed type mp3: a sheet's mp3 only")
            << FolderFiles { { q("album.flac"), {} }, { q("x.mp3"), {} },
                   { q("album.cue"), cueText("album.flac", { 1 }) },
                   { q("x.cue"), cueText("x.mp3", { 1, 2 }) } }
            << QString() << filterOf(true, QStringLiteral("mp3"), QString(), SoundTypes::All)
            << QStringList { q("x.mp3 x.cue#1"), q("x.mp3 x.cue#2") } << QStringList();
        // Chosen b.mp3: album.flac's track and a.cue's missing file both sort before it and are
        // left out. bz.cue sorts after b.mp3, so the gone.mp3 track follows it.
        QTest::newRow("from the chosen file on")
            << FolderFiles { { q("album.flac"), {} }, { q("b.mp3"), {} }, { q("c.mp3"), {} },
                   { q("album.cue"), cueText("album.flac", { 1 }) },
                   { q("a.cue"), cueText("gone.wav", { 1 }) }, { q("bz.cue"), cueText("gone.mp3", { 1 }) } }
            << q("b.mp3") << all << QStringList { q("b.mp3"), q("gone.mp3 bz.cue#1"), q("c.mp3") }
            << QStringList();
        // Enough sheets and files to look into to be read on every core,
        // and one fewer: the rows, their order and the problems stay.
        for (const int count : { 15, 16 }) {
            FolderFiles many { { q("m.cue"), noIndex01 }, { q("p.flac"), Fixture + "details/tone.flac" } };
            QStringList inside;
            QStringList beside;
            for (int i = 0; i < count; ++i) {
                // Padding n to two digits makes the names sort in numeric order, e00 to e15.
                const QString n = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
                // The "e" files carry a sheet inside. Each "s" file has a sheet beside it, which
                // names the file with a .wav extension.
                many.append({ u'e' + n + QStringLiteral(".flac"), Fixture + "cuesheets/embedded.flac" });
                many.append({ u's' + n + QStringLiteral(".flac"), {} });
                many.append(
                    { u's' + n + QStringLiteral(".cue"), cueText("s" + n.toUtf8() + ".wav", { 1, 2 }) });
                inside << u'e' + n + QStringLiteral(".flac inside#1")
                       << u'e' + n + QStringLiteral(".flac inside#2");
                beside << u's' + n + QStringLiteral(".flac s") + n + QStringLiteral(".cue#1")
                       << u's' + n + QStringLiteral(".flac s") + n + QStringLiteral(".cue#2");
            }
            // The expected order is every inside track first, then m.cue's missing f.wav at the
            // place of m.cue, then p.flac, then the tracks from the sheets beside the files.
            QTest::addRow("%d sheets beside and %d inside", count, count)
                << many << QString() << all
                << inside + QStringList { q("f.wav m.cue#1"), q("f.wav m.cue#3"), q("p.flac") } + beside
                << QStringList { q("m.cue: a track has no INDEX 01") };
        }
    }
    void sheets()
    {
        QFETCH(FolderFiles, files);
        QFETCH(QString, chosen);
        QFETCH(ScanFilter, filter);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, problems);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.path() + QLatin1Char('/');
        for (const auto &[name, bytes] : files) {
            // After the Fixture prefix comes a path under the fixtures folder, and that file is
            // copied in under the row's name.
            if (bytes.startsWith(Fixture)) {
                QVERIFY(QFile::copy(QStringLiteral(TUNVARO_FIXTURES_DIR "/")
                        + QString::fromUtf8(bytes.sliced(Fixture.size())),
                    folder + name));
                continue;
            }
            QFile file(folder + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Checks that every byte was written, so a short sheet cannot quietly change what is
            // scanned.
            QCOMPARE(file.write(bytes), bytes.size());
        }
        const ScanResult result = ScanFolder(folder, chosen, filter, CancelToken());
        QVERIFY(result.finished);
        // names and tracks must stay the same length, because rowsOf pairs them by index.
        QCOMPARE(result.tracks.size(), result.names.size());
        QCOMPARE(rowsOf(result), rows);
        QCOMPARE(problemsOf(result), problems);
    }

    void oddBytes()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray folder = QFile::encodeName(dir.path()) + '/';
        // Latin-1 "é" alone is not UTF-8: such a name cannot be named again.
        const QByteArray odd = folder + "caf\xe9.mp3";
        // The raw bytes go to the system's open(), so the file can get a name that a QString path
        // could not produce.
        const int fd = ::open(odd.constData(), O_CREAT | O_WRONLY, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
        QVERIFY(touch(dir.path() + QStringLiteral("/café.mp3")));
        // A name that really contains U+FFFD is created too. Since only two names are listed, the
        // undecodable name was left out rather than turned into U+FFFD.
        QVERIFY(touch(dir.path() + QStringLiteral("/\uFFFD.mp3")));
        const ScanResult result
            = ScanFolder(dir.path() + QLatin1Char('/'), QString(), ScanFilter {}, CancelToken());
        QCOMPARE(
            sorted(result.names), QStringList({ QStringLiteral("café.mp3"), QStringLiteral("\uFFFD.mp3") }));
        // QTemporaryDir cannot name it either.
        QCOMPARE(::unlink(odd.constData()), 0);
    }

    // A name no playlist line can hold is left out like undecodable bytes;
    // so is every file of a folder whose own name none can hold.
    void unholdableNames_data()
    {
        QTest::addColumn<QString>("folderName");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QStringList>("names"); // besides "b.mp3", always there
        const QString f = QStringLiteral("f");
        const auto mp3 = [](char16_t c) { return QChar(c) + QStringLiteral(".mp3"); };
        const QStringList onlyB { QStringLiteral("b.mp3") };
        // Control characters, from tab and line feed through U+001F, as well as DEL and the C1
        // range, keep a name out of the list. The space and U+00A0 are taken.
        QTest::newRow("line feed") << f << QStringLiteral("a\nb.mp3") << onlyB;
        QTest::newRow("carriage return") << f << QStringLiteral("a\r.mp3") << onlyB;
        QTest::newRow("tab") << f << mp3(0x09) << onlyB;
        QTest::newRow("U+001F") << f << mp3(0x1F) << onlyB;
        QTest::newRow("space U+0020 taken")
            << f << mp3(0x20) << QStringList { mp3(0x20), QStringLiteral("b.mp3") };
        QTest::newRow("DEL U+007F") << f << mp3(0x7F) << onlyB;
        QTest::newRow("C1 U+0080") << f << mp3(0x80) << onlyB;
        QTest::newRow("C1 U+009F") << f << mp3(0x9F) << onlyB;
        QTest::newRow("U+00A0 taken") << f << mp3(0xA0) << QStringList { mp3(0xA0), QStringLiteral("b.mp3") };
        // When the folder's own name holds such a character, nothing at all is listed, not even
        // b.mp3.
        QTest::newRow("folder with a line break")
            << QStringLiteral("f\ng") << QStringLiteral("a.mp3") << QStringList();
        QTest::newRow("folder with U+0085") << f + QChar(0x85) << QStringLiteral("a.mp3") << QStringList();
    }
    void unholdableNames()
    {
        QFETCH(QString, folderName);
        QFETCH(QString, fileName);
        QFETCH(QStringList, names);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The file goes into a subfolder so that the folder's own name can carry the character
        // being tested.
        const QString folder = dir.path() + QLatin1Char('/') + folderName + QLatin1Char('/');
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(touch(folder + fileName));
        QVERIFY(touch(folder + QStringLiteral("b.mp3")));
        const ScanResult result = ScanFolder(folder, QString(), ScanFilter {}, CancelToken());
        QVERIFY(result.finished);
        QCOMPARE(sorted(result.names), sorted(names));
    }

    // A sound file whose path is longer than 4,096 bytes cannot be opened:
    // it is left out and counted. Other files past the bound are not
    // counted: they would not have been candidates anyway.
    void pathTooLongToOpen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<qsizetype>("tooLong");
        // In a folder whose path is 4,000 bytes with its "/".
        QTest::newRow("path of 4096 bytes")
            << QString(92, u'n') + QStringLiteral(".mp3") << true << qsizetype(0);
        // The folder is 4,000 bytes, so the name and ".mp3" add 96 or 97 more. At 4,096 bytes the
        // file is taken; at 4,097 it is left out and tooLong is 1.
        QTest::newRow("path of 4097 bytes")
            << QString(93, u'n') + QStringLiteral(".mp3") << false << qsizetype(1);
        // A .txt past the bound is left out but does not raise tooLong.
        QTest::newRow("not a sound file")
            << QString(93, u'n') + QStringLiteral(".txt") << false << qsizetype(0);
    }
    void pathTooLongToOpen()
    {
        QFETCH(QString, name);
        QFETCH(bool, taken);
        QFETCH(qsizetype, tooLong);
        test::LongPathsDir dir;
        QVERIFY(dir.isValid());
        // makeFolderOfLength gives an empty string when it cannot build the folder, and that fails
        // the test here.
        const QString folder = test::makeFolderOfLength(dir.path(), 4000);
        QVERIFY(!folder.isEmpty());
        QVERIFY(test::touchAt(folder, name));
        QVERIFY(test::touchAt(folder, QStringLiteral("b.mp3")));
        const ScanResult result = ScanFolder(folder, QString(), ScanFilter {}, CancelToken());
        QVERIFY(result.finished);
        QCOMPARE(sorted(result.names),
            taken ? sorted({ name, QStringLiteral("b.mp3") }) : QStringList { QStringLiteral("b.mp3") });
        QCOMPARE(result.tooLong, tooLong);
    }

    // The folder those rows make goes with them, files past 4,096 bytes of
    // path and all.
    void longPathsLeaveNothing()
    {
        // The root path is kept outside the block so it can be checked after LongPathsDir has gone
        // out of scope.
        QString root;
        {
            test::LongPathsDir dir;
            QVERIFY(dir.isValid());
            root = dir.path();
            const QString folder = test::makeFolderOfLength(root, 4000);
            QVERIFY(!folder.isEmpty());
            QVERIFY(test::touchAt(folder, QString(200, u'n') + QStringLiteral(".mp3")));
        }
        // The whole tree, including a file whose path is about 4,204 bytes, is gone once the
        // helper is destroyed.
        QVERIFY(!QFileInfo::exists(root));
    }

    void unreadableOrMissing()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString locked = dir.path() + QStringLiteral("/locked/");
        QVERIFY(QDir().mkpath(locked));
        QVERIFY(touch(locked + QStringLiteral("a.mp3")));
        // All permissions are removed, so the folder cannot be listed by an ordinary user.
        QVERIFY(QFile::setPermissions(locked, QFileDevice::Permissions {}));
        // A process running as root can list the folder despite the permissions, so the empty-list
        // check is skipped in that case.
        const bool root = ::geteuid() == 0;
        const ScanResult lockedResult = ScanFolder(locked, QString(), ScanFilter {}, CancelToken());
        // Permissions are put back before any QVERIFY, because a failed check returns at once and
        // would leave a folder that QTemporaryDir cannot remove.
        QFile::setPermissions(
            locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (!root)
            QVERIFY(lockedResult.names.isEmpty());
        // An unreadable folder is not the same as a cancelled scan: the scan still reports that it
        // finished.
        QVERIFY(lockedResult.finished);

        const ScanResult missing
            = ScanFolder(dir.path() + QStringLiteral("/none/"), QString(), ScanFilter {}, CancelToken());
        // A folder that does not exist likewise gives no names, and the scan still finishes.
        QVERIFY(missing.names.isEmpty());
        QVERIFY(missing.finished);
    }

    // The scan looks at its token before each name and after the last: a
    // token cancelled before the scan ends it with nothing listed and
    // finished false, also in a folder the scan refuses unlisted.
    void cancelled_data()
    {
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<bool>("badFolder"); // a folder name no playlist line can hold
        QTest::addColumn<qsizetype>("names");
        // With 300 files and no cancel, all 300 are listed. The other rows list none.
        QTest::newRow("never cancelled") << false << false << qsizetype(300);
        QTest::newRow("cancelled before the scan") << true << false << qsizetype(0);
        QTest::newRow("refused folder, never cancelled") << false << true << qsizetype(0);
        QTest::newRow("refused folder, cancelled") << true << true << qsizetype(0);
    }
    void cancelled()
    {
        QFETCH(bool, cancelled);
        QFETCH(bool, badFolder);
        QFETCH(qsizetype, names);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // "line\nbreak" is a folder name that no playlist line can hold, so the scan refuses it.
        const QString folder
            = dir.path() + (badFolder ? QStringLiteral("/line\nbreak/") : QStringLiteral("/music/"));
        QVERIFY(QDir().mkpath(folder));
        for (int i = 0; i < 300; ++i)
            QVERIFY(touch(folder + QStringLiteral("%1.mp3").arg(i)));
        CancelToken token;
        // The token is cancelled before ScanFolder starts, so the scan sees the cancel at its
        // first check.
        if (cancelled)
            token.cancel();
        const ScanResult result = ScanFolder(folder, QString(), ScanFilter {}, token);
        // finished is false only when the token was cancelled, even in the refused folder, where
        // no names would have been listed anyway.
        QCOMPARE(result.finished, !cancelled);
        QCOMPARE(result.names.size(), names);
    }
};

QTEST_GUILESS_MAIN(TestFolderScan)
#include "tst_folderscan.moc"
