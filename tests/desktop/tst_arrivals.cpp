// What a path handed over from outside is taken for.
#include "desktop/arrivals.h"

#include "core/pathbounds.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <QUrl>

#include <vector>

using namespace tunvaro;

// Registers both enums so they can be QTest column types and be fetched with QFETCH.
Q_DECLARE_METATYPE(tunvaro::ArrivalKind)
Q_DECLARE_METATYPE(tunvaro::UrlArrival::Kind)

class TestArrivals : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // A relative path of `bytes` ASCII bytes, of names of 100 bytes.
    static QString relativeOfLength(qsizetype bytes)
    {
        // Builds names of 100 'p' each followed by a slash, then cuts the string to exactly
        // `bytes` characters, which are bytes because the text is ASCII. A cut that lands just
        // after a slash turns that slash into 'q', so the path never ends in a separator. For
        // example, 202 gives a name of 100 bytes and then one of 101.
        QString path;
        while (path.size() < bytes)
            path += QString(100, u'p') + QLatin1Char('/');
        path.truncate(bytes);
        if (path.endsWith(u'/'))
            path[path.size() - 1] = u'q';
        return path;
    }

    void touch(const QString &relative)
    {
        // Creates an empty file under the temporary folder, making its folders first. A failed
        // QVERIFY returns only from this helper, so it is reported but the caller carries on.
        const QString path = m_dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

private slots:
    // Runs once before all cases, so every case reads the same tree under m_dir.
    void initTestCase()
    {
        // "B.mp3" comes before "a.mp3" by character codes; the hidden file
        // and the text file are not sound files the scan would take.
        for (const char *name : { "music/a.mp3", "music/B.mp3", "music/.hidden.mp3", "music/notes.txt",
                 "music/sub/0.mp3", "quiet/readme.txt", "hiddenonly/.x.wav", "x/SONG.WAV", "x/list.PLT",
                 "x/songmp3", "x/cover.jpg", "x/a.mp", "x/list.m3u", "x/list.M3U8", "x/list.pls",
                 "x/list.xspf", "x/Album.CUE", "x/song.FLAC", "x/tune.opus", "x/take.wv", "flaconly/b.flac",
                 "mixed/a.mp3", "mixed/Z.flac" })
            touch(QLatin1String(name));
        // Names no playlist line can hold; "0\n.mp3" comes first by codes.
        for (const char *name : { "x/a\nb.mp3", "esc\x1B/c.mp3", "nl/0\n.mp3", "nl/1.mp3" })
            touch(QString::fromUtf8(name));
        // The empty folder needs its own mkpath, because touch only makes folders that hold a
        // file.
        QDir().mkpath(m_dir.filePath(QStringLiteral("empty")));
    }

    void classify_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<ArrivalKind>("kind");
        QTest::addColumn<QString>("firstFile");
        // firstFile is relative to m_dir and empty when no first file is expected; classify makes
        // it absolute. A folder's first file is chosen by character code, and in nl it is 1.mp3
        // because 0\n.mp3 cannot be listed.
        QTest::newRow("folder from its first file by codes")
            << "music" << ArrivalKind::Folder << "music/B.mp3";
        QTest::newRow("folder given with a slash") << "music/" << ArrivalKind::Folder << "music/B.mp3";
        QTest::newRow("folder without sound files") << "quiet" << ArrivalKind::NoSoundFiles << "";
        QTest::newRow("folder with a hidden sound file only")
            << "hiddenonly" << ArrivalKind::NoSoundFiles << "";
        QTest::newRow("empty folder") << "empty" << ArrivalKind::NoSoundFiles << "";
        QTest::newRow("sound file") << "music/a.mp3" << ArrivalKind::SoundFile << "";
        QTest::newRow("type in capitals") << "x/SONG.WAV" << ArrivalKind::SoundFile << "";
        // In these rows the type comes from the name's ending even without a dot, so songmp3 is a
        // sound file while a.mp is not.
        QTest::newRow("type without a dot") << "x/songmp3" << ArrivalKind::SoundFile << "";
        QTest::newRow("playlist in capitals") << "x/list.PLT" << ArrivalKind::Playlist << "";
        QTest::newRow("M3U playlist") << "x/list.m3u" << ArrivalKind::Playlist << "";
        QTest::newRow("M3U8 playlist") << "x/list.M3U8" << ArrivalKind::Playlist << "";
        QTest::newRow("PLS playlist") << "x/list.pls" << ArrivalKind::Playlist << "";
        QTest::newRow("XSPF playlist") << "x/list.xspf" << ArrivalKind::Playlist << "";
        QTest::newRow("cue sheet in capitals") << "x/Album.CUE" << ArrivalKind::Playlist << "";
        QTest::newRow("picture") << "x/cover.jpg" << ArrivalKind::NotSound << "";
        QTest::newRow("two letters of a type") << "x/a.mp" << ArrivalKind::NotSound << "";
        QTest::newRow("missing") << "music/none.mp3" << ArrivalKind::Missing << "";
        QTest::newRow("empty text") << "" << ArrivalKind::Missing << "";
        QTest::newRow("undecodable name")
            << QStringLiteral("music/a\uFFFD.mp3") << ArrivalKind::Missing << "";
        QTest::newRow("line break in a file's name")
            << QStringLiteral("x/a\nb.mp3") << ArrivalKind::UnlistableName << "";
        QTest::newRow("escape in a folder's name")
            << QStringLiteral("esc\x1B") << ArrivalKind::UnlistableName << "";
        QTest::newRow("file in such a folder")
            << QStringLiteral("esc\x1B/c.mp3") << ArrivalKind::UnlistableName << "";
        // This file does not exist, yet it is refused for its name rather than reported Missing,
        // so the name check comes before the look on disk.
        QTest::newRow("C1 control, file missing")
            << QStringLiteral("x/") + QChar(0x85) + QStringLiteral(".mp3") << ArrivalKind::UnlistableName
            << "";
        QTest::newRow("lone surrogate")
            << QStringLiteral("x/") + QChar(0xD800) << ArrivalKind::UnlistableName << "";
        QTest::newRow("folder's first holdable file") << "nl" << ArrivalKind::Folder << "nl/1.mp3";
        // Too long to be a file here, as given or once made absolute; one
        // byte less is looked for on disk as usual.
        QTest::newRow("name of 255 bytes")
            << QString(251, u'n') + QStringLiteral(".mp3") << ArrivalKind::Missing << "";
        // 252 'n' plus .mp3 make a 256-byte name, one past the 255-byte limit. The 251 of the row
        // above make 255 and are looked up on disk, ending Missing.
        QTest::newRow("name of 256 bytes")
            << QString(252, u'n') + QStringLiteral(".mp3") << ArrivalKind::TooLong << "";
        // m_dir + "/" + the path: 4,096 bytes, then 4,097.
        const qsizetype room = MaxPathBytes - m_dir.path().size() - 1;
        QTest::newRow("absolute path of 4096 bytes") << relativeOfLength(room) << ArrivalKind::Missing << "";
        QTest::newRow("absolute path of 4097 bytes")
            << relativeOfLength(room + 1) << ArrivalKind::TooLong << "";
        // A slash plus 4096 bytes is already too long as given, before any working folder comes
        // into it.
        QTest::newRow("given path of 4097 bytes")
            << QStringLiteral("/") + relativeOfLength(MaxPathBytes) << ArrivalKind::TooLong << "";
    }
    void classify()
    {
        QFETCH(QString, path);
        QFETCH(ArrivalKind, kind);
        QFETCH(QString, firstFile);
        const Arrival a = ClassifyArrival(path, m_dir.path(), SoundTypes::All);
        QCOMPARE(a.kind, kind);
        QCOMPARE(a.firstFile, firstFile.isEmpty() ? QString() : m_dir.filePath(firstFile));
        // RefusalText must be empty exactly for the three kinds that can be opened, and non-empty
        // for every other kind.
        QCOMPARE(RefusalText(a, SoundTypes::All).isEmpty(),
            kind == ArrivalKind::Folder || kind == ArrivalKind::SoundFile || kind == ArrivalKind::Playlist);
    }

    // The newer types are sound files, and make a folder's first file, only
    // while they are taken; otherwise they are refused for that reason.
    void newTypes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("all");
        QTest::addColumn<ArrivalKind>("kind");
        QTest::addColumn<QString>("firstFile");
        QTest::newRow("flac") << "x/song.FLAC" << true << ArrivalKind::SoundFile << "";
        QTest::newRow("opus") << "x/tune.opus" << true << ArrivalKind::SoundFile << "";
        QTest::newRow("flac, five only") << "x/song.FLAC" << false << ArrivalKind::TypeNotTaken << "";
        QTest::newRow("wv, five only") << "x/take.wv" << false << ArrivalKind::TypeNotTaken << "";
        QTest::newRow("mp3, five only") << "music/a.mp3" << false << ArrivalKind::SoundFile << "";
        QTest::newRow("picture, five only") << "x/cover.jpg" << false << ArrivalKind::NotSound << "";
        // A sheet opens as a playlist whichever types are taken.
        QTest::newRow("cue sheet, five only") << "x/Album.CUE" << false << ArrivalKind::Playlist << "";
        QTest::newRow("folder of flac") << "flaconly" << true << ArrivalKind::Folder << "flaconly/b.flac";
        QTest::newRow("folder of flac, five only") << "flaconly" << false << ArrivalKind::NoSoundFiles << "";
        QTest::newRow("mixed folder") << "mixed" << true << ArrivalKind::Folder << "mixed/Z.flac";
        // With all types, Z.flac precedes a.mp3 by character codes and becomes the first file.
        // With the first five only, flac is passed over and a.mp3 is first.
        QTest::newRow("mixed folder, five only") << "mixed" << false << ArrivalKind::Folder << "mixed/a.mp3";
    }
    void newTypes()
    {
        QFETCH(QString, path);
        QFETCH(bool, all);
        QFETCH(ArrivalKind, kind);
        QFETCH(QString, firstFile);
        const SoundTypes types = all ? SoundTypes::All : SoundTypes::FirstFive;
        const Arrival a = ClassifyArrival(path, m_dir.path(), types);
        QCOMPARE(a.kind, kind);
        QCOMPARE(a.firstFile, firstFile.isEmpty() ? QString() : m_dir.filePath(firstFile));
        QCOMPARE(RefusalText(a, types).isEmpty(),
            kind == ArrivalKind::Folder || kind == ArrivalKind::SoundFile || kind == ArrivalKind::Playlist);
    }

    void absolutePathIgnoresTheWorkingFolder()
    {
        // An absolute path is kept as given, even with / as the working folder, so the working
        // folder is not joined to it.
        const Arrival a = ClassifyArrival(
            m_dir.filePath(QStringLiteral("music/a.mp3")), QStringLiteral("/"), SoundTypes::All);
        QCOMPARE(a.kind, ArrivalKind::SoundFile);
        QCOMPARE(a.path, m_dir.filePath(QStringLiteral("music/a.mp3")));
    }

    void refusalsSayWhy()
    {
        // Only the endings are checked for the missing and empty-folder cases. The picture is
        // classified once with all types, yet its sound-type list follows the set passed to
        // RefusalText, not the set it was classified with.
        QVERIFY(RefusalText(
            ClassifyArrival(QStringLiteral("none"), m_dir.path(), SoundTypes::All), SoundTypes::All)
                    .endsWith(QLatin1String("no such file or folder")));
        QVERIFY(RefusalText(
            ClassifyArrival(QStringLiteral("quiet"), m_dir.path(), SoundTypes::All), SoundTypes::All)
                    .endsWith(QLatin1String("the folder holds no sound file")));
        // The types named are the types taken.
        const Arrival picture = ClassifyArrival(QStringLiteral("x/cover.jpg"), m_dir.path(), SoundTypes::All);
        QCOMPARE(RefusalText(picture, SoundTypes::FirstFive),
            QStringLiteral("Tunvaro cannot open \"%1\": not a sound file (mp3, wav, wma, asx, mid) nor a "
                           "playlist (plt, m3u, m3u8, pls, xspf, cue)")
                .arg(m_dir.filePath(QStringLiteral("x/cover.jpg"))));
        QCOMPARE(RefusalText(picture, SoundTypes::All),
            QStringLiteral(
                "Tunvaro cannot open \"%1\": not a sound file (mp3, wav, wma, asx, mid, flac, ogg, "
                "oga, opus, m4a, wv, aif, aiff) nor a playlist (plt, m3u, m3u8, pls, xspf, cue)")
                .arg(m_dir.filePath(QStringLiteral("x/cover.jpg"))));
        // A type outside the taken set is refused with a pointer to the Tools menu option instead
        // of the "not a sound file" text.
        QCOMPARE(
            RefusalText(ClassifyArrival(QStringLiteral("x/song.FLAC"), m_dir.path(), SoundTypes::FirstFive),
                SoundTypes::FirstFive),
            QStringLiteral(
                "Tunvaro cannot open \"%1\": flac files are taken while All Sound Types in the Tools "
                "menu is checked")
                .arg(m_dir.filePath(QStringLiteral("x/song.FLAC"))));
    }

    // The refusal stays on one line, the control characters shown.
    void unlistableNamesSayWhy()
    {
        const QString dir = m_dir.path();
        QCOMPARE(
            RefusalText(ClassifyArrival(QStringLiteral("x/a\nb.mp3"), dir, SoundTypes::All), SoundTypes::All),
            QStringLiteral("Tunvaro cannot open \"") + dir
                + QStringLiteral("/x/a\\nb.mp3\": the name has a line break or another control character"));
        QCOMPARE(
            RefusalText(ClassifyArrival(QStringLiteral("esc\x1B/\r"), dir, SoundTypes::All), SoundTypes::All),
            QStringLiteral("Tunvaro cannot open \"") + dir
                + QStringLiteral("/esc\\x1B/\\r\": the name has a line break or another control character"));
        QCOMPARE(RefusalText(ClassifyArrival(QStringLiteral("x/") + QChar(0xDC00), dir, SoundTypes::All),
                     SoundTypes::All),
            QStringLiteral("Tunvaro cannot open \"") + dir
                + QStringLiteral("/x/\\uDC00\": the name is not valid UTF-8"));
    }

    // A path too long to be a file is not shown back: it may be of any
    // length. The hand-over counts such paths in one line.
    void tooLongIsCountedNotShown()
    {
        // 300 characters are over the 255-byte name limit. The refusal counts the path in a fixed
        // line instead of quoting it.
        const Arrival a = ClassifyArrival(QString(300, u'n'), m_dir.path(), SoundTypes::All);
        QCOMPARE(a.kind, ArrivalKind::TooLong);
        QCOMPARE(RefusalText(a, SoundTypes::All),
            QStringLiteral("Tunvaro left out 1 path: a name longer than 255 bytes or a path longer than 4096 "
                           "bytes cannot be a file here"));
        // TooLongText switches to "paths" and "were" wording for counts above one.
        QCOMPARE(TooLongText(3),
            QStringLiteral(
                "Tunvaro left out 3 paths: a name longer than 255 bytes or a path longer than 4096 "
                "bytes cannot be a file here"));
    }

    // One call's paths checked together: a folder named again is listed
    // once, and no more than maxFolders distinct folders are listed.
    // Outcomes: T taken, R repeated, B refused for the folder bound, X
    // refused for what the path is.
    void checkArrivals_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<int>("maxFolders");
        QTest::addColumn<QString>("outcomes");
        const auto list = [](const char *joined) { return QString::fromLatin1(joined).split(u','); };
        QTest::newRow("folder named again") << list("music,x/SONG.WAV,music") << 2 << "TTR";
        // quiet is refused with X yet still counts toward the bound. With maxFolders 2, music and
        // quiet fill it, so in the next row empty gets B while the repeated music still gets R.
        QTest::newRow("as many folders as allowed") << list("music,quiet,music") << 2 << "TXR";
        QTest::newRow("one folder past the bound") << list("music,quiet,empty,music") << 2 << "TXBR";
        QTest::newRow("files do not count as folders")
            << list("music,music/a.mp3,x/list.pls,empty") << 1 << "TTTB";
        // With no folder allowed, music is refused for the bound both times: B, not R. So a folder
        // refused this way is not remembered as listed.
        QTest::newRow("no folder allowed") << list("x/SONG.WAV,music,music") << 0 << "TBB";
        QTest::newRow("missing and not sound") << list("gone.mp3,x/cover.jpg") << 0 << "XX";
        // Neither listed nor counted as a folder.
        QTest::newRow("too long") << QStringList { QString(256, u'f'), QStringLiteral("music"),
            QString(256, u'f') + QStringLiteral("/") }
                                  << 1 << "LTL";
    }
    void checkArrivals()
    {
        QFETCH(QStringList, paths);
        QFETCH(int, maxFolders);
        QFETCH(QString, outcomes);
        const QList<CheckedPath> checked
            = CheckArrivals(paths, m_dir.path(), SoundTypes::All, maxFolders, CancelToken());
        QCOMPARE(checked.size(), outcomes.size());
        for (qsizetype i = 0; i < checked.size(); ++i) {
            const CheckedPath &c = checked[i];
            const QChar expected = outcomes[i];
            // The letter is chosen in a fixed order: repeated, then TooLong, then an empty
            // refusal, then the bound's ending; anything else is X. A repeat is therefore never
            // read as a refusal.
            QString got = c.repeated                     ? QStringLiteral("R")
                : c.arrival.kind == ArrivalKind::TooLong ? QStringLiteral("L")
                : c.refusal.isEmpty()                    ? QStringLiteral("T")
                : c.refusal.endsWith(
                      QStringLiteral(": at most %1 folders are opened at a time").arg(maxFolders))
                ? QStringLiteral("B")
                : QStringLiteral("X");
            QCOMPARE(got, QString(expected));
            // Taken paths come back absolute and passed through cleanPath.
            if (expected == u'T')
                QCOMPARE(c.arrival.path, QDir::cleanPath(m_dir.filePath(paths[i])));
            if (expected == u'B')
                QCOMPARE(c.refusal,
                    QStringLiteral("Tunvaro cannot open \"%1/%2\": at most %3 folders are opened at a time")
                        .arg(m_dir.path(), paths[i])
                        .arg(maxFolders));
        }
    }

    // Closing the window cancels the check: it looks at nothing more.
    void cancelledCheckStops()
    {
        CancelToken token;
        // The token is cancelled before the call, so an empty result shows that not one path was
        // examined.
        token.cancel();
        QVERIFY(CheckArrivals({ QStringLiteral("music"), QStringLiteral("music/a.mp3") }, m_dir.path(),
            SoundTypes::All, 32, token)
                    .isEmpty());
    }

    void commandLineArguments()
    {
        const char *argv[] = { "tunvaro", "a.mp3", "b\xff\xfe.mp3", "Caf\xc3\xa9.wav", "" };
        QStringList refused;
        // argc counts argv[0], which is not returned. The four arguments give three paths and one
        // refusal: the bytes FF FE are not UTF-8 and show as %FF%FE, é decodes, and the empty
        // argument stays an empty path, which classify treats as Missing.
        const QStringList paths = ArgumentsAsPaths(5, argv, &refused);
        QCOMPARE(
            paths, (QStringList { QStringLiteral("a.mp3"), QStringLiteral("Caf\u00e9.wav"), QString() }));
        QCOMPARE(refused.size(), 1);
        QVERIFY(refused[0].contains(QLatin1String("b%FF%FE.mp3")));
        QVERIFY(refused[0].endsWith(QLatin1String("not valid UTF-8")));
    }

    // A million arguments are taken; past that, one line counts the rest.
    void commandLineBound_data()
    {
        QTest::addColumn<qsizetype>("given");
        QTest::addColumn<QString>("line");
        QTest::newRow("1000000") << qsizetype(1000000) << QString();
        QTest::newRow("1000001")
            << qsizetype(1000001)
            << "Tunvaro reads at most 1000000 files and folders from its command line: 1 "
               "more was left out";
        QTest::newRow("1000002")
            << qsizetype(1000002)
            << "Tunvaro reads at most 1000000 files and folders from its command line: 2 "
               "more were left out";
    }
    void commandLineBound()
    {
        QFETCH(qsizetype, given);
        QFETCH(QString, line);
        // argv holds given + 1 entries with argv[0] as the program. The last is last.mp3, so the
        // check can see whether the final argument survived: above 1000000 the list ends at an
        // a.mp3 instead.
        std::vector<const char *> argv(given + 1, "a.mp3");
        argv[0] = "tunvaro";
        argv[given] = "last.mp3";
        QStringList refused;
        const QStringList paths = ArgumentsAsPaths(static_cast<int>(argv.size()), argv.data(), &refused);
        QCOMPARE(paths.size(), std::min<qsizetype>(given, 1000000));
        QCOMPARE(paths.constLast(), given <= 1000000 ? QStringLiteral("last.mp3") : QStringLiteral("a.mp3"));
        QCOMPARE(refused, line.isEmpty() ? QStringList() : QStringList { line });
    }

    // Addresses: a file of this computer only, its path taken from the
    // address's own bytes.
    void urls_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<UrlArrival::Kind>("kind");
        QTest::addColumn<QString>("path");
        using K = UrlArrival::Kind;
        QTest::newRow("no host") << "file:///a.mp3" << K::LocalFile << "/a.mp3";
        QTest::newRow("localhost") << "file://localhost/a.mp3" << K::LocalFile << "/a.mp3";
        QTest::newRow("LOCALHOST") << "file://LOCALHOST/a.mp3" << K::LocalFile << "/a.mp3";
        QTest::newRow("LocalHost") << "file://LocalHost/music/a.mp3" << K::LocalFile << "/music/a.mp3";
        QTest::newRow("scheme in capitals") << "FILE:///a.mp3" << K::LocalFile << "/a.mp3";
        // Only an empty host or localhost in any letter case counts as this computer.
        QTest::newRow("another host") << "file://otherhost/a.mp3" << K::OtherHost << "";
        // 127.0.0.1 is an address, not the name "localhost": it is refused
        // as a playlist refuses it.
        QTest::newRow("127.0.0.1") << "file://127.0.0.1/a.mp3" << K::OtherHost << "";
        QTest::newRow("longer name") << "file://localhost.localdomain/a.mp3" << K::OtherHost << "";
        // Percent escapes are decoded as UTF-8, so %C3%A9 gives é and %20 a space. %E9 alone is
        // not valid UTF-8 and gives NoLocalPath.
        QTest::newRow("escapes decoded")
            << "file:///caf%C3%A9%20b.mp3" << K::LocalFile << QStringLiteral("/café b.mp3");
        QTest::newRow("escape that is not UTF-8") << "file:///a%E9.mp3" << K::NoLocalPath << "";
        QTest::newRow("relative") << "file:a.mp3" << K::NoLocalPath << "";
        // file:a.mp3 has no absolute path and gives NoLocalPath, while another scheme, or a bare
        // path with no scheme at all, gives NotAFile.
        QTest::newRow("smb") << "smb://server/share/a.mp3" << K::NotAFile << "";
        QTest::newRow("web") << "https://example.org/a.mp3" << K::NotAFile << "";
        QTest::newRow("bare path") << "/home/a.mp3" << K::NotAFile << "";
    }
    void urls()
    {
        QFETCH(QString, url);
        QFETCH(UrlArrival::Kind, kind);
        QFETCH(QString, path);
        const UrlArrival a = ArrivalOfUrl(QUrl(url));
        QCOMPARE(a.kind, kind);
        // path is expected to be empty for every kind except LocalFile.
        QCOMPARE(a.path, path);
    }

    // The refusals of a list of addresses, in order, then the bound.
    void localPathsOfUrls_data()
    {
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QStringList>("refused");
        const QStringList three { QStringLiteral("file:///a.mp3"), QStringLiteral("file://pc/b.mp3"),
            QStringLiteral("smb://pc/c.mp3") };
        const QString otherHost
            = QStringLiteral("Tunvaro cannot open \"file://pc/b.mp3\": the file is on another computer");
        QTest::newRow("as many as allowed")
            << three << QStringList { QStringLiteral("/a.mp3") } << QStringList { otherHost };
        // With a bound of 3, addresses past it are not looked at; one final line counts them,
        // after the refusals of those that were read. Here d.mp3 is the fourth, counted but not
        // opened.
        QTest::newRow("one past the bound")
            << three + QStringList { QStringLiteral("file:///d.mp3") }
            << QStringList { QStringLiteral("/a.mp3") }
            << QStringList { otherHost,
                   QStringLiteral("Tunvaro reads at most 3 addresses at a time: 1 more was left out") };
        // Five equal addresses give three equal paths, so duplicates are neither merged nor
        // skipped before the bound.
        QTest::newRow("two past the bound")
            << QStringList(5, QStringLiteral("file:///e.mp3")) << QStringList(3, QStringLiteral("/e.mp3"))
            << QStringList { QStringLiteral(
                   "Tunvaro reads at most 3 addresses at a time: 2 more were left out") };
        // The refusal quotes the address as given, with its escape left undecoded.
        QTest::newRow("not UTF-8") << QStringList { QStringLiteral("file:///a%E9.mp3") } << QStringList()
                                   << QStringList { QStringLiteral(
                                          "Tunvaro cannot open \"file:///a%E9.mp3\": the address holds no "
                                          "absolute path in UTF-8") };
    }
    void localPathsOfUrls()
    {
        QFETCH(QStringList, urls);
        QFETCH(QStringList, paths);
        QFETCH(QStringList, refused);
        QList<QUrl> list;
        for (const QString &u : std::as_const(urls))
            list.append(QUrl(u));
        QStringList got;
        // 3 is the number of addresses read per call, and got collects the refusals in order.
        QCOMPARE(LocalPathsOfUrls(list, 3, &got), paths);
        QCOMPARE(got, refused);
    }
};

QTEST_MAIN(TestArrivals)
#include "tst_arrivals.moc"
