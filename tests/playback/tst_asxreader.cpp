/*
 * Tests AsxReader: references pulls the href values from an .asx playlist written in XML or in the
 * [Reference] form, decodeEntities turns XML character references into text, and firstPlayable
 * reads a playlist file and picks the first reference that is an existing local file or an http or
 * https address. firstPlayable answers with a Choice holding the chosen url, a refusal text when
 * the playlist itself is not read, and counts of references left out and of those too long to be
 * files. Local references resolve against the playlist's own folder. Other tests bound the time
 * decoding takes and the size and kind of file read.
 */
#include "../support/namedpipe.h"
#include "../support/stringlists.h"
#include "playback/asxreader.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tunvaro;
using namespace tunvaro::test;

namespace {

// Creates the parent folders first, since rows name files in sub-folders such as lists/sub; a
// failed open fails the test with the path in its message.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(content);
}

} // namespace

class TestAsxReader : public QObject {
    Q_OBJECT

private slots:
    void references_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("xml, names in any case, mismatched end tags") << QByteArray(
            "<ASX version=\"3.0\"><Entry><Ref href=\"a.mp3\"/></ENTRY>\r\n"
            "<entry><REF HREF=\"b.wma\" /></entry></asx>") << list({ "a.mp3", "b.wma" });
        QTest::newRow("xml, several refs in one entry, quotes of both kinds and none")
            << QByteArray(
                   "<asx><entry><ref href='x y.mp3'><ref href=z.wav/><Ref Href = \"w.mid\"></entry></asx>")
            << list({ "x y.mp3", "z.wav", "w.mid" });
        // Entry references name other playlists and are left out, as are refs inside a comment.
        QTest::newRow("xml, commented out entries and entry references skipped")
            << QByteArray("<asx><!-- <entry><ref href=\"old.mp3\"/></entry> -->"
                          "<entryref href=\"more.asx\"/><entry><ref href=\"new.mp3\"/></entry></asx>")
            << list({ "new.mp3" });
        // &amp; and &#38; both become &, so the address reads as it did before escaping.
        QTest::newRow("xml, entities decoded")
            << QByteArray("<asx><entry><ref href=\"http://h/s?a=1&amp;b=2&#38;c\"/></entry></asx>")
            << list({ "http://h/s?a=1&b=2&c" });
        QTest::newRow("xml, byte order mark and declaration") << QByteArray(
            "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<asx><entry><ref href=\"caf\xC3\xA9.mp3\"/></entry></asx>")
                                                              << QStringList { QStringLiteral("café.mp3") };
        // These bytes are not valid UTF-8, so they are read as Windows-1252, where E9 is é and 80
        // is €.
        QTest::newRow("xml in Windows-1252")
            << QByteArray("<asx><entry><ref href=\"caf\xE9 \x80.mp3\"/></entry></asx>")
            << QStringList { QStringLiteral("café €.mp3") };
        // Only an href attribute counts; a ref without one adds nothing.
        QTest::newRow("xml, ref without href")
            << QByteArray("<asx><entry><ref/><ref src=\"x\"/></entry></asx>") << QStringList();
        QTest::newRow("reference section")
            << QByteArray("[Reference]\r\nRef1=http://host/live\r\nRef2=local.mp3\r\n")
            << list({ "http://host/live", "local.mp3" });
        // The section name matches in any case and keys and values are trimmed; Ref1 under
        // [Other], Bandwidth, and RefX, whose suffix is no number, are all skipped.
        QTest::newRow("reference section, other keys and sections ignored")
            << QByteArray("[Other]\nRef1=no.mp3\n[reference]\nBandwidth=5\n ref2 = yes.mp3 \nRefX=no2.mp3\n")
            << list({ "yes.mp3" });
        // Neither form found gives an empty list rather than a failure.
        QTest::newRow("plain text") << QByteArray("just some words\n") << QStringList();
        QTest::newRow("empty") << QByteArray() << QStringList();
    }
    void references()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, expected);
        QCOMPARE(AsxReader::references(content), expected);
    }

    // Each row writes files (names relative to a temporary folder) and an
    // .asx; %DIR% in the .asx stands for that folder. expected is the chosen
    // file relative to the folder, an address, or empty when none qualifies.
    void firstPlayable_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QByteArray>("asx");
        QTest::addColumn<QString>("expected");
        // References passed over before the chosen one, or all of them when none is chosen: the
        // https row passes over mms and gives 1.
        QTest::addColumn<int>("leftOut");

        // The playlist is always written as lists/list.asx, so a bare name means a file in lists.
        QTest::newRow("relative to the playlist's folder")
            << list({ "lists/song.mp3" }) << QByteArray("<asx><entry><ref href=\"song.mp3\"/></entry></asx>")
            << QStringLiteral("lists/song.mp3") << 0;
        QTest::newRow("relative, in a sub-folder")
            << list({ "lists/sub/a.wav" })
            << QByteArray("<asx><entry><ref href=\"sub/a.wav\"/></entry></asx>")
            << QStringLiteral("lists/sub/a.wav") << 0;
        QTest::newRow("relative, in the folder above")
            << list({ "b.wma" }) << QByteArray("<asx><entry><ref href=\"../b.wma\"/></entry></asx>")
            << QStringLiteral("b.wma") << 0;
        QTest::newRow("first missing, second present")
            << list({ "lists/two.mp3" })
            << QByteArray(
                   "<asx><entry><ref href=\"one.mp3\"/></entry><entry><ref href=\"two.mp3\"/></entry></asx>")
            << QStringLiteral("lists/two.mp3") << 1;
        QTest::newRow("absolute path")
            << list({ "elsewhere/x.mid" })
            << QByteArray("<asx><entry><ref href=\"%DIR%/elsewhere/x.mid\"/></entry></asx>")
            << QStringLiteral("elsewhere/x.mid") << 0;
        // The %20 in the address must become a space in the local path.
        QTest::newRow("file address")
            << list({ "with space/x.mp3" })
            << QByteArray("<asx><entry><ref href=\"file://%DIR%/with%20space/x.mp3\"/></entry></asx>")
            << QStringLiteral("with space/x.mp3") << 0;
        QTest::newRow("http address")
            << QStringList()
            << QByteArray("<asx><entry><ref href=\"http://radio.example/stream.mp3\"/></entry></asx>")
            << QStringLiteral("http://radio.example/stream.mp3") << 0;
        QTest::newRow("https address in the reference form")
            << QStringList()
            << QByteArray("[Reference]\r\nRef1=mms://old.example/x\r\nRef2=https://radio.example/s\r\n")
            << QStringLiteral("https://radio.example/s") << 1;
        QTest::newRow("reference form, relative")
            << list({ "lists/tone.wav" }) << QByteArray("[Reference]\r\nRef1=tone.wav\r\n")
            << QStringLiteral("lists/tone.wav") << 0;
        // None of these schemes is taken, so all three count as left out and nothing is chosen.
        QTest::newRow("other schemes are never used")
            << QStringList()
            << QByteArray("<asx><entry><ref href=\"mms://h/x\"/><ref href=\"javascript:alert(1)\"/>"
                          "<ref href=\"rtsp://h/y\"/></entry></asx>")
            << QString() << 3;
        // The reference exists but is itself a playlist, so it is passed over rather than read.
        QTest::newRow("another playlist is not followed")
            << list({ "lists/other.asx" })
            << QByteArray("<asx><entry><ref href=\"other.asx\"/></entry></asx>") << QString() << 1;
        QTest::newRow("a folder is not a file")
            << list({ "lists/dir.mp3/inside" })
            << QByteArray("<asx><entry><ref href=\"dir.mp3\"/></entry></asx>") << QString() << 1;
        QTest::newRow("nothing reachable")
            << QStringList() << QByteArray("<asx><entry><ref href=\"gone.mp3\"/></entry></asx>") << QString()
            << 1;
    }
    void firstPlayable()
    {
        QFETCH(QStringList, files);
        QFETCH(QByteArray, asx);
        QFETCH(QString, expected);
        QFETCH(int, leftOut);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Every file holds four bytes of text; its content plays no part in the choice.
        for (const QString &file : files)
            writeFile(dir.filePath(file), QByteArray("data"));
        const QString asxPath = dir.filePath(QStringLiteral("lists/list.asx"));
        // %DIR% gets the folder path in the file system's encoding, as QFile::encodeName gives it,
        // so absolute paths and file addresses point into the temporary folder.
        writeFile(asxPath, QByteArray(asx).replace("%DIR%", QFile::encodeName(dir.path())));

        const AsxReader::Choice choice = AsxReader::firstPlayable(asxPath);
        // No row here may be refused or hold a reference too long to be a file.
        QCOMPARE(choice.refusal, QString());
        QCOMPARE(choice.leftOut, leftOut);
        QCOMPARE(choice.tooLong, 0);
        const QUrl &chosen = choice.url;
        // Empty expected means no choice; an http address is compared as written; anything else is
        // a file relative to the temporary folder, compared as the local file address of its
        // absolute path.
        if (expected.isEmpty())
            QVERIFY2(chosen.isEmpty(), qPrintable(chosen.toString()));
        else if (expected.startsWith(QLatin1String("http")))
            QCOMPARE(chosen, QUrl(expected));
        else
            QCOMPARE(chosen, QUrl::fromLocalFile(QFileInfo(dir.filePath(expected)).absoluteFilePath()));
    }

    // A local name longer than 255 bytes or a path longer than 4,096 bytes
    // (in UTF-8) cannot be a file here: such a reference is passed over
    // unread and counted, and the next one is tried. The path rows are
    // absolute paths of exactly that many bytes: "%DIR%/" followed by names
    // of 200 bytes and a last name that makes up the rest (4,096 bytes is
    // still more than the system opens, so that one is merely missing). An
    // address is not a file and has no such bound.
    void entriesThatCannotBeFilesHere_data()
    {
        QTest::addColumn<QString>("reference"); // %DIR% stands for the folder, %PATH:n% for a path of n bytes
        QTest::addColumn<bool>("makeIt"); // the file the reference names is made
        QTest::addColumn<bool>("chosen"); // else "fallback.mp3", named after it, is chosen
        QTest::addColumn<int>("tooLong");

        const QString a255 = QString(255, QLatin1Char('a'));
        const QString a256 = QString(256, QLatin1Char('a'));
        // 127 two-byte characters and one 'a' (255 bytes) or two (256).
        const QString e255 = QString(127, QChar(0xE9)) + QLatin1Char('a');
        const QString e256 = QString(127, QChar(0xE9)) + QStringLiteral("aa");
        QTest::newRow("name of 255 bytes") << a255 << true << true << 0;
        QTest::newRow("name of 256 bytes") << a256 << false << false << 1;
        QTest::newRow("name of 255 bytes, two-byte characters") << e255 << true << true << 0;
        QTest::newRow("name of 256 bytes, two-byte characters") << e256 << false << false << 1;
        QTest::newRow("file address, name of 255 bytes")
            << QStringLiteral("file://%DIR%/lists/") + a255 << true << true << 0;
        QTest::newRow("file address, name of 256 bytes")
            << QStringLiteral("file://%DIR%/lists/") + a256 << false << false << 1;
        // A folder name over the bound counts as well, not only the last name.
        QTest::newRow("folder name of 256 bytes") << a256 + QStringLiteral("/x.mp3") << false << false << 1;
        // 4,096 bytes is within the bound, so nothing counts as too long, yet no such file is
        // there and the fallback is chosen.
        QTest::newRow("path of 4,096 bytes") << QStringLiteral("%PATH:4096%") << false << false << 0;
        QTest::newRow("path of 4,097 bytes") << QStringLiteral("%PATH:4097%") << false << false << 1;
        QTest::newRow("address with a path of 5,000 bytes")
            << QStringLiteral("http://radio.example/") + QString(4979, QLatin1Char('s')) << false << true
            << 0;
    }
    void entriesThatCannotBeFilesHere()
    {
        QFETCH(QString, reference);
        QFETCH(bool, makeIt);
        QFETCH(bool, chosen);
        QFETCH(int, tooLong);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        reference.replace(QStringLiteral("%DIR%"), dir.path());
        if (reference.startsWith(QLatin1String("%PATH:"))) {
            // The digits are always four here, read from just after the colon.
            const int bytes = reference.mid(6, 4).toInt();
            QString path = dir.path();
            // Adds names of 200 p's, 201 bytes with the slash, while more than 201 bytes remain,
            // so no name nears 255 bytes and only the path length matters. With a 20-byte folder
            // and n = 4,096, twenty names reach 4,040 bytes and the last name takes 55.
            while (bytes - path.toUtf8().size() > 201)
                path += QLatin1Char('/') + QString(200, QLatin1Char('p'));
            path += QLatin1Char('/') + QString(bytes - path.toUtf8().size() - 1, QLatin1Char('q'));
            // The built path must have exactly n bytes in UTF-8.
            QCOMPARE(path.toUtf8().size(), bytes);
            reference = path;
        }
        const QString lists = dir.filePath(QStringLiteral("lists"));
        // A file address becomes its local path; anything else is taken relative to lists, where
        // an absolute path stays as it is.
        const QString named = reference.startsWith(QLatin1String("file://"))
            ? QUrl(reference).toLocalFile()
            : QDir(lists).filePath(reference);
        if (makeIt)
            writeFile(named, QByteArray("data"));
        writeFile(dir.filePath(QStringLiteral("lists/fallback.mp3")), QByteArray("data"));
        const QString asxPath = dir.filePath(QStringLiteral("lists/list.asx"));
        // The reference is always Ref1 with fallback.mp3 as Ref2, so a passed-over reference shows
        // as the fallback chosen with leftOut 1.
        writeFile(asxPath, "[Reference]\r\nRef1=" + reference.toUtf8() + "\r\nRef2=fallback.mp3\r\n");

        const AsxReader::Choice choice = AsxReader::firstPlayable(asxPath);
        QCOMPARE(choice.refusal, QString());
        // Three outcomes: the fallback, the address itself, or the named file as a cleaned local
        // path.
        if (!chosen) {
            QCOMPARE(choice.url, QUrl::fromLocalFile(QDir(lists).filePath(QStringLiteral("fallback.mp3"))));
            QCOMPARE(choice.leftOut, 1);
        } else if (reference.startsWith(QLatin1String("http"))) {
            QCOMPARE(choice.url, QUrl(reference));
            QCOMPARE(choice.leftOut, 0);
        } else {
            QCOMPARE(choice.url, QUrl::fromLocalFile(QDir::cleanPath(named)));
            QCOMPARE(choice.leftOut, 0);
        }
        QCOMPARE(choice.tooLong, tooLong);
    }

    void decodeEntities_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");

        // Only the five lower-case names and numbers that are code points other than 0 and the
        // surrogates D800 to DFFF decode; anything else, including a form without its semicolon,
        // stays exactly as written.
        const auto row = [](const char *name, const char16_t *value, const char16_t *expected) {
            QTest::newRow(name) << QString::fromUtf16(value) << QString::fromUtf16(expected);
        };
        row("the five names", u"&amp;&lt;&gt;&quot;&apos;", u"&<>\"'");
        row("names among text", u"a=1&amp;b=2 &lt;x&gt;", u"a=1&b=2 <x>");
        row("decimal", u"&#65;&#233;", u"Aé");
        row("hexadecimal, either x", u"&#x41;&#X42;&#x20ac;&#xE9;", u"AB€é");
        // Leading zeros do not count against the number, however many there are.
        row("leading zeros", u"&#0000000000000065;&#x0000041;", u"AA");
        // 10FFFF, the highest code point, is 1,114,111 in decimal and becomes one surrogate pair.
        row("highest code point", u"&#x10FFFF;&#1114111;", u"\U0010FFFF\U0010FFFF");
        row("one past the highest", u"&#x110000;&#1114112;", u"&#x110000;&#1114112;");
        row("too many digits for any number", u"&#99999999999999999999999;", u"&#99999999999999999999999;");
        row("zero", u"&#0;&#x0;", u"&#0;&#x0;");
        // D800 and 57343 (DFFF) bound the surrogates and stay; D7FF and E000, just outside them,
        // decode.
        row("surrogates, first and last", u"&#xD800;&#57343;&#xD7FF;&#xE000;",
            u"&#xD800;&#57343;\uD7FF\uE000");
        row("no digits", u"&#;&#x;&#a;", u"&#;&#x;&#a;");
        row("hex digits without x", u"&#41a;", u"&#41a;");
        row("no semicolon", u"&amp &#65 &lt", u"&amp &#65 &lt");
        row("names in another case", u"&AMP;&Lt;", u"&AMP;&Lt;");
        row("unknown and longer names", u"&nbsp;&ampx;&amp ;& amp;", u"&nbsp;&ampx;&amp ;& amp;");
        // A bare & or &# is kept and the scan goes on from the next &: & + & + &# + A gives &&&#A.
        row("an entity after a bare &", u"&&amp;&#&#65;", u"&&&#A");
        // Decoding is one pass: &amp;amp; yields &amp;, not &.
        row("decoded once, not again", u"&amp;amp;&amp;#65;", u"&amp;&#65;");
        row("lone & at either end", u"&x&", u"&x&");
        row("empty", u"", u"");
    }
    void decodeEntities()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QCOMPARE(AsxReader::decodeEntities(value), expected);
    }

    // A megabyte of near-entities decodes in a blink: the work may not grow
    // with the square of the length (that took about a minute).
    void longRunsDecodeInLinearTime_data()
    {
        QTest::addColumn<QString>("unit");
        const QStringList units = { QStringLiteral("&"), QStringLiteral("&#"), QStringLiteral("&#x1"),
            QStringLiteral("&am"), QStringLiteral("& ") };
        for (const QString &unit : units)
            QTest::newRow(qPrintable(unit)) << unit;
    }
    void longRunsDecodeInLinearTime()
    {
        QFETCH(QString, unit);
        // The unit fills about MaxFileBytes characters and x; closes it, so every & has a
        // semicolon somewhere ahead; a decoder that searched forward from each & would cross the
        // rest of the text each time. No unit completes an entity, so the text must come back
        // unchanged.
        const QString value = unit.repeated(AsxReader::MaxFileBytes / unit.size()) + QStringLiteral("x;");
        QElapsedTimer clock;
        clock.start();
        const QString decoded = AsxReader::decodeEntities(value);
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(decoded, value);
    }

    // A playlist of exactly the bound is read (its one reference a megabyte
    // of '&'); one byte more is refused unread, and so is anything that is
    // not a regular file, at once.
    void boundsOfThePlaylistFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size"); // -1: a named pipe; 0: nothing made
        QTest::addColumn<bool>("refused");

        // The file made has exactly size bytes: head, then as many & as fit, then tail.
        QTest::newRow("exactly the bound") << QStringLiteral("list.asx") << AsxReader::MaxFileBytes << false;
        QTest::newRow("one byte under") << QStringLiteral("list.asx") << AsxReader::MaxFileBytes - 1 << false;
        QTest::newRow("one byte over") << QStringLiteral("list.asx") << AsxReader::MaxFileBytes + 1 << true;
        // The name differs from the file made, and with size 0 nothing is made at all.
        QTest::newRow("missing") << QStringLiteral("absent.asx") << qint64(0) << true;
        QTest::newRow("named pipe") << QStringLiteral("list.asx") << qint64(-1) << true;
        // An empty name resolves to the temporary folder itself.
        QTest::newRow("a folder") << QString() << qint64(0) << true;
        // An absolute name is used as it is; /dev/zero gives bytes without end if read.
        QTest::newRow("device node") << QStringLiteral("/dev/zero") << qint64(0) << true;
        // The part before the NUL names a full playlist that exists, so refusing it shows the name
        // is not cut at the NUL.
        QTest::newRow("NUL in the name") << QStringLiteral("list.asx") + QChar(u'\0') + QStringLiteral(".x")
                                         << AsxReader::MaxFileBytes << true;
    }
    void boundsOfThePlaylistFile()
    {
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QFETCH(bool, refused);
        QTemporaryDir dir;
        const QString made = dir.filePath(QStringLiteral("list.asx"));
        const QByteArray head = "<asx><entry><ref href=\"http://radio.example/s?";
        const QByteArray tail = "\"/></entry></asx>";
        // Clamped at 0 for rows that make no file; at the bound the & run fills MaxFileBytes less
        // head and tail.
        const qsizetype ampersands = std::max<qint64>(size - head.size() - tail.size(), 0);
        if (size > 0)
            writeFile(made, head + QByteArray(ampersands, '&') + tail);
        else if (size < 0)
            QVERIFY(makeNamedPipe(made));
        const QString path = QDir::isAbsolutePath(name) ? name : dir.filePath(name);

        AsxReader::Choice choice;
        QElapsedTimer clock;
        clock.start();
        {
            // The watchdog lives only for the read; if it fired, the reader blocked on the pipe.
            PipeWatchdog watchdog(made, std::chrono::seconds(1));
            choice = AsxReader::firstPlayable(path);
            QVERIFY2(!watchdog.fired(), "the reader blocked on a named pipe");
        }
        // The whole read, including decoding a megabyte of &, must take under a second.
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        if (refused) {
            QVERIFY2(choice.url.isEmpty(), qPrintable(choice.url.toString()));
            QVERIFY(!choice.refusal.isEmpty());
        } else {
            QCOMPARE(choice.refusal, QString());
            // A bare & is no entity, so the whole run comes back in the address as written.
            QCOMPARE(choice.url,
                QUrl(QStringLiteral("http://radio.example/s?") + QString(ampersands, QLatin1Char('&'))));
        }
    }

    void tooLargeSaysSo()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big.asx"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // resize makes a file of zero bytes one past the bound; the message compared is the size
        // refusal, word for word.
        QVERIFY(file.resize(AsxReader::MaxFileBytes + 1));
        file.close();
        QCOMPARE(AsxReader::firstPlayable(path).refusal,
            QStringLiteral("the playlist is larger than 1 MiB, far more than any playlist holds"));
    }
};

QTEST_GUILESS_MAIN(TestAsxReader)
#include "tst_asxreader.moc"
