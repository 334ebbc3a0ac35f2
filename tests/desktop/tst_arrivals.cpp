// What a path handed over from outside is taken for.
#include "desktop/arrivals.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace tunvaro;

Q_DECLARE_METATYPE(tunvaro::ArrivalKind)

class TestArrivals : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    void touch(const QString &relative)
    {
        const QString path = m_dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

private slots:
    void initTestCase()
    {
        // "B.mp3" comes before "a.mp3" by character codes; the hidden file
        // and the text file are not sound files the scan would take.
        for (const char *name :
            { "music/a.mp3", "music/B.mp3", "music/.hidden.mp3", "music/notes.txt", "music/sub/0.mp3",
                "quiet/readme.txt", "hiddenonly/.x.wav", "x/SONG.WAV", "x/list.PLT", "x/songmp3",
                "x/cover.jpg", "x/a.mp", "x/list.m3u", "x/list.M3U8", "x/list.pls", "x/list.xspf" })
            touch(QLatin1String(name));
        // Names no playlist line can hold; "0\n.mp3" comes first by codes.
        for (const char *name : { "x/a\nb.mp3", "esc\x1B/c.mp3", "nl/0\n.mp3", "nl/1.mp3" })
            touch(QString::fromUtf8(name));
        QDir().mkpath(m_dir.filePath(QStringLiteral("empty")));
    }

    void classify_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<ArrivalKind>("kind");
        QTest::addColumn<QString>("firstFile");
        QTest::newRow("folder from its first file by codes")
            << "music" << ArrivalKind::Folder << "music/B.mp3";
        QTest::newRow("folder given with a slash") << "music/" << ArrivalKind::Folder << "music/B.mp3";
        QTest::newRow("folder without sound files") << "quiet" << ArrivalKind::NoSoundFiles << "";
        QTest::newRow("folder with a hidden sound file only")
            << "hiddenonly" << ArrivalKind::NoSoundFiles << "";
        QTest::newRow("empty folder") << "empty" << ArrivalKind::NoSoundFiles << "";
        QTest::newRow("sound file") << "music/a.mp3" << ArrivalKind::SoundFile << "";
        QTest::newRow("type in capitals") << "x/SONG.WAV" << ArrivalKind::SoundFile << "";
        QTest::newRow("type without a dot") << "x/songmp3" << ArrivalKind::SoundFile << "";
        QTest::newRow("playlist in capitals") << "x/list.PLT" << ArrivalKind::Playlist << "";
        QTest::newRow("M3U playlist") << "x/list.m3u" << ArrivalKind::Playlist << "";
        QTest::newRow("M3U8 playlist") << "x/list.M3U8" << ArrivalKind::Playlist << "";
        QTest::newRow("PLS playlist") << "x/list.pls" << ArrivalKind::Playlist << "";
        QTest::newRow("XSPF playlist") << "x/list.xspf" << ArrivalKind::Playlist << "";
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
        QTest::newRow("C1 control, file missing")
            << QStringLiteral("x/") + QChar(0x85) + QStringLiteral(".mp3") << ArrivalKind::UnlistableName
            << "";
        QTest::newRow("lone surrogate")
            << QStringLiteral("x/") + QChar(0xD800) << ArrivalKind::UnlistableName << "";
        QTest::newRow("folder's first holdable file") << "nl" << ArrivalKind::Folder << "nl/1.mp3";
    }
    void classify()
    {
        QFETCH(QString, path);
        QFETCH(ArrivalKind, kind);
        QFETCH(QString, firstFile);
        const Arrival a = ClassifyArrival(path, m_dir.path());
        QCOMPARE(a.kind, kind);
        QCOMPARE(a.firstFile, firstFile.isEmpty() ? QString() : m_dir.filePath(firstFile));
        QCOMPARE(RefusalText(a).isEmpty(),
            kind == ArrivalKind::Folder || kind == ArrivalKind::SoundFile || kind == ArrivalKind::Playlist);
    }

    void absolutePathIgnoresTheWorkingFolder()
    {
        const Arrival a = ClassifyArrival(m_dir.filePath(QStringLiteral("music/a.mp3")), QStringLiteral("/"));
        QCOMPARE(a.kind, ArrivalKind::SoundFile);
        QCOMPARE(a.path, m_dir.filePath(QStringLiteral("music/a.mp3")));
    }

    void refusalsSayWhy()
    {
        QVERIFY(RefusalText(ClassifyArrival(QStringLiteral("none"), m_dir.path()))
                    .endsWith(QLatin1String("no such file or folder")));
        QVERIFY(RefusalText(ClassifyArrival(QStringLiteral("quiet"), m_dir.path()))
                    .endsWith(QLatin1String("the folder holds no sound file")));
        QVERIFY(RefusalText(ClassifyArrival(QStringLiteral("x/cover.jpg"), m_dir.path()))
                    .contains(QLatin1String("not a sound file")));
    }

    // The refusal stays on one line, the control characters shown.
    void unlistableNamesSayWhy()
    {
        const QString dir = m_dir.path();
        QCOMPARE(RefusalText(ClassifyArrival(QStringLiteral("x/a\nb.mp3"), dir)),
            QStringLiteral("Tunvaro cannot open \"") + dir
                + QStringLiteral("/x/a\\nb.mp3\": the name has a line break or another control character"));
        QCOMPARE(RefusalText(ClassifyArrival(QStringLiteral("esc\x1B/\r"), dir)),
            QStringLiteral("Tunvaro cannot open \"") + dir
                + QStringLiteral("/esc\\x1B/\\r\": the name has a line break or another control character"));
        QCOMPARE(RefusalText(ClassifyArrival(QStringLiteral("x/") + QChar(0xDC00), dir)),
            QStringLiteral("Tunvaro cannot open \"") + dir
                + QStringLiteral("/x/\\uDC00\": the name is not valid UTF-8"));
    }

    // Bytes that are not UTF-8 are turned away with a readable name; the
    // program's own name is never a path.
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
        QTest::newRow("as many folders as allowed") << list("music,quiet,music") << 2 << "TXR";
        QTest::newRow("one folder past the bound") << list("music,quiet,empty,music") << 2 << "TXBR";
        QTest::newRow("files do not count as folders")
            << list("music,music/a.mp3,x/list.pls,empty") << 1 << "TTTB";
        QTest::newRow("no folder allowed") << list("x/SONG.WAV,music,music") << 0 << "TBB";
        QTest::newRow("missing and not sound") << list("gone.mp3,x/cover.jpg") << 0 << "XX";
    }
    void checkArrivals()
    {
        QFETCH(QStringList, paths);
        QFETCH(int, maxFolders);
        QFETCH(QString, outcomes);
        const QList<CheckedPath> checked = CheckArrivals(paths, m_dir.path(), maxFolders, CancelToken());
        QCOMPARE(checked.size(), outcomes.size());
        for (qsizetype i = 0; i < checked.size(); ++i) {
            const CheckedPath &c = checked[i];
            const QChar expected = outcomes[i];
            QString got = c.repeated  ? QStringLiteral("R")
                : c.refusal.isEmpty() ? QStringLiteral("T")
                : c.refusal.endsWith(
                      QStringLiteral(": at most %1 folders are opened at a time").arg(maxFolders))
                ? QStringLiteral("B")
                : QStringLiteral("X");
            QCOMPARE(got, QString(expected));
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
        token.cancel();
        QVERIFY(
            CheckArrivals({ QStringLiteral("music"), QStringLiteral("music/a.mp3") }, m_dir.path(), 32, token)
                .isEmpty());
    }

    void commandLineArguments()
    {
        const char *argv[] = { "tunvaro", "a.mp3", "b\xff\xfe.mp3", "Caf\xc3\xa9.wav", "" };
        QStringList refused;
        const QStringList paths = ArgumentsAsPaths(5, argv, &refused);
        QCOMPARE(
            paths, (QStringList { QStringLiteral("a.mp3"), QStringLiteral("Caf\u00e9.wav"), QString() }));
        QCOMPARE(refused.size(), 1);
        QVERIFY(refused[0].contains(QLatin1String("b%FF%FE.mp3")));
        QVERIFY(refused[0].endsWith(QLatin1String("not valid UTF-8")));
    }
};

QTEST_MAIN(TestArrivals)
#include "tst_arrivals.moc"
