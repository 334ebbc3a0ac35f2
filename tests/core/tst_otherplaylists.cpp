// Playlists of other programs: M3U, PLS and XSPF as they are found on disk,
// and what we write in those formats.
#include "../support/stringlists.h"
#include "core/otherplaylists.h"
#include "core/pathbounds.h"
#include "core/pltfile.h"

#include <QElapsedTimer>
#include <QTest>

using namespace tunvaro;
using namespace tunvaro::test;

// Lets PlaylistType be a column of the data tables below.
Q_DECLARE_METATYPE(tunvaro::PlaylistType)

namespace {

// Every playlist below stands in this folder.
const QString Folder = QStringLiteral("/music/lists");

} // namespace

// Tests reading M3U, PLS and XSPF, writing them, and writing them back with what another program
// put in them kept. Relative entries are read against Folder unless a row says otherwise.
class TestOtherPlaylists : public QObject {
    Q_OBJECT

private slots:
    void typeOfName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<PlaylistType>("type");
        // The type comes from the last extension only, in any case.
        QTest::newRow("m3u") << QStringLiteral("/m/a.m3u") << PlaylistType::M3u;
        // M3U8 is a type of its own, apart from M3U.
        QTest::newRow("M3U8 in capitals") << QStringLiteral("/m/A.M3U8") << PlaylistType::M3u8;
        QTest::newRow("Pls mixed case") << QStringLiteral("x.Pls") << PlaylistType::Pls;
        QTest::newRow("xspf") << QStringLiteral("/m/list.XSPF") << PlaylistType::Xspf;
        QTest::newRow("plt") << QStringLiteral("/m/a.plt") << PlaylistType::Plt;
        // A name equal to an extension, with no dot before it, is no extension.
        QTest::newRow("no extension") << QStringLiteral("/m/m3u") << PlaylistType::Plt;
        // Only the final suffix counts: .m3u.bak is Plt.
        QTest::newRow("extension before another") << QStringLiteral("/m/a.m3u.bak") << PlaylistType::Plt;
        // An extension on a folder in the path does not count.
        QTest::newRow("folder with an extension") << QStringLiteral("/m/a.pls/list") << PlaylistType::Plt;
        // Anything unknown falls back to Plt.
        QTest::newRow("m3u9") << QStringLiteral("a.m3u9") << PlaylistType::Plt;
        QTest::newRow("cue sheet in capitals") << QStringLiteral("/m/Album.CUE") << PlaylistType::Cue;
    }
    void typeOfName()
    {
        QFETCH(QString, path);
        // QTEST compares with the type column.
        QTEST(playlistTypeOf(path), "type");
    }

    // Playlists as other programs write them, read in /music/lists.
    void read_data()
    {
        QTest::addColumn<PlaylistType>("type");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("paths");
        // leftOut counts entries seen but not taken; comments and blank lines are not counted. In
        // the first row ../c.mp3 read in /music/lists is /music/c.mp3, and ./d e.mp3 keeps its
        // blank.
        QTest::addColumn<int>("leftOut");

        // M3U
        QTest::newRow("m3u extended, absolute and relative")
            << PlaylistType::M3u
            << QByteArray("#EXTM3U\n#EXTINF:123,Ann - Song\n/music/a.mp3\n#EXTINF:-1,\nsub/b.mp3\n"
                          "#EXTINF:5\n../c.mp3\n# a comment\n\n   \n./d e.mp3\n")
            << list({ "/music/a.mp3", "/music/lists/sub/b.mp3", "/music/c.mp3", "/music/lists/d e.mp3" })
            << 0;
        // The byte order mark and the CR of each CR LF are dropped, and #EXTINF lines are no
        // paths.
        QTest::newRow("m3u CR LF and a byte order mark")
            << PlaylistType::M3u << QByteArray("\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:1,T\r\na.mp3\r\n/b.mp3\r\n")
            << list({ "/music/lists/a.mp3", "/b.mp3" }) << 0;
        // In M3U8 a byte order mark right before a path with no line end is dropped too.
        QTest::newRow("m3u byte order mark before a path")
            << PlaylistType::M3u8 << QByteArray("\xEF\xBB\xBF/a.mp3") << list({ "/a.mp3" }) << 0;
        // A lone CR ends a line; the empty line between two is skipped.
        QTest::newRow("m3u lone CR line ends") << PlaylistType::M3u << QByteArray("#EXTM3U\ra.mp3\r\rb.mp3\r")
                                               << list({ "/music/lists/a.mp3", "/music/lists/b.mp3" }) << 0;
        // In M3U each line is judged on its own: one that is not valid UTF-8 is read as
        // Windows-1252, one that is stays UTF-8.
        QTest::newRow("m3u Windows-1252 line beside a UTF-8 one")
            << PlaylistType::M3u << QByteArray("Caf\xE9 \x80.mp3\nCaf\xC3\xA9.mp3\n")
            << list({ "/music/lists/Café €.mp3", "/music/lists/Café.mp3" }) << 0;
        // M3U8 takes only UTF-8: the other line is left out and counted.
        QTest::newRow("m3u8 line that is not UTF-8 left out")
            << PlaylistType::M3u8 << QByteArray("Caf\xE9.mp3\nCaf\xC3\xA9.mp3\n")
            << list({ "/music/lists/Café.mp3" }) << 1;
        // file URLs are percent-decoded as UTF-8; the host localhost is accepted, the scheme in
        // any case, and %25 gives a literal %.
        QTest::newRow("m3u file URLs")
            << PlaylistType::M3u8
            << QByteArray("file:///music/Caf%C3%A9%20Bar.mp3\nfile://localhost/x%23y.mp3\n"
                          "FILE:///z/%E2%82%AC.mp3\nfile:///music/%25.mp3\n")
            << list({ "/music/Café Bar.mp3", "/x#y.mp3", "/z/€.mp3", "/music/%.mp3" }) << 0;
        // A line with no scheme is not decoded: %20 stays as written.
        QTest::newRow("m3u path with an escape is a path")
            << PlaylistType::M3u << QByteArray("/music/a%20b.mp3\n") << list({ "/music/a%20b.mp3" }) << 0;
        // Six lines left out: streams, other schemes, and a file URL naming another host.
        QTest::newRow("m3u streams and other schemes left out")
            << PlaylistType::M3u8
            << QByteArray("http://radio.example/live\nhttps://x.example/a.mp3\nmms://m.example/s\n"
                          "rtsp://r.example/s\nspotify:track:1\nfile://server/share/a.mp3\n/kept.mp3\n")
            << list({ "/kept.mp3" }) << 6;
        // Drive letters with either kind of slash are left out rather than read as relative names.
        QTest::newRow("m3u Windows drive paths left out")
            << PlaylistType::M3u << QByteArray("C:\\Music\\a.mp3\nd:/b.mp3\n") << QStringList() << 2;
        // A leading colon is no scheme, so these are names under the folder.
        QTest::newRow("m3u names opening with a colon")
            << PlaylistType::M3u8 << QByteArray(":x.mp3\n:/y.mp3\n")
            << list({ "/music/lists/:x.mp3", "/music/lists/:/y.mp3" }) << 0;
        QTest::newRow("pls name opening with a colon")
            << PlaylistType::Pls << QByteArray("File1=:x.mp3\n") << list({ "/music/lists/:x.mp3" }) << 0;
        // A colon followed by a blank does not make a scheme.
        QTest::newRow("m3u colon and blank is a name")
            << PlaylistType::M3u << QByteArray("Artist: Title.mp3\n")
            << list({ "/music/lists/Artist: Title.mp3" }) << 0;
        // Six lines, each with a control character, a tab among them, or one that an escape
        // decodes to: all left out.
        QTest::newRow("m3u control characters left out")
            << PlaylistType::M3u8
            << QByteArray("a\x01"
                          "b.mp3\na\x7F"
                          "b.mp3\na\xC2\x85"
                          "b.mp3\n/kept.mp3\ttab\n"
                          "file:///a%0Ab.mp3\nfile:///a%00b.mp3\n")
            << QStringList() << 6;
        // An escape decoding to bytes that are not UTF-8 leaves the line out.
        QTest::newRow("m3u URL escape that is not UTF-8 left out")
            << PlaylistType::M3u << QByteArray("file:///music/caf%E9.mp3\n") << QStringList() << 1;
        // A trailing blank belongs to the name; an indented #EXTINF is still no path and not
        // counted.
        QTest::newRow("m3u blanks around a name kept")
            << PlaylistType::M3u << QByteArray("/a.mp3 \n  #EXTINF:1,x\n") << list({ "/a.mp3 " }) << 0;
        // No line of a path here is near the line limit: it is left out
        // unparsed, and a comment that long is passed over.
        const QByteArray longest = "/" + QByteArray(MaxPlaylistLineBytes - 1, 'x');
        // longest is MaxPlaylistLineBytes bytes: it and a line one byte longer are left out and
        // counted, the commented one is passed over uncounted, and /a.mp3 after them is still
        // read.
        QTest::newRow("m3u line at the limit and past it left out, comment passed over")
            << PlaylistType::M3u << QByteArray(longest + "\n" + longest + "y\n#" + longest + "\n/a.mp3")
            << list({ "/a.mp3" }) << 2;

        // PLS
        QTest::newRow("pls numbered with gaps")
            << PlaylistType::Pls
            << QByteArray("[playlist]\nFile10=/j.mp3\nTitle10=J\nFile3=c.mp3\nLength3=40\nfile1=/a.mp3\n"
                          "File02=/b.mp3\nNumberOfEntries=4\nVersion=2\n")
            << list({ "/a.mp3", "/b.mp3", "/music/lists/c.mp3", "/j.mp3" }) << 0;
        // The row above reads keys in any case and with leading zeros, ordered by number; here
        // numbers too long for any integer still order by value: File7, the 21-digit one, then the
        // 23-digit one.
        QTest::newRow("pls numbers past any integer")
            << PlaylistType::Pls
            << QByteArray(
                   "File99999999999999999999999=/z.mp3\nFile100000000000000000000=/y.mp3\nFile7=/x.mp3\n")
            << list({ "/x.mp3", "/y.mp3", "/z.mp3" }) << 0;
        // A value may hold an =; the stream is counted left out and the file URL decoded.
        QTest::newRow("pls CR LF, byte order mark, streams")
            << PlaylistType::Pls
            << QByteArray("\xEF\xBB\xBF[playlist]\r\nFile1=http://radio.example:8000/\r\nFile2=file:///m/"
                          "%C3%BC.mp3\r\nFile3=/m/a=b.mp3\r\nNumberOfEntries=3\r\n")
            << list({ "/m/ü.mp3", "/m/a=b.mp3" }) << 1;
        // Keys other than File followed by a number are ignored and not counted.
        QTest::newRow("pls other keys ignored")
            << PlaylistType::Pls
            << QByteArray("FileX=/no.mp3\nFile=/no.mp3\nProfile1=/no.mp3\nFile 1=/no.mp3\n") << QStringList()
            << 0;
        // Both File1 keys count; equal numbers keep their order in the file.
        QTest::newRow("pls naming File1 twice: both, in the order of their numbers")
            << PlaylistType::Pls << QByteArray("[playlist]\nFile1=/a.mp3\nFile2=/c.mp3\nFile1=/b.mp3\n")
            << list({ "/a.mp3", "/b.mp3", "/c.mp3" }) << 0;
        // A value that is not UTF-8 is left out and counted, and the next entry still taken.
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
        // Cue tracks as Audacious writes them: the sheet's path, "?" and
        // the number; a number in no track's range names a file.
        QTest::newRow("m3u8 cue tracks")
            << PlaylistType::M3u8
            << QByteArray("/m/Album.cue?1\nAlbum.cue?03\n/m/Album.CUE?999\n/m/Image.flac?2\n"
                          "/m/Album.cue?0\n/m/Album.cue?1000\n/m/notes.txt?3\n")
            << list({ "/m/Album.cue?1", "/music/lists/Album.cue?03", "/m/Album.CUE?999", "/m/Image.flac?2",
                   "/m/Album.cue?0", "/m/Album.cue?1000", "/m/notes.txt?3" })
            << 0;
        // A ? followed by a number stays, whatever the file; a ? with other text after it is
        // dropped; an escaped ? decodes to one.
        QTest::newRow("xspf cue tracks")
            << PlaylistType::Xspf
            << QByteArray("<playlist><trackList>"
                          "<track><location>file:///m/My%20Album.cue?3</location></track>"
                          "<track><location>Album.cue?012</location></track>"
                          "<track><location>file:///m/a.mp3?3</location></track>"
                          "<track><location>file:///m/a.cue?x</location></track>"
                          "<track><location>file:///m/a.cue%3F4</location></track>"
                          "</trackList></playlist>")
            << list({ "/m/My Album.cue?3", "/music/lists/Album.cue?012", "/m/a.mp3?3", "/m/a.cue",
                   "/m/a.cue?4" })
            << 0;
        // A namespace prefix on every element is read the same as none.
        QTest::newRow("xspf with a namespace prefix")
            << PlaylistType::Xspf
            << QByteArray("<x:playlist version=\"1\" xmlns:x=\"http://xspf.org/ns/0/\"><x:trackList>"
                          "<x:track><x:location>file:///a.mp3</x:location></x:track>"
                          "</x:trackList></x:playlist>")
            << list({ "/a.mp3" }) << 0;
        // A track gives at most one path, its first local location; the others in the same track
        // are not taken, and two are counted left out.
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
        // Only a location directly in a track of the playlist's own track list is taken: one in
        // the playlist itself, in a track's extension, or in a track list inside an extension is
        // not.
        QTest::newRow("xspf locations outside tracks not taken")
            << PlaylistType::Xspf
            << QByteArray("<playlist><location>file:///top.mp3</location><trackList>"
                          "<track><extension><location>file:///ext.mp3</location></extension>"
                          "<location>file:///t.mp3</location></track></trackList>"
                          "<extension><trackList><track><location>file:///deep.mp3</location></track>"
                          "</trackList></extension></playlist>")
            << list({ "/t.mp3" }) << 0;
        // The byte order mark and CR LF line ends do not upset the XML.
        QTest::newRow("xspf CR LF and a byte order mark")
            << PlaylistType::Xspf
            << QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<playlist><trackList>\r\n<track>"
                          "<location>file:///a.mp3</location></track>\r\n</trackList></playlist>\r\n")
            << list({ "/a.mp3" }) << 0;
        // A line break escaped as %0D or as an XML character reference is left out like a raw one.
        QTest::newRow("xspf escaped line break left out")
            << PlaylistType::Xspf
            << QByteArray("<playlist><trackList><track><location>file:///a%0D.mp3</location></track>"
                          "<track><location>file:///a&#10;b.mp3</location></track>"
                          "</trackList></playlist>")
            << QStringList() << 2;
    }
    void read()
    {
        QFETCH(PlaylistType, type);
        QFETCH(QByteArray, bytes);
        const PlaylistFiles files = readPlaylistFiles(type, bytes, Folder);
        QTEST(files.paths, "paths");
        QTEST(int(files.leftOut), "leftOut");
        // Every row here reads without an error.
        QCOMPARE(files.error, QString());
    }

    // What could be read before the XML went wrong is kept; the error says
    // where.
    void brokenXspf_data()
    {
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
        // A byte that is not UTF-8 in the text is an error, and no path is taken.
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
        // The error opens with its line and says more after it; the message is shown on failure.
        QVERIFY2(files.error.startsWith(where), qPrintable(files.error));
        QVERIFY(files.error.size() > where.size());
    }

    void pltIsNotReadHere()
    {
        // Plt is read elsewhere; here it gives no paths and an error.
        const PlaylistFiles files
            = readPlaylistFiles(PlaylistType::Plt, QByteArray("# 01-/m/\r\n$ 01-a\r\n"), Folder);
        QVERIFY(files.paths.isEmpty());
        QVERIFY(!files.error.isEmpty());
        // Nor is Plt written here: its bytes are empty.
        QVERIFY(playlistBytes(PlaylistType::Plt, { { QStringLiteral("/a.mp3"), {}, {}, -1 } }).isEmpty());
    }

    // What we write, byte for byte.
    void write_data()
    {
        QTest::addColumn<PlaylistType>("type");
        QTest::addColumn<QByteArray>("bytes");
        // Each track that can be written: titles as "artist - title", lengths in whole seconds, -1
        // where none is known.
        QTest::newRow("m3u8") << PlaylistType::M3u8
                              << QByteArray(
                                     "#EXTM3U\n#EXTINF:61,Ann - Caf\xC3\xA9\n/m/a b.mp3\n"
                                     "#EXTINF:-1,Two  lines\n/m/x/c.mp3\n#EXTINF:-1,song\n/m/song.mp3\n");
        // M3U is written as UTF-8 too, the same bytes as M3U8.
        QTest::newRow("m3u is the same") << PlaylistType::M3u
                                         << QByteArray("#EXTM3U\n#EXTINF:61,Ann - Caf\xC3\xA9\n/m/a b.mp3\n"
                                                       "#EXTINF:-1,Two  lines\n/m/x/c.mp3\n#EXTINF:-1,song\n"
                                                       "/m/song.mp3\n");
        // PLS numbers its entries from 1, each with Title and Length, and ends with
        // NumberOfEntries and Version.
        QTest::newRow("pls") << PlaylistType::Pls
                             << QByteArray(
                                    "[playlist]\nFile1=/m/a b.mp3\nTitle1=Ann - Caf\xC3\xA9\nLength1=61\n"
                                    "File2=/m/x/c.mp3\nTitle2=Two  lines\nLength2=-1\n"
                                    "File3=/m/song.mp3\nTitle3=song\nLength3=-1\n"
                                    "NumberOfEntries=3\nVersion=2\n");
        // XSPF gives locations as escaped file URLs, the duration in milliseconds, and creator and
        // duration only where known.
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
        // The path is cleaned to /m/x/c.mp3; CR and LF each become a blank, giving two; length 0
        // is written as -1; the untitled track takes its file's base name; the relative path and
        // the one with a line break are dropped.
        const QByteArray written = playlistBytes(type, tracks);
        QTEST(written, "bytes");
    }

    // A cue track is written as its location, in XSPF with the "?" and the
    // number after the escaped path, and reads back as written.
    void cueTracksWritten_data()
    {
        QTest::addColumn<PlaylistType>("type");
        QTest::addColumn<QByteArray>("line");
        // In M3U8 the cue track is a line of its own, its path as it stands.
        QTest::newRow("m3u8") << PlaylistType::M3u8 << QByteArray("\n/m/My Album.cue?999\n");
        QTest::newRow("pls") << PlaylistType::Pls << QByteArray("File1=/m/My Album.cue?999\n");
        // In XSPF the path is escaped but the ? and number are not, so they read back as the track
        // number.
        QTest::newRow("xspf") << PlaylistType::Xspf
                              << QByteArray("<location>file:///m/My%20Album.cue?999</location>");
    }
    void cueTracksWritten()
    {
        QFETCH(PlaylistType, type);
        QFETCH(QByteArray, line);
        const QString track = QStringLiteral("/m/My Album.cue?999");
        // One cue track with a title and a length.
        const QByteArray bytes = playlistBytes(type, { { track, QStringLiteral("Last"), QString(), 61 } });
        // The bytes are printed on failure.
        QVERIFY2(bytes.contains(line), bytes.constData());
        QCOMPARE(readPlaylistFiles(type, bytes, Folder).paths, QStringList { track });
        // A new entry written back beside the files the playlist names.
        const PlaylistFiles files = readPlaylistFiles(type, playlistBytes(type, {}), Folder);
        const QString inFolder = QStringLiteral("/music/lists/Album.cue?3");
        // A cue track under the folder, written back into it, reads back as the same path.
        const QByteArray back
            = playlistBytesKeeping(type, Folder, { { inFolder, QStringLiteral("T"), {}, 4 } }, files.kept);
        QCOMPARE(readPlaylistFiles(type, back, Folder).paths, QStringList { inFolder });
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
        // Names carrying characters each format treats specially: markup, %, #, ?, =, brackets, a
        // colon, a backslash, blanks at the ends, and ? suffixes like a cue track's.
        const QStringList names = list({ "/m/Caf\xC3\xA9 #1 100% & <b> 'x' \"q\".mp3",
            "/m/dir with space/\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80.mp3", "/m/a?b=c;d[1]{2}.mp3",
            "/m/ edges .mp3 ", "/m/%41%zz.mp3", "/m/file:x.mp3", "/m/#hash.mp3", "/m/C:\\x.mp3",
            "/m/\xC2\xA0nbsp&amp;.mp3", "/m/]]>.mp3", "/m/\xEF\xBF\xBD.mp3",
            "/m/\xEF\xBF\xBE\xEF\xBF\xBF.mp3", "/m/Cue #1.cue?03", "/m/b%41.flac?7", "/m/c.txt?3" });
        QList<PlaylistTrack> tracks;
        for (const QString &name : names)
            tracks.append({ name, QStringLiteral("<t>&\x01"), QString::fromUtf8("a\x7F\xEF\xBF\xBF"), 7 });
        // Three tracks whose names cannot be written; they must be left out of the file, so
        // reading gives the names above and nothing counted.
        tracks.append({ QStringLiteral("/m/bad\x1B.mp3"), {}, {}, -1 });
        tracks.append({ QStringLiteral("/m/") + QChar(0xDC00) + QStringLiteral(".mp3"), {}, {}, -1 });
        tracks.append({ QStringLiteral("/m/") + QChar(0x9C) + QStringLiteral(".mp3"), {}, {}, -1 });

        const QByteArray bytes = playlistBytes(type, tracks);
        // Read in /elsewhere, so only absolute paths can match the names.
        const PlaylistFiles back = readPlaylistFiles(type, bytes, QStringLiteral("/elsewhere"));
        QCOMPARE(back.paths, names);
        QCOMPARE(back.leftOut, 0);
        QCOMPARE(back.error, QString());
    }

    // A name past the 16-bit range, noncharacters among them, comes back as
    // written, in a new file and as a new entry written back; in XSPF its
    // UTF-8 bytes are escaped in the location as they stand.
    void pathsPastTheBasicPlane_data()
    {
        QTest::addColumn<PlaylistType>("type");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("escaped"); // the name in an XSPF location
        // Each code point with the UTF-8 escapes it must have in an XSPF location.
        const struct {
            const char *name;
            char32_t point;
            const char *escaped;
        } Points[] = {
            { "U+FFFF", U'\uFFFF', "%EF%BF%BF" },
            { "U+1F600", U'\U0001F600', "%F0%9F%98%80" },
            { "U+1FFFE", U'\U0001FFFE', "%F0%9F%BF%BE" },
            // What the fuzzer's input FF DB FF DF spells as UTF-16.
            { "U+10FFFF, the last code point", U'\U0010FFFF', "%F4%8F%BF%BF" },
        };
        const struct {
            const char *name;
            PlaylistType type;
        } Types[] = { { "m3u", PlaylistType::M3u }, { "m3u8", PlaylistType::M3u8 },
            { "pls", PlaylistType::Pls }, { "xspf", PlaylistType::Xspf } };
        // Every point in every type: 16 rows.
        for (const auto &point : Points) {
            for (const auto &type : Types) {
                // The path is /f/ and the one code point, which QString holds as two units where
                // it lies past U+FFFF.
                QTest::addRow("%s, %s", type.name, point.name)
                    << type.type << QStringLiteral("/f/") + QString::fromUcs4(&point.point, 1)
                    << QByteArray(point.escaped);
            }
        }
    }
    void pathsPastTheBasicPlane()
    {
        QFETCH(PlaylistType, type);
        QFETCH(QString, path);
        QFETCH(QByteArray, escaped);
        // As the fuzzer writes them: the path as title and artist too.
        const PlaylistTrack track { path, path, path, 1 };
        const QByteArray written = playlistBytes(type, { track });
        // Read against /, so the absolute path stays as it is.
        const PlaylistFiles back = readPlaylistFiles(type, written, QStringLiteral("/"));
        QCOMPARE(back.paths, QStringList { path });
        QCOMPARE(back.leftOut, 0);
        if (type == PlaylistType::Xspf)
            QVERIFY2(written.contains("<location>file:///f/" + escaped + "</location>"), written);

        // New entries written back: one outside the folder with its whole
        // path, one under it relative to it.
        QByteArray kept;
        // A small file of each type naming a.mp3 in the folder; Plt and Cue have no rows here,
        // their cases only complete the switch.
        switch (type) {
        case PlaylistType::M3u:
        case PlaylistType::M3u8: kept = "#EXTM3U\na.mp3\n"; break;
        case PlaylistType::Pls: kept = "[playlist]\nFile1=a.mp3\n"; break;
        case PlaylistType::Xspf:
            kept = "<playlist><trackList><track><location>a.mp3</location></track></trackList></playlist>";
            break;
        case PlaylistType::Plt:
        case PlaylistType::Cue: break;
        }
        const PlaylistFiles files = readPlaylistFiles(type, kept, Folder);
        // The kept text must be writable back in its own folder.
        QVERIFY(canWriteBack(files.kept, type, Folder));
        const QString first = Folder + QStringLiteral("/a.mp3");
        // mid(2) drops the /f of path, leaving / and the character.
        const QString under = Folder + path.mid(2); // "/music/lists/" and the character
        // The old entry, the track with its path outside the folder, and under inside it, in that
        // order.
        const QByteArray again = playlistBytesKeeping(
            type, Folder, { { first, {}, {}, -1 }, track, { under, {}, {}, -1 } }, files.kept);
        const PlaylistFiles backAgain = readPlaylistFiles(type, again, Folder);
        QCOMPARE(backAgain.paths, (QStringList { first, path, under }));
        QCOMPARE(backAgain.leftOut, 0);
    }

    // Files as other players write them, read and written back unchanged:
    // the same bytes, byte for byte, and a file that holds more than we take
    // is not whole.
    void writeBackUnchanged_data()
    {
        QTest::addColumn<PlaylistType>("type");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("whole");

        // Playlist titles, comments, options and blank lines all belong to the kept text and come
        // back byte for byte.
        QTest::newRow("m3u extended, relative, titles and options")
            << PlaylistType::M3u8
            << QByteArray(
                   "#EXTM3U\n#PLAYLIST:Road\n# side A\n#EXTINF:123,Ann - Song\n#EXTVLCOPT:start-time=5\n"
                   "sub/a.mp3\n#EXTINF:-1,\n/music/b.mp3\n\n# the end\n")
            << true;
        // A last line without its end stays so when nothing changed.
        QTest::newRow("m3u CR LF, byte order mark, no last line end")
            << PlaylistType::M3u << QByteArray("\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:1,T\r\na.mp3\r\n../b.mp3")
            << true;
        QTest::newRow("m3u of one path and nothing else")
            << PlaylistType::M3u8 << QByteArray("a.mp3") << true;
        // A single . after a byte order mark is still an entry.
        QTest::newRow("m3u byte order mark before a path without line end")
            << PlaylistType::M3u8 << QByteArray("\xEF\xBB\xBF.") << true;
        // The Windows-1252 bytes are kept as bytes, not written again as UTF-8.
        QTest::newRow("m3u Windows-1252 line kept as its bytes")
            << PlaylistType::M3u << QByteArray("#EXTINF:3,Caf\xE9\nCaf\xE9.mp3\n") << true;
        QTest::newRow("m3u lone CR") << PlaylistType::M3u << QByteArray("#EXTM3U\ra.mp3\r\rb.mp3\r") << true;
        // A stream is no entry, so writing the file back from its entries would lose it: not
        // whole.
        QTest::newRow("m3u with a stream is not whole")
            << PlaylistType::M3u8 << QByteArray("#EXTM3U\nhttp://radio/x\na.mp3\n") << false;

        QTest::newRow("pls with titles and lengths")
            << PlaylistType::Pls
            << QByteArray("[playlist]\nFile1=a.mp3\nTitle1=Ann - Song\nLength1=123\nFile2=/m/b.mp3\n"
                          "NumberOfEntries=2\nVersion=2\n")
            << true;
        // Blank lines, one of blanks and a tab among them, between entries do not stop the file
        // being whole.
        QTest::newRow("pls with blank lines between its entries")
            << PlaylistType::Pls
            << QByteArray("[playlist]\n\nFile1=a.mp3\nTitle1=A\n\nFile2=b.mp3\nLength2=5\n \t\n\n"
                          "File3=c.mp3\n\nNumberOfEntries=3\n")
            << true;
        // Two entries sharing a number, another key among the entries, or a title for a number
        // with no File each hold what the entries alone cannot write back.
        QTest::newRow("pls naming File1 twice is not whole")
            << PlaylistType::Pls << QByteArray("[playlist]\nFile1=a.mp3\nFile1=b.mp3\n") << false;
        QTest::newRow("pls with a key between its entries is not whole")
            << PlaylistType::Pls << QByteArray("[playlist]\nFile1=a.mp3\nComment=x\nFile2=b.mp3\n") << false;
        QTest::newRow("pls title of no file is not whole")
            << PlaylistType::Pls << QByteArray("[playlist]\nFile1=a.mp3\nTitle2=lost\n") << false;

        // The playlist title, extensions and comments in XSPF are kept.
        QTest::newRow("xspf with titles and extensions")
            << PlaylistType::Xspf
            << QByteArray(
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<playlist version=\"1\" "
                   "xmlns=\"http://xspf.org/ns/0/\">\n  <title>Road</title>\n  <trackList>\n"
                   "    <track>\n      <location>a%20b.mp3</location>\n      <title>Caf\xC3\xA9</title>\n"
                   "      <extension application=\"x\"><y z=\"1\"/></extension>\n    </track>\n"
                   "    <!-- next -->\n    <track><location>file:///m/c.mp3</location></track>\n"
                   "  </trackList>\n</playlist>\n")
            << true;
        QTest::newRow("xspf byte order mark and prefix")
            << PlaylistType::Xspf
            << QByteArray("\xEF\xBB\xBF<x:playlist xmlns:x=\"http://xspf.org/ns/0/\"><x:trackList><x:track>"
                          "<x:location>a.mp3</x:location></x:track></x:trackList></x:playlist>")
            << true;
        QTest::newRow("xspf stream beside a file is not whole")
            << PlaylistType::Xspf
            << QByteArray("<playlist><trackList><track><location>http://radio/x</location>"
                          "<location>a.mp3</location></track></trackList></playlist>")
            << false;
        // Its track would be lost when written back: it is no entry.
        QTest::newRow("xspf track without a location is not whole")
            << PlaylistType::Xspf
            << QByteArray("<playlist><trackList><track><title>T</title></track>"
                          "<track><location>a.mp3</location></track></trackList></playlist>")
            << false;
        // A declared encoding other than UTF-8 makes the file not whole.
        QTest::newRow("xspf in another encoding is not whole")
            << PlaylistType::Xspf
            << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><playlist><trackList><track>"
                          "<location>a.mp3</location><title>Caf\xE9</title></track></trackList></playlist>")
            << false;
    }
    void writeBackUnchanged()
    {
        QFETCH(PlaylistType, type);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, whole);
        const PlaylistFiles files = readPlaylistFiles(type, bytes, Folder);
        // Every row has at least one path, so whole is about what surrounds them.
        QVERIFY(!files.paths.isEmpty());
        QCOMPARE(files.kept.whole, whole);
        // A trailing slash on the folder makes no difference.
        QCOMPARE(canWriteBack(files.kept, type, Folder + QLatin1Char('/')), whole);
        // Kept text belongs to its folder: in another it cannot be written back.
        QVERIFY(!canWriteBack(files.kept, type, QStringLiteral("/elsewhere")));
        if (!whole)
            return;
        QList<PlaylistTrack> tracks;
        for (const QString &path : files.paths)
            tracks.append({ path, {}, QStringLiteral("ignored"), 999 });
        QCOMPARE(playlistBytesKeeping(type, Folder, tracks, files.kept), bytes);
    }

    // A changed playlist written back keeps each entry's own lines and text
    // with it wherever it moved, drops a deleted one's, writes a new one
    // under the folder relative to it, and reads back as the same files.
    void writeBackChanged_data()
    {
        QTest::addColumn<PlaylistType>("type");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("expected");

        // Tracks: c.mp3, then a.mp3 (moved down), b.mp3 deleted, new/d.mp3
        // under the folder and /else/e.mp3 outside it added.
        QTest::newRow("m3u")
            << PlaylistType::M3u8
            << QByteArray("#EXTM3U\n#EXTINF:1,Ann - A\n#EXTVLCOPT:x\nsub/../a.mp3\n#EXTINF:2,B\nb.mp3\n"
                          "# before c\nfile:///music/lists/c.mp3\n# tail\n")
            << QByteArray(
                   "#EXTM3U\n# before c\nfile:///music/lists/c.mp3\n#EXTINF:1,Ann - A\n#EXTVLCOPT:x\n"
                   "sub/../a.mp3\n#EXTINF:4,Dee - new/d\nnew/d.mp3\n#EXTINF:-1,e\n/else/e.mp3\n# tail\n");
        // Without #EXTM3U no title lines are written, new lines take the file's CR LF, and every
        // line gets its end.
        QTest::newRow("m3u not extended, no last line end")
            << PlaylistType::M3u << QByteArray("a.mp3\r\nb.mp3\r\nc.mp3")
            << QByteArray("c.mp3\r\na.mp3\r\nnew/d.mp3\r\n/else/e.mp3\r\n");
        // PLS entries are renumbered by their new places, each keeping its own Title and Length,
        // and NumberOfEntries becomes 4 where it stood.
        QTest::newRow("pls")
            << PlaylistType::Pls
            << QByteArray(
                   "[playlist]\nNumberOfEntries=3\nFile1=a.mp3\nTitle1=Ann - A\nLength1=1\nFile2=b.mp3\n"
                   "File3=c.mp3\nLength3=3\nVersion=2\n")
            << QByteArray(
                   "[playlist]\nNumberOfEntries=4\nFile1=c.mp3\nLength1=3\nFile2=a.mp3\nTitle2=Ann - A\n"
                   "Length2=1\nFile3=new/d.mp3\nTitle3=Dee - new/d\nLength3=4\nFile4=/else/e.mp3\n"
                   "Title4=e\nLength4=-1\nVersion=2\n");
        // Each XSPF track moves whole, escaped text as it was; new tracks follow the file's
        // layout, the one outside the folder as a file URL.
        QTest::newRow("xspf")
            << PlaylistType::Xspf
            << QByteArray(
                   "<playlist xmlns=\"http://xspf.org/ns/0/\">\n <trackList>\n  <track><location>a.mp3"
                   "</location><title>A &amp; co</title></track>\n  <track><location>b.mp3</location>"
                   "</track>\n  <track><location>c.mp3</location></track>\n </trackList>\n</playlist>\n")
            << QByteArray("<playlist xmlns=\"http://xspf.org/ns/0/\">\n <trackList>\n  <track><location>c.mp3"
                          "</location></track>\n  <track><location>a.mp3</location><title>A &amp; co</title>"
                          "</track>\n  <track><location>new/d.mp3</location><title>new/d</title><creator>Dee"
                          "</creator><duration>4000</duration></track>\n  <track><location>file:///else/e.mp3"
                          "</location><title>e</title></track>\n </trackList>\n</playlist>\n");
    }
    void writeBackChanged()
    {
        QFETCH(PlaylistType, type);
        QFETCH(QByteArray, bytes);
        const PlaylistFiles files = readPlaylistFiles(type, bytes, Folder);
        QVERIFY(files.kept.whole);
        // c and a carry no labels, so they keep the file's; d has title, artist and 4 seconds; e,
        // with none, is titled by its base name.
        const QList<PlaylistTrack> tracks { { QStringLiteral("/music/lists/c.mp3"), {}, {}, -1 },
            { QStringLiteral("/music/lists/a.mp3"), {}, {}, -1 },
            { QStringLiteral("/music/lists/new/d.mp3"), QStringLiteral("new/d"), QStringLiteral("Dee"), 4 },
            { QStringLiteral("/else/e.mp3"), {}, {}, -1 } };
        const QByteArray written = playlistBytesKeeping(type, Folder, tracks, files.kept);
        QTEST(written, "expected");
        const PlaylistFiles back = readPlaylistFiles(type, written, Folder);
        QCOMPARE(back.paths,
            (QStringList { QStringLiteral("/music/lists/c.mp3"), QStringLiteral("/music/lists/a.mp3"),
                QStringLiteral("/music/lists/new/d.mp3"), QStringLiteral("/else/e.mp3") }));
        // What was written is again whole, so a second change can keep it too.
        QVERIFY(back.kept.whole);
    }

    // A new track written back: its title line where the file has titles
    // (an "#EXTM3U" file, even one without "#EXTINF" lines), its path
    // relative to the folder unless that would read as something else (an
    // M3U line opening with "#" is a comment), and it reads back.
    void writeBackNewTrack_data()
    {
        QTest::addColumn<PlaylistType>("type");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("artist");
        QTest::addColumn<QByteArray>("expected");
        const QString inFolder = QStringLiteral("/music/lists/new.mp3");
        const QString hash = QStringLiteral("/music/lists/#1 new.mp3");
        // #EXTM3U alone is enough for the new track to get a title line.
        QTest::newRow("m3u with #EXTM3U and no #EXTINF, titled track")
            << PlaylistType::M3u8 << QByteArray("#EXTM3U\na.mp3\n") << inFolder << QStringLiteral("T")
            << QStringLiteral("Ann") << QByteArray("#EXTM3U\na.mp3\n#EXTINF:4,Ann - T\nnew.mp3\n");
        // Without #EXTM3U the new track is its path alone, its title dropped.
        QTest::newRow("m3u without #EXTM3U, titled track: its path alone")
            << PlaylistType::M3u << QByteArray("a.mp3\n") << inFolder << QStringLiteral("T")
            << QStringLiteral("Ann") << QByteArray("a.mp3\nnew.mp3\n");
        // A relative #1 new.mp3 would read as a comment, so the whole path is written.
        QTest::newRow("m3u new name opening with #")
            << PlaylistType::M3u8 << QByteArray("#EXTM3U\n#EXTINF:1,A\na.mp3\n") << hash
            << QStringLiteral("T") << QString()
            << QByteArray("#EXTM3U\n#EXTINF:1,A\na.mp3\n#EXTINF:4,T\n/music/lists/#1 new.mp3\n");
        QTest::newRow("m3u without #EXTM3U, new name opening with #")
            << PlaylistType::M3u << QByteArray("a.mp3\r\n") << hash << QString() << QString()
            << QByteArray("a.mp3\r\n/music/lists/#1 new.mp3\r\n");
        // The new entry goes after the last File, before Version, numbered next, and the blank
        // line stays.
        QTest::newRow("pls with a blank line between entries")
            << PlaylistType::Pls << QByteArray("[playlist]\nFile1=a.mp3\n\nFile2=b.mp3\nVersion=2\n")
            << QStringLiteral("/else/e.mp3") << QStringLiteral("E") << QString()
            << QByteArray("[playlist]\nFile1=a.mp3\n\nFile2=b.mp3\nFile3=/else/e.mp3\nTitle3=E\nLength3=4\n"
                          "Version=2\n");
    }
    void writeBackNewTrack()
    {
        QFETCH(PlaylistType, type);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, path);
        QFETCH(QString, title);
        QFETCH(QString, artist);
        const PlaylistFiles files = readPlaylistFiles(type, bytes, Folder);
        QVERIFY(files.kept.whole);
        QList<PlaylistTrack> tracks;
        // The file's own entries first, unchanged, then the new one with length 4.
        for (const QString &kept : files.paths)
            tracks.append({ kept, {}, {}, -1 });
        tracks.append({ path, title, artist, 4 });
        const QByteArray written = playlistBytesKeeping(type, Folder, tracks, files.kept);
        QTEST(written, "expected");
        const PlaylistFiles back = readPlaylistFiles(type, written, Folder);
        // The entries read back are the old ones and the new one, in that order.
        QCOMPARE(back.paths, files.paths + QStringList { path });
        QVERIFY(back.kept.whole);
    }

    // An XSPF with no room for a track in place (an empty <trackList/>, as
    // we write an empty playlist, or no track list at all) is written anew,
    // so a track added to it is not put outside the track list.
    void xspfWithoutTrackListWrittenAnew_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // What we write for an empty playlist.
        QTest::newRow("empty track list") << playlistBytes(PlaylistType::Xspf, {});
        QTest::newRow("no track list") << QByteArray("<playlist version=\"1\"><title>T</title></playlist>");
        QTest::newRow("empty playlist") << QByteArray("<playlist/>");
    }
    void xspfWithoutTrackListWrittenAnew()
    {
        QFETCH(QByteArray, bytes);
        const PlaylistFiles files = readPlaylistFiles(PlaylistType::Xspf, bytes, Folder);
        QVERIFY(files.paths.isEmpty());
        QCOMPARE(files.error, QString());
        const QString added = QStringLiteral("/music/lists/new.mp3");
        // Written back with one new track.
        const QByteArray written
            = playlistBytesKeeping(PlaylistType::Xspf, Folder, { { added, {}, {}, 4 } }, files.kept);
        const PlaylistFiles back = readPlaylistFiles(PlaylistType::Xspf, written, Folder);
        // The new track must be read inside the track list, with no error.
        QCOMPARE(back.paths, QStringList { added });
        QVERIFY2(back.error.isEmpty(), qPrintable(back.error));
    }

    // The title and length an M3U entry had, as written in another folder:
    // those of its last "#EXTINF" line, whatever stands between the length
    // and the comma.
    void m3uLabels_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("expected");
        // The last #EXTINF before a path gives its title and length.
        QTest::newRow("two #EXTINF lines: the last counts")
            << QByteArray("#EXTM3U\n#EXTINF:1,First\n#EXTINF:2,Second\na.mp3\n")
            << QByteArray("#EXTM3U\n#EXTINF:2,Second\n/music/lists/a.mp3\n");
        // Attributes between the length and the comma are dropped.
        QTest::newRow("attributes before the comma")
            << QByteArray("#EXTM3U\n#EXTINF:5 tvg-id=\"x\",T\na.mp3\n")
            << QByteArray("#EXTM3U\n#EXTINF:5,T\n/music/lists/a.mp3\n");
        // Only the first comma ends the length, later ones belong to the title; and #EXTM3U is
        // added though the file had none.
        QTest::newRow("a comma in the title") << QByteArray("#EXTINF:3,A, B\na.mp3\n")
                                              << QByteArray("#EXTM3U\n#EXTINF:3,A, B\n/music/lists/a.mp3\n");
    }
    void m3uLabels()
    {
        QFETCH(QByteArray, bytes);
        const PlaylistFiles files = readPlaylistFiles(PlaylistType::M3u8, bytes, Folder);
        const QList<PlaylistTrack> tracks { { QStringLiteral("/music/lists/a.mp3"), {}, {}, -1 } };
        // Written for /else, so the path is whole and the file written anew with the kept labels.
        QTEST(playlistBytesKeeping(PlaylistType::M3u8, QStringLiteral("/else"), tracks, files.kept),
            "expected");
    }

    // One file named twice keeps both of its texts in order; a playlist
    // saved in another folder or type is written anew, with the titles its
    // entries had.
    void writtenElsewhere()
    {
        // a.mp3 and ./a.mp3 name one file in the folder, each with its own title.
        const QByteArray m3u("#EXTM3U\n#EXTINF:1,First\na.mp3\n#EXTINF:2,Second\n./a.mp3\n");
        const PlaylistFiles files = readPlaylistFiles(PlaylistType::M3u8, m3u, Folder);
        const QList<PlaylistTrack> twice { { QStringLiteral("/music/lists/a.mp3"), {}, {}, -1 },
            { QStringLiteral("/music/lists/a.mp3"), {}, {}, -1 } };
        // Two tracks of that file take its two texts in order, giving the same bytes.
        QCOMPARE(playlistBytesKeeping(PlaylistType::M3u8, Folder, twice, files.kept), m3u);

        QCOMPARE(playlistBytesKeeping(PlaylistType::M3u8, QStringLiteral("/else"), twice, files.kept),
            QByteArray(
                "#EXTM3U\n#EXTINF:1,First\n/music/lists/a.mp3\n#EXTINF:2,Second\n/music/lists/a.mp3\n"));
        // PLS written anew carries the same titles and lengths.
        const QByteArray pls = playlistBytesKeeping(PlaylistType::Pls, Folder, twice, files.kept);
        QVERIFY2(
            pls.contains("Title1=First\nLength1=1\n") && pls.contains("Title2=Second\nLength2=2\n"), pls);

        const QByteArray xspf(
            "<playlist><trackList><track><location>a.mp3</location><title>T</title>"
            "<creator>C</creator><duration>61500</duration></track></trackList></playlist>");
        const PlaylistFiles fromXspf = readPlaylistFiles(PlaylistType::Xspf, xspf, Folder);
        // 61500 ms becomes 62 seconds, rounded, and the creator joins the title as "C - T".
        QCOMPARE(playlistBytesKeeping(PlaylistType::M3u8, Folder, { twice.at(0) }, fromXspf.kept),
            QByteArray("#EXTM3U\n#EXTINF:62,C - T\n/music/lists/a.mp3\n"));
    }

    // A DTD refuses the file whole, however small, before any entity grows
    // it.
    void xspfDtd_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Ten nested entities, each ten references to the one before: a is 10 characters, so j
        // would expand to 10 to the power 10.
        QByteArray laughs("<?xml version=\"1.0\"?>\n<!DOCTYPE playlist [\n<!ENTITY a \"aaaaaaaaaa\">\n");
        for (int i = 1; i < 10; ++i) {
            const char name = char('a' + i);
            const char before = char('a' + i - 1);
            laughs += QByteArray("<!ENTITY ") + name + " \"";
            for (int k = 0; k < 10; ++k)
                laughs += QByteArray("&") + before + ';';
            laughs += "\">\n";
        }
        laughs += "]>\n<playlist><trackList><track><location>&j;.mp3</location></track><track><location>"
                  "b.mp3</location></track></trackList></playlist>";
        QTest::newRow("a billion laughs") << laughs;
        // An entity taken from an outside file.
        QTest::newRow("an external entity") << QByteArray(
            "<!DOCTYPE p [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><playlist><trackList><track>"
            "<location>&x;</location></track></trackList></playlist>");
        // A DOCTYPE with nothing in it is refused too.
        QTest::newRow("a DTD with no entity")
            << QByteArray("<!DOCTYPE playlist><playlist><trackList><track><location>a.mp3</location></track>"
                          "</trackList></playlist>");
    }
    void xspfDtd()
    {
        QFETCH(QByteArray, bytes);
        QElapsedTimer timer;
        timer.start();
        const PlaylistFiles files = readPlaylistFiles(PlaylistType::Xspf, bytes, Folder);
        // The time bound shows the entities were never expanded.
        QVERIFY2(timer.elapsed() < 1000, "a DTD must be refused before it is expanded");
        QCOMPARE(files.paths, QStringList());
        QVERIFY2(files.error.contains(QLatin1String("DTD")), qPrintable(files.error));
        // A refused file is not whole, so it is never written back in place.
        QVERIFY(!files.kept.whole);
    }

    // Texts no file here can have are never parsed as paths: a location of
    // megabytes, a name past 255 bytes, a path past 4,096; a row on each
    // bound and one past it.
    void readerBounds_data()
    {
        QTest::addColumn<PlaylistType>("type");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("taken");
        QTest::addColumn<int>("leftOut");
        // 251 + 4 = 255 bytes, the longest name taken.
        const QByteArray name255 = QByteArray(251, 'n') + ".mp3";
        QTest::newRow("m3u name of 255 bytes") << PlaylistType::M3u8 << QByteArray(name255 + '\n') << 1 << 0;
        QTest::newRow("m3u name of 256 bytes")
            << PlaylistType::M3u8 << QByteArray('n' + name255 + '\n') << 0 << 1;
        // The long name is left out, and the other entry still taken.
        QTest::newRow("pls name of 256 bytes")
            << PlaylistType::Pls << QByteArray("File1=n" + name255 + "\nFile2=a.mp3\n") << 1 << 1;
        // 128 escapes, each of a two-byte character, decode to a 256-byte name, so the length is
        // judged after decoding.
        QTest::newRow("xspf escaped name of 256 bytes") << PlaylistType::Xspf
                                                        << QByteArray("<playlist><trackList><track><location>"
                                                               + QByteArray(128, 'x').replace("x", "%C3%A9")
                                                               + "</location></track></trackList></playlist>")
                                                        << 0 << 1;
        QByteArray deep = "/";
        for (int i = 0; i < 16; ++i)
            deep += QByteArray(254, 'd') + '/';
        // 1 + 16 * 255 = 4,081 bytes; a name of 15 bytes makes 4,096.
        QTest::newRow("m3u path of 4,096 bytes")
            << PlaylistType::M3u8 << QByteArray(deep + "abcdefghijk.mp3\n") << 1 << 0;
        // One byte more in the name makes the path 4,097 bytes.
        QTest::newRow("m3u path of 4,097 bytes")
            << PlaylistType::M3u8 << QByteArray(deep + "abcdefghijkl.mp3\n") << 0 << 1;
        // 4 << 20 bytes, 4 MiB, in one location: left out, and the track after it taken.
        QTest::newRow("xspf location of 4 MB")
            << PlaylistType::Xspf
            << QByteArray("<playlist><trackList><track><location>" + QByteArray(4 << 20, 'a')
                   + "</location></track><track><location>b.mp3</location></track></trackList></playlist>")
            << 1 << 1;
        QTest::newRow("m3u8 names that look like schemes")
            << PlaylistType::M3u8 << QByteArray("a+b-c.d:e.mp3\nfile:a.mp3\nfile:/m/b.mp3\n") << 1 << 2;
        // A line of blanks and tabs is skipped like an empty one, and a last line without its end
        // is still read.
        QTest::newRow("m3u line of blanks and a last line without end")
            << PlaylistType::M3u8 << QByteArray(" \t \n#c\nlast.mp3") << 1 << 0;
        // Keys with blanks, dashes or a suffix give one entry between them and count none left
        // out.
        QTest::newRow("pls unusual keys")
            << PlaylistType::Pls
            << QByteArray("File 1=a.mp3\n FILE02 = b.mp3\nFile=c.mp3\nFile-3=d.mp3\nFile3x=e\n") << 1 << 0;
    }
    void readerBounds()
    {
        QFETCH(PlaylistType, type);
        QFETCH(QByteArray, bytes);
        QElapsedTimer timer;
        timer.start();
        const PlaylistFiles files = readPlaylistFiles(type, bytes, Folder);
        // Each row must finish within two seconds however large its input.
        QVERIFY(timer.elapsed() < 2000);
        QTEST(int(files.paths.size()), "taken");
        QTEST(int(files.leftOut), "leftOut");
    }

    // No more than a million entries are taken from a file of millions of
    // short lines; the rest are counted.
    void entryLimit()
    {
        QByteArray bytes;
        // Two lines past the limit.
        const qsizetype lines = MaxPlaylistEntries + 2;
        // Each line is two bytes, so the buffer is reserved once.
        bytes.reserve(lines * 2);
        for (qsizetype i = 0; i < lines; ++i)
            bytes += "a\n";
        const PlaylistFiles files = readPlaylistFiles(PlaylistType::M3u8, bytes, QStringLiteral("/"));
        QCOMPARE(files.paths.size(), MaxPlaylistEntries);
        // The two past the limit are counted in pastLimit; the file is then not whole.
        QCOMPARE(files.pastLimit, qsizetype(2));
        QVERIFY(!files.kept.whole);
        // Read against /, so each a is /a.
        QCOMPARE(files.paths.constLast(), QStringLiteral("/a"));
    }

    // The reading asks whether to go on between entries and stops when told,
    // saying so, in every type.
    void stopped_data()
    {
        QTest::addColumn<PlaylistType>("type");
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("tail");
        QTest::newRow("m3u8") << PlaylistType::M3u8 << QByteArray("a.mp3\n") << QByteArray() << QByteArray();
        QTest::newRow("pls") << PlaylistType::Pls << QByteArray("File%1=a.mp3\n")
                             << QByteArray("[playlist]\n") << QByteArray();
        QTest::newRow("xspf") << PlaylistType::Xspf << QByteArray("<track><location>a.mp3</location></track>")
                              << QByteArray(
                                     "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\"><trackList>")
                              << QByteArray("</trackList></playlist>");
    }
    void stopped()
    {
        QFETCH(PlaylistType, type);
        QFETCH(QByteArray, entry);
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, tail);
        QByteArray bytes = head;
        // 10,000 entries; %1 numbers each PLS key, and entries without it repeat as they stand.
        for (int i = 1; i <= 10000; ++i)
            bytes += QByteArray(entry).replace("%1", QByteArray::number(i));
        bytes += tail;
        int asked = 0;
        // The callback answers yes twice and no the third time.
        const PlaylistFiles files = readPlaylistFiles(type, bytes, Folder, [&asked] { return ++asked < 3; });
        QVERIFY(!files.error.isEmpty());
        QVERIFY(files.paths.size() < 10000);
        QVERIFY(!files.kept.whole);
        // Exactly three asks: reading stops at the first no and asks no more.
        QCOMPARE(asked, 3);
    }

    // Titles with characters no line can hold are written with blanks in
    // their place, so the written file reads back with the same entries.
    void controlsInTitlesWritten()
    {
        // A line break, a CR and a control character in the title, and a tab in the artist.
        const QList<PlaylistTrack> tracks { { QStringLiteral("/m/a.mp3"), QStringLiteral("A\nB\rC\x01"),
            QStringLiteral("X\tY"), 5 } };
        // Each becomes one blank in the M3U title line, the trailing one included.
        QCOMPARE(playlistBytes(PlaylistType::M3u8, tracks),
            QByteArray("#EXTM3U\n#EXTINF:5,X Y - A B C \n/m/a.mp3\n"));
        // PLS and XSPF are checked by reading the one path back.
        for (const PlaylistType type : { PlaylistType::Pls, PlaylistType::Xspf }) {
            const QByteArray bytes = playlistBytes(type, tracks);
            QCOMPARE(
                readPlaylistFiles(type, bytes, Folder).paths, QStringList { QStringLiteral("/m/a.mp3") });
        }
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestOtherPlaylists)
#include "tst_otherplaylists.moc"
