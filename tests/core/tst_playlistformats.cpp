// Playlists of other programs: M3U, PLS and XSPF as they are found on disk,
// and what we write in those formats.
#include "core/playlistformat.h"
#include "core/playlistformats.h"

#include <QTest>

using namespace tunvaro;

// Registers PlaylistType with Qt's meta-type system so that it can be a QTest column type and be
// read back with QFETCH and QTEST.
Q_DECLARE_METATYPE(tunvaro::PlaylistType)

namespace {

// Decodes each literal as UTF-8, so expected paths such as "Café €" can be written inline. The
// source file must therefore be saved as UTF-8.
QStringList list(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *item : items)
        out.append(QString::fromUtf8(item));
    return out;
}

// Every playlist below stands in this folder.
const QString Folder = QStringLiteral("/music/lists");

} // namespace

class TestPlaylistFormats : public QObject {
    Q_OBJECT

private slots:
    // playlistTypeOf looks only at the suffix after the last dot of the file name and ignores its
    // case. Anything it does not know falls back to Plt: no suffix, a known suffix followed by
    // ".bak", a dotted folder name, or "m3u9".
    void typeOfName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<PlaylistType>("type");
        QTest::newRow("m3u") << QStringLiteral("/m/a.m3u") << PlaylistType::M3u;
        QTest::newRow("M3U8 in capitals") << QStringLiteral("/m/A.M3U8") << PlaylistType::M3u8;
        QTest::newRow("Pls mixed case") << QStringLiteral("x.Pls") << PlaylistType::Pls;
        QTest::newRow("xspf") << QStringLiteral("/m/list.XSPF") << PlaylistType::Xspf;
        QTest::newRow("plt") << QStringLiteral("/m/a.plt") << PlaylistType::Plt;
        QTest::newRow("no extension") << QStringLiteral("/m/m3u") << PlaylistType::Plt;
        QTest::newRow("extension before another") << QStringLiteral("/m/a.m3u.bak") << PlaylistType::Plt;
        QTest::newRow("folder with an extension") << QStringLiteral("/m/a.pls/list") << PlaylistType::Plt;
        QTest::newRow("m3u9") << QStringLiteral("a.m3u9") << PlaylistType::Plt;
    }
    // The row passes when playlistTypeOf(path) equals the row's type column.
    void typeOfName()
    {
        QFETCH(QString, path);
        QTEST(playlistTypeOf(path), "type");
    }

    // Playlists as other programs write them, read in /music/lists.
    void read_data()
    {
        // The columns are the type to read as, the raw file bytes, the absolute paths expected in
        // order, and how many entries are counted as left out. In the first M3U row, #EXTINF
        // lines, "#" comments and blank or all-space lines give nothing and count nothing.
        // Relative names resolve against Folder with "." and ".." collapsed, so "../c.mp3" becomes
        // /music/c.mp3.
        QTest::addColumn<PlaylistType>("type");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<int>("leftOut");

        // M3U
        QTest::newRow("m3u extended, absolute and relative")
            << PlaylistType::M3u
            << QByteArray("#EXTM3U\n#EXTINF:123,Ann - Song\n/music/a.mp3\n#EXTINF:-1,\nsub/b.mp3\n"
                          "#EXTINF:5\n../c.mp3\n# a comment\n\n   \n./d e.mp3\n")
            << list({ "/music/a.mp3", "/music/lists/sub/b.mp3", "/music/c.mp3", "/music/lists/d e.mp3" })
            << 0;
        // A leading UTF-8 byte order mark is skipped before #EXTM3U, and the CR of each CR LF is
        // dropped, so "a.mp3" resolves to /music/lists/a.mp3 with no stray CR.
        QTest::newRow("m3u CR LF and a byte order mark")
            << PlaylistType::M3u << QByteArray("\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:1,T\r\na.mp3\r\n/b.mp3\r\n")
            << list({ "/music/lists/a.mp3", "/b.mp3" }) << 0;
        // A byte order mark right before a path needs no #EXTM3U header, and the last line needs
        // no line break.
        QTest::newRow("m3u byte order mark before a path")
            << PlaylistType::M3u8 << QByteArray("\xEF\xBB\xBF/a.mp3") << list({ "/a.mp3" }) << 0;
        // A lone CR also ends a line. The empty line between the two CRs is skipped like any blank
        // line.
        QTest::newRow("m3u lone CR line ends") << PlaylistType::M3u << QByteArray("#EXTM3U\ra.mp3\r\rb.mp3\r")
                                               << list({ "/music/lists/a.mp3", "/music/lists/b.mp3" }) << 0;
        // In M3U, each line is decoded on its own. A line that is valid UTF-8 is read as UTF-8,
        // and any other line is read as Windows-1252, which turns bytes E9 and 80 into é and €.
        QTest::newRow("m3u Windows-1252 line beside a UTF-8 one")
            << PlaylistType::M3u << QByteArray("Caf\xE9 \x80.mp3\nCaf\xC3\xA9.mp3\n")
            << list({ "/music/lists/Café €.mp3", "/music/lists/Café.mp3" }) << 0;
        // M3U8 gets no Windows-1252 fallback, so the line that is not UTF-8 is dropped and
        // counted: leftOut is 1.
        QTest::newRow("m3u8 line that is not UTF-8 left out")
            << PlaylistType::M3u8 << QByteArray("Caf\xE9.mp3\nCaf\xC3\xA9.mp3\n")
            << list({ "/music/lists/Café.mp3" }) << 1;
        // File URLs are decoded once, with percent escapes read as UTF-8. The scheme is matched
        // without regard to case, and the host "localhost" counts as local. %23 gives '#' and %25
        // gives '%', and that '%' is not decoded again.
        QTest::newRow("m3u file URLs")
            << PlaylistType::M3u8
            << QByteArray("file:///music/Caf%C3%A9%20Bar.mp3\nfile://localhost/x%23y.mp3\n"
                          "FILE:///z/%E2%82%AC.mp3\nfile:///music/%25.mp3\n")
            << list({ "/music/Café Bar.mp3", "/x#y.mp3", "/z/€.mp3", "/music/%.mp3" }) << 0;
        // A line without a scheme is taken literally, so "%20" stays in the path.
        QTest::newRow("m3u path with an escape is a path")
            << PlaylistType::M3u << QByteArray("/music/a%20b.mp3\n") << list({ "/music/a%20b.mp3" }) << 0;
        // Every scheme other than file, and every file URL with a host other than localhost,
        // counts as left out: six of these seven lines.
        QTest::newRow("m3u streams and other schemes left out")
            << PlaylistType::M3u8
            << QByteArray("http://radio.example/live\nhttps://x.example/a.mp3\nmms://m.example/s\n"
                          "rtsp://r.example/s\nspotify:track:1\nfile://server/share/a.mp3\n/kept.mp3\n")
            << list({ "/kept.mp3" }) << 6;
        // Drive-letter paths, with either slash, are not taken as relative names under Folder.
        // Both count as left out.
        QTest::newRow("m3u Windows drive paths left out")
            << PlaylistType::M3u << QByteArray("C:\\Music\\a.mp3\nd:/b.mp3\n") << QStringList() << 2;
        // A leading colon does not begin a scheme. Both names are relative, so ":/y.mp3" lands
        // under Folder and is not taken as absolute.
        QTest::newRow("m3u names opening with a colon")
            << PlaylistType::M3u8 << QByteArray(":x.mp3\n:/y.mp3\n")
            << list({ "/music/lists/:x.mp3", "/music/lists/:/y.mp3" }) << 0;
        // PLS values follow the same colon rule as M3U lines.
        QTest::newRow("pls name opening with a colon")
            << PlaylistType::Pls << QByteArray("File1=:x.mp3\n") << list({ "/music/lists/:x.mp3" }) << 0;
        // Letters, a colon and then a blank are read as a file name, not as a URL scheme.
        QTest::newRow("m3u colon and blank is a name")
            << PlaylistType::M3u << QByteArray("Artist: Title.mp3\n")
            << list({ "/music/lists/Artist: Title.mp3" }) << 0;
        // Each of these six lines is dropped and counted. They hold a C0 control, DEL, the C1
        // control U+0085, a tab (in spite of its "kept" name), or a file URL whose decoded text
        // has LF or NUL.
        QTest::newRow("m3u control characters left out")
            << PlaylistType::M3u8
            << QByteArray("a\x01"
                          "b.mp3\na\x7F"
                          "b.mp3\na\xC2\x85"
                          "b.mp3\n/kept.mp3\ttab\n"
                          "file:///a%0Ab.mp3\nfile:///a%00b.mp3\n")
            << QStringList() << 6;
        // An escape that decodes to bytes that are not UTF-8 rejects the whole entry. It is not
        // read as Windows-1252 the way a raw M3U line is.
        QTest::newRow("m3u URL escape that is not UTF-8 left out")
            << PlaylistType::M3u << QByteArray("file:///music/caf%E9.mp3\n") << QStringList() << 1;
        // Trailing blanks stay part of the path. A line with blanks before "#EXTINF" is still no
        // entry and counts nothing.
        QTest::newRow("m3u blanks around a name kept")
            << PlaylistType::M3u << QByteArray("/a.mp3 \n  #EXTINF:1,x\n") << list({ "/a.mp3 " }) << 0;
        // This line is exactly MaxPlaylistLineBytes long: one slash plus MaxPlaylistLineBytes - 1
        // 'x' bytes.
        const QByteArray longest = "/" + QByteArray(MaxPlaylistLineBytes - 1, 'x');
        // The line of exactly the limit is kept, and the path one byte longer counts as left out.
        // The over-long "#" line is dropped without being counted, so leftOut is 1.
        QTest::newRow("m3u longest line kept, longer left out")
            << PlaylistType::M3u << QByteArray(longest + "\n" + longest + "y\n#" + longest + "\n")
            << QStringList { QString::fromLatin1(longest) } << 1;

        // PLS
        QTest::newRow("pls numbered with gaps")
            << PlaylistType::Pls
            << QByteArray("[playlist]\nFile10=/j.mp3\nTitle10=J\nFile3=c.mp3\nLength3=40\nfile1=/a.mp3\n"
                          "File02=/b.mp3\nNumberOfEntries=4\nVersion=2\n")
            << list({ "/a.mp3", "/b.mp3", "/music/lists/c.mp3", "/j.mp3" }) << 0;
        // In the row above, "file1" matches without regard to case, File02 ranks as 2, entries
        // sort by number and not by file order, and other keys are ignored. Here the numbers order
        // by value even beyond 64 bits: 7, then the 21-digit number, then the 23-digit one.
        QTest::newRow("pls numbers past any integer")
            << PlaylistType::Pls
            << QByteArray(
                   "File99999999999999999999999=/z.mp3\nFile100000000000000000000=/y.mp3\nFile7=/x.mp3\n")
            << list({ "/x.mp3", "/y.mp3", "/z.mp3" }) << 0;
        // The byte order mark and CR LF are handled as in M3U. A value is everything after the
        // first '=', so "/m/a=b.mp3" keeps its second '='. The http stream is the one entry left
        // out.
        QTest::newRow("pls CR LF, byte order mark, streams")
            << PlaylistType::Pls
            << QByteArray("\xEF\xBB\xBF[playlist]\r\nFile1=http://radio.example:8000/\r\nFile2=file:///m/"
                          "%C3%BC.mp3\r\nFile3=/m/a=b.mp3\r\nNumberOfEntries=3\r\n")
            << list({ "/m/ü.mp3", "/m/a=b.mp3" }) << 1;
        // Only "File" followed directly by digits names an entry. These four keys are ignored, not
        // counted.
        QTest::newRow("pls other keys ignored")
            << PlaylistType::Pls
            << QByteArray("FileX=/no.mp3\nFile=/no.mp3\nProfile1=/no.mp3\nFile 1=/no.mp3\n") << QStringList()
            << 0;
        // A PLS value that is not UTF-8 is dropped and counted, with no Windows-1252 fallback.
        QTest::newRow("pls value not UTF-8 left out")
            << PlaylistType::Pls << QByteArray("File1=/caf\xE9.mp3\nFile2=/ok.mp3\n") << list({ "/ok.mp3" })
            << 1;

        // XSPF
        QTest::newRow("xspf as written by players")
            << PlaylistType::Xspf
            << QByteArray(
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\">\n <title>Mix</title>\n"
                   " <trackList>\n"
                   "  <track><location>file:///music/A%20%C3%A9.mp3</location><title>A</title></track>\n"
                   "  <track>\n   <title>B</title>\n   <location>\n    sub/b%20c.mp3\n   </location>\n"
                   "  </track>\n"
                   "  <track><location>/music/plain path.mp3</location></track>\n"
                   " </trackList>\n</playlist>\n")
            << list({ "/music/A é.mp3", "/music/lists/sub/b c.mp3", "/music/plain path.mp3" }) << 0;
        // The first XSPF row shows that location text is trimmed of its surrounding whitespace and
        // relative locations are percent-decoded and resolved against Folder. This row shows that
        // elements match by local name, so a namespace prefix reads the same.
        QTest::newRow("xspf with a namespace prefix")
            << PlaylistType::Xspf
            << QByteArray("<x:playlist version=\"1\" xmlns:x=\"http://xspf.org/ns/0/\"><x:trackList>"
                          "<x:track><x:location>file:///a.mp3</x:location></x:track>"
                          "</x:trackList></x:playlist>")
            << list({ "/a.mp3" }) << 0;
        // Each track gives at most one path, its first local location, so second.mp3 is never
        // taken. Across the stream-only track and the track with no location, leftOut comes to 2.
        QTest::newRow("xspf streams, alternatives and empty tracks")
            << PlaylistType::Xspf
            << QByteArray("<playlist xmlns=\"http://xspf.org/ns/0/\"><trackList>"
                          "<track><location>http://radio.example/a</location>"
                          "<location>file:///local.mp3</location><location>file:///second.mp3</location>"
                          "</track>"
                          "<track><location>https://x.example/b.mp3</location></track>"
                          "<track><title>no location</title></track>"
                          "</trackList></playlist>")
            << list({ "/local.mp3" }) << 2;
        // Only a location directly inside a track of the top trackList is taken. A location at
        // playlist level, one inside a track's extension, and a trackList nested in an extension
        // are ignored and not counted.
        QTest::newRow("xspf locations outside tracks not taken")
            << PlaylistType::Xspf
            << QByteArray("<playlist><location>file:///top.mp3</location><trackList>"
                          "<track><extension><location>file:///ext.mp3</location></extension>"
                          "<location>file:///t.mp3</location></track></trackList>"
                          "<extension><trackList><track><location>file:///deep.mp3</location></track>"
                          "</trackList></extension></playlist>")
            << list({ "/t.mp3" }) << 0;
        QTest::newRow("xspf CR LF and a byte order mark")
            << PlaylistType::Xspf
            << QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<playlist><trackList>\r\n<track>"
                          "<location>file:///a.mp3</location></track>\r\n</trackList></playlist>\r\n")
            << list({ "/a.mp3" }) << 0;
        // An escaped CR and a character reference to LF both decode to line breaks, so both tracks
        // are left out.
        QTest::newRow("xspf escaped line break left out")
            << PlaylistType::Xspf
            << QByteArray("<playlist><trackList><track><location>file:///a%0D.mp3</location></track>"
                          "<track><location>file:///a&#10;b.mp3</location></track>"
                          "</trackList></playlist>")
            << QStringList() << 2;
    }
    // Every readable file must give the expected paths and left-out count with an empty error.
    void read()
    {
        QFETCH(PlaylistType, type);
        QFETCH(QByteArray, bytes);
        const PlaylistFiles files = readPlaylistFiles(type, bytes, Folder);
        QTEST(files.paths, "paths");
        QTEST(int(files.leftOut), "leftOut");
        QCOMPARE(files.error, QString());
    }

    // What could be read before the XML went wrong is kept; the error says
    // where.
    void brokenXspf_data()
    {
        // The where column is the expected start of the error, "line N: ". Some message must
        // follow it.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QString>("where");
        QTest::newRow("cut short") << QByteArray(
            "<playlist><trackList><track><location>/a.mp3</location></track>\n"
            "<track><location>/b") << list({ "/a.mp3" })
                                   << QStringLiteral("line 2: ");
        QTest::newRow("mismatched tag")
            << QByteArray("<playlist><trackList>\n<track><location>/a.mp3</location></track>\n</tracklist>")
            << list({ "/a.mp3" }) << QStringLiteral("line 3: ");
        QTest::newRow("empty file") << QByteArray() << QStringList() << QStringLiteral("line 1: ");
        QTest::newRow("not UTF-8") << QByteArray(
            "<playlist><trackList><track><location>/caf\xE9.mp3</location>"
            "</track></trackList></playlist>")
                                   << QStringList() << QStringLiteral("line 1: ");
    }
    void brokenXspf()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, where);
        const PlaylistFiles files = readPlaylistFiles(PlaylistType::Xspf, bytes, Folder);
        QTEST(files.paths, "paths");
        // On failure, prints the actual error so the mismatch can be seen.
        QVERIFY2(files.error.startsWith(where), qPrintable(files.error));
        // Longer than the prefix means a message follows "line N: ".
        QVERIFY(files.error.size() > where.size());
    }

    // Plt is a type playlistTypeOf knows, but these functions neither read nor write it. Reading
    // gives no paths and an error, and writing gives no bytes.
    void pltIsNotReadHere()
    {
        const PlaylistFiles files
            = readPlaylistFiles(PlaylistType::Plt, QByteArray("# 01-/m/\r\n$ 01-a\r\n"), Folder);
        QVERIFY(files.paths.isEmpty());
        QVERIFY(!files.error.isEmpty());
        QVERIFY(playlistBytes(PlaylistType::Plt, { { QStringLiteral("/a.mp3"), {}, {}, -1 } }).isEmpty());
    }

    // What we write, byte for byte.
    void write_data()
    {
        QTest::addColumn<PlaylistType>("type");
        QTest::addColumn<QByteArray>("bytes");
        // The title is the creator, " - " and the title. The path "/m/./x/../x//c.mp3" is cleaned
        // to /m/x/c.mp3. CR and LF each become a blank, so "Two  lines" has two. A length of 0 is
        // written as -1. A missing title becomes the base name "song". The relative path and the
        // path with a newline are not written.
        QTest::newRow("m3u8") << PlaylistType::M3u8
                              << QByteArray(
                                     "#EXTM3U\n#EXTINF:61,Ann - Caf\xC3\xA9\n/m/a b.mp3\n"
                                     "#EXTINF:-1,Two  lines\n/m/x/c.mp3\n#EXTINF:-1,song\n/m/song.mp3\n");
        // M3U bytes are the same as M3U8 bytes, UTF-8 included.
        QTest::newRow("m3u is the same") << PlaylistType::M3u
                                         << QByteArray("#EXTM3U\n#EXTINF:61,Ann - Caf\xC3\xA9\n/m/a b.mp3\n"
                                                       "#EXTINF:-1,Two  lines\n/m/x/c.mp3\n#EXTINF:-1,song\n"
                                                       "/m/song.mp3\n");
        // The written tracks are numbered 1 to 3 with no gaps for the two skipped ones.
        // NumberOfEntries counts only written tracks.
        QTest::newRow("pls") << PlaylistType::Pls
                             << QByteArray(
                                    "[playlist]\nFile1=/m/a b.mp3\nTitle1=Ann - Caf\xC3\xA9\nLength1=61\n"
                                    "File2=/m/x/c.mp3\nTitle2=Two  lines\nLength2=-1\n"
                                    "File3=/m/song.mp3\nTitle3=song\nLength3=-1\n"
                                    "NumberOfEntries=3\nVersion=2\n");
        // The location is a file URL with the space escaped as %20. Title and creator are separate
        // elements. The duration is in milliseconds (61 gives 61000). Creator and duration are
        // left out when there is no creator or no length.
        QTest::newRow("xspf") << PlaylistType::Xspf
                              << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                            "<playlist xmlns=\"http://xspf.org/ns/0/\" version=\"1\">\n"
                                            "  <trackList>\n"
                                            "    <track>\n"
                                            "      <location>file:///m/a%20b.mp3</location>\n"
                                            "      <title>Caf\xC3\xA9</title>\n"
                                            "      <creator>Ann</creator>\n"
                                            "      <duration>61000</duration>\n"
                                            "    </track>\n"
                                            "    <track>\n"
                                            "      <location>file:///m/x/c.mp3</location>\n"
                                            "      <title>Two  lines</title>\n"
                                            "    </track>\n"
                                            "    <track>\n"
                                            "      <location>file:///m/song.mp3</location>\n"
                                            "      <title>song</title>\n"
                                            "    </track>\n"
                                            "  </trackList>\n"
                                            "</playlist>\n");
    }
    void write()
    {
        QFETCH(PlaylistType, type);
        // A path to clean, a title with a line break and no length, a track
        // without a title, and two that cannot be written.
        const QList<PlaylistTrack> tracks {
            { QStringLiteral("/m/a b.mp3"), QStringLiteral("Café"), QStringLiteral("Ann"), 61 },
            { QStringLiteral("/m/./x/../x//c.mp3"), QStringLiteral("Two\r\nlines"), QString(), 0 },
            { QStringLiteral("/m/song.mp3"), QString(), QString(), -1 },
            { QStringLiteral("relative.mp3"), QStringLiteral("R"), QString(), 3 },
            { QStringLiteral("/m/a\nb.mp3"), QStringLiteral("N"), QString(), 3 },
        };
        const QByteArray written = playlistBytes(type, tracks);
        QTEST(written, "bytes");
    }

    // Names with every character these formats make special are read back
    // as written; names that would read back differently are not written.
    void roundTrip_data()
    {
        QTest::addColumn<PlaylistType>("type");
        QTest::newRow("m3u") << PlaylistType::M3u;
        QTest::newRow("m3u8") << PlaylistType::M3u8;
        QTest::newRow("pls") << PlaylistType::Pls;
        QTest::newRow("xspf") << PlaylistType::Xspf;
    }
    void roundTrip()
    {
        QFETCH(PlaylistType, type);
        // The names hold '#', '%', a bad escape "%zz", '&', '<', both quotes, "]]>", "file:", a
        // drive-like "C:\\", blanks at both ends, an entity-like "&amp;" and multi-byte UTF-8.
        // Each must read back unchanged.
        const QStringList names = list({ "/m/Caf\xC3\xA9 #1 100% & <b> 'x' \"q\".mp3",
            "/m/dir with space/\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80.mp3", "/m/a?b=c;d[1]{2}.mp3",
            "/m/ edges .mp3 ", "/m/%41%zz.mp3", "/m/file:x.mp3", "/m/#hash.mp3", "/m/C:\\x.mp3",
            "/m/\xC2\xA0nbsp&amp;.mp3", "/m/]]>.mp3", "/m/\xEF\xBF\xBD.mp3",
            "/m/\xEF\xBF\xBE\xEF\xBF\xBF.mp3" });
        QList<PlaylistTrack> tracks;
        for (const QString &name : names)
            tracks.append({ name, QStringLiteral("<t>&\x01"), QString::fromUtf8("a\x7F\xEF\xBF\xBF"), 7 });
        // The last three tracks are not written: one path has ESC, one a lone low surrogate with
        // no UTF-8 form, and one the C1 control U+009C. Because they are never written, reading
        // finds exactly the names with leftOut 0.
        tracks.append({ QStringLiteral("/m/bad\x1B.mp3"), {}, {}, -1 });
        tracks.append({ QStringLiteral("/m/") + QChar(0xDC00) + QStringLiteral(".mp3"), {}, {}, -1 });
        tracks.append({ QStringLiteral("/m/") + QChar(0x9C) + QStringLiteral(".mp3"), {}, {}, -1 });

        const QByteArray bytes = playlistBytes(type, tracks);
        // Reading against another folder shows that every written path is absolute, since none is
        // resolved under /elsewhere.
        const PlaylistFiles back = readPlaylistFiles(type, bytes, QStringLiteral("/elsewhere"));
        QCOMPARE(back.paths, names);
        QCOMPARE(back.leftOut, 0);
        QCOMPARE(back.error, QString());
    }
};

QTEST_GUILESS_MAIN(TestPlaylistFormats)
#include "tst_playlistformats.moc"
