/*
 * Tests the playlist file code with Qt Test in three stages: bytes from a device become lines
 * (readPlaylistLines), lines become folders and entries numbered against the folders already in
 * use (readPlaylist), and folders and entries become bytes again (playlistFileBytes). Each
 * data-driven slot pairs a *_data table of rows with a slot that fetches its columns and compares.
 * The helpers in the anonymous namespace wrap bytes in a QBuffer, build a FolderRegistry from
 * numbered folder texts, and turn a load's results into strings that can be compared. Two devices
 * imitate a disk: one whose every read fails, and one that hands out a few bytes per read and
 * cancels a shared CancelToken at a chosen byte. Several tests write bytes and read them back, so
 * the writer and the reader are checked against each other.
 */
#include "../support/stringlists.h"
#include "core/pltfile.h"

#include <QBuffer>
#include <QTest>

using namespace tunvaro;
using namespace tunvaro::test;

namespace {

// Reads every playlist line of bytes with the reader's default arguments; when outcome is null the
// LinesRead result is dropped and only the lines are returned.
QStringList linesOf(const QByteArray &bytes, LinesRead *outcome = nullptr)
{
    // QBuffer needs a non-const QByteArray pointer, so the const input is copied, and the copy
    // lives until the reading is done.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QStringList lines;
    const LinesRead result = readPlaylistLines(buffer, lines);
    if (outcome)
        *outcome = result;
    return lines;
}

// A device whose every read fails, as a file on a failing disk does.
class BrokenDevice : public QIODevice {
protected:
    // Every read fails with -1 and sets the device's error string; readFailure expects that exact
    // text still to be in errorString() after the reader gives up.
    qint64 readData(char *, qint64) override
    {
        setErrorString(QStringLiteral("Input/output error"));
        return -1;
    }
    // The device is only opened read-only, so writes are refused as well.
    qint64 writeData(const char *, qint64) override { return -1; }
};

// Bytes handed out a few at a time, as a slow disk gives them (unbuffered,
// so each read the reader makes is one read here); the token is cancelled
// by the read that hands out byte cancelAt, or by the read that finds the
// end when cancelAt is the size.
class CancellingBuffer : public QBuffer {
public:
    // piece caps the bytes per read and cancelAt is the byte offset whose read cancels. The
    // cancelled test relies on this token and the one it passes to readPlaylistLines seeing the
    // same cancellation.
    CancellingBuffer(qint64 piece, qint64 cancelAt, CancelToken token)
        : m_piece(piece)
        , m_cancelAt(cancelAt)
        , m_token(std::move(token))
    {
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // The bytes this read hands out: the least of what was asked, the piece and what is left.
        // With piece 8, pos 16 and size 24, n is 8; at pos 24 it is 0.
        const qint64 n = std::min({ maxSize, m_piece, size() - pos() });
        // Cancels when cancelAt falls in [pos, pos + n), or when this is the read at the end (n is
        // 0) and cancelAt equals the size. With 8-byte pieces and cancelAt 8, the read at pos 0
        // covers bytes 0 to 7 and does not cancel; the read at pos 8 does.
        if (m_cancelAt >= pos() && (m_cancelAt < pos() + n || (n == 0 && m_cancelAt == pos())))
            m_token.cancel();
        // The token is cancelled before these bytes are handed over, so the reader only sees the
        // cancel at its next check, after taking them.
        return QBuffer::readData(data, n);
    }

private:
    // Most bytes one read hands out.
    qint64 m_piece;
    // Byte offset whose read cancels the token; a value past the size means it never cancels.
    qint64 m_cancelAt;
    CancelToken m_token;
};

} // namespace

namespace {

// The folders of folder texts ("01-/m/" -> "/m/"), numbered in order.
FolderRegistry registryOf(const QStringList &folderTexts)
{
    // The two-digit number and its dash (three characters) are cut off and only the order of add()
    // sets the numbers, so the texts must run 01, 02, … in order for a row's expected numbers to
    // match.
    FolderRegistry folders;
    for (const QString &text : folderTexts)
        folders.add(text.mid(3));
    return folders;
}

// Folder texts of paths numbered from after inUse on.
QStringList folderTexts(const QStringList &paths, qsizetype inUse)
{
    QStringList texts;
    // Numbers are padded to two digits: with inUse 5, the first path gets "06-". A number of 100
    // or more comes out three digits wide.
    for (qsizetype i = 0; i < paths.size(); ++i)
        texts.append(QStringLiteral("%1-").arg(inUse + i + 1, 2, 10, QLatin1Char('0')) + paths.at(i));
    return texts;
}

// Each entry text ("01-a.mp3") is parsed with EntryOfText, in order.
EntryList entriesOf(const QStringList &texts)
{
    EntryList entries;
    for (const QString &text : texts)
        entries.append(EntryOfText(text));
    return entries;
}

QString restartText(const PlaylistLoad &load)
{
    // A load without a restart entry gives an empty string, which the rows compare against
    // QString().
    return load.restartEntry ? TextOfEntry(*load.restartEntry) : QString();
}

} // namespace

// Each *_data slot fills a table that Qt Test runs the slot of the same name without the suffix
// against, once per row.
class TestPltFile : public QObject {
    Q_OBJECT

private slots:
    // Bytes to lines: line ends, encodings, the byte order mark and the
    // length limit.
    void lines_data()
    {
        // Each row gives the file's bytes and the lines the reader must keep.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("empty file") << QByteArray() << QStringList();
        QTest::newRow("CR LF") << QByteArray("@ 01-a.mp3\r\n# 01-/m/\r\n")
                               << list({ "@ 01-a.mp3", "# 01-/m/" });
        QTest::newRow("LF only") << QByteArray("@ 01-a.mp3\n# 01-/m/\n")
                                 << list({ "@ 01-a.mp3", "# 01-/m/" });
        QTest::newRow("no last line end") << QByteArray("$ 01-a\r\n$ 01-b") << list({ "$ 01-a", "$ 01-b" });
        QTest::newRow("empty lines skipped") << QByteArray("\r\n\n$ 01-b\r\n") << list({ "$ 01-b" });
        // Only lines that begin with "# ", "$ " or "@ " are kept: "#01-x" has no space, "%" and
        // "@@" are other tags, and "plain text" has none. "@ -" still counts as a header line.
        QTest::newRow("only header, folder and entry lines kept")
            << QByteArray("# 01-/m/\r\n#01-x\r\n% 01-y\r\n@@ z\r\n\r\n$ 01-b\r\n@ -\r\nplain text\n")
            << list({ "# 01-/m/", "$ 01-b", "@ -" });
        // Valid UTF-8 is decoded as UTF-8, two- and three-byte sequences alike.
        QTest::newRow("UTF-8") << QByteArray("$ 01-Caf\xC3\xA9 \xE2\x82\xAC.mp3\r\n")
                               << list({ "$ 01-Café €.mp3" });
        // The encoding is chosen line by line: the first line is not valid UTF-8 and is read as
        // Windows-1252, while the second, in the same file, is valid UTF-8 and read as such.
        QTest::newRow("Windows-1252 per line")
            << QByteArray("$ 01-Caf\xE9 \x80\x92.mp3\r\n$ 01-Caf\xC3\xA9.mp3\r\n")
            << list({ "$ 01-Café €’.mp3", "$ 01-Café.mp3" });
        // Only a byte order mark at the start of the file is dropped; one at the start of a later
        // line keeps that line from beginning with a tag, so the line goes.
        QTest::newRow("byte order mark")
            << QByteArray("\xEF\xBB\xBF@ 01-a\r\n\xEF\xBB\xBF$ 01-b\r\n") << list({ "@ 01-a" });
        // A CR alone ends a line as old Mac editors wrote them; no name a
        // playlist line holds has one.
        QTest::newRow("CR alone ends a line") << QByteArray("$ 01-a\rb\r\n") << list({ "$ 01-a" });
        // Lone CRs end every line, and the last CR needs no line after it.
        QTest::newRow("CR only") << QByteArray("@ 01-a\r# 01-/m/\r$ 01-a\r")
                                 << list({ "@ 01-a", "# 01-/m/", "$ 01-a" });
        QTest::newRow("CR only, no last line end")
            << QByteArray("@ 01-a\r# 01-/m/\r$ 01-a") << list({ "@ 01-a", "# 01-/m/", "$ 01-a" });
        QTest::newRow("CR LF, LF and CR mixed") << QByteArray("@ 01-a\r\n# 01-/m/\n$ 01-a\r$ 01-b")
                                                << list({ "@ 01-a", "# 01-/m/", "$ 01-a", "$ 01-b" });
        // The empty line between two CRs is skipped like any blank line.
        QTest::newRow("blank line between CRs")
            << QByteArray("$ 01-a\r\r$ 01-b\r") << list({ "$ 01-a", "$ 01-b" });
        // The CR of a CR LF at the end of one read and its LF at the start
        // of the next (reads are 65,536 bytes) end one line, not two.
        const QByteArray upToChunk = "$ 01-" + QByteArray(65536 - 5 - 1, 'c');
        QTest::newRow("CR LF across two reads")
            << QByteArray(upToChunk + "\r\n$ 01-b\r\n")
            << QStringList { QString::fromLatin1(upToChunk), QStringLiteral("$ 01-b") };
        // Written by Notepad as "Unicode": UTF-16 with its byte order mark.
        const QString text
            = QString::fromUtf8("@ 01-Caf\xC3\xA9.mp3\r\n# 01-/m/\r\n$ 01-Caf\xC3\xA9.mp3\r\n");
        // Every character of text is in the Basic Multilingual Plane, so each is one UTF-16 code
        // unit.
        const QStringList utf16Lines { QString::fromUtf8("@ 01-Caf\xC3\xA9.mp3"), QStringLiteral("# 01-/m/"),
            QString::fromUtf8("$ 01-Caf\xC3\xA9.mp3") };
        // The two byte order marks, little-endian first, that begin each encoded copy.
        QByteArray little("\xFF\xFE");
        QByteArray big("\xFE\xFF");
        // Each code unit is split into its low and high byte, in the order each endianness needs.
        for (const QChar c : text) {
            little.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
            big.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
        }
        QTest::newRow("UTF-16 little-endian") << little << utf16Lines;
        QTest::newRow("UTF-16 big-endian") << big << utf16Lines;
        // The size, 28, is given because of the embedded zero bytes: 2 for the mark and 2 each for
        // the 13 characters of "$ 01-a\r$ 01-b".
        QTest::newRow("UTF-16 CR only")
            << QByteArray("\xFF\xFE$\0 \0\x30\0\x31\0-\0a\0\r\0$\0 \0\x30\0\x31\0-\0b\0", 28)
            << list({ "$ 01-a", "$ 01-b" });
        // The size 10 keeps the zero byte in the array; the reader keeps it in the line as
        // QChar(0) rather than ending the line there.
        QTest::newRow("NUL bytes") << QByteArray("$ 01-a\0b\r\n", 10)
                                   << QStringList { QStringLiteral("$ 01-a") + QChar(0) + QLatin1Char('b') };

        // Exactly MaxPlaylistLineBytes bytes: 5 for "$ 01-" and the rest 'x'.
        const QByteArray longest = "$ 01-" + QByteArray(MaxPlaylistLineBytes - 5, 'x');
        QTest::newRow("longest line kept")
            << QByteArray(longest + "\r\n$ 01-b\r\n")
            << QStringList { QString::fromLatin1(longest), QStringLiteral("$ 01-b") };
        // One byte over the limit drops the whole line, not just its tail, and the lines on either
        // side are kept.
        QTest::newRow("longer line skipped whole")
            << QByteArray("$ 01-a\r\n" + longest + "y\r\n$ 01-b") << list({ "$ 01-a", "$ 01-b" });
        // Reads are 65,536 bytes: a line that spans three of them is skipped
        // whole, and the entry line after it is read.
        QTest::newRow("line longer than two reads, then an entry line")
            << QByteArray("$ 01-a\r\n$ 01-" + QByteArray(2 * 65536, 'x') + "\r\n$ 01-b\r\n")
            << list({ "$ 01-a", "$ 01-b" });
        // An unended line of 0xFF bytes, five times the limit, is dropped and the line before it
        // is kept; the outcome is still Complete.
        QTest::newRow("huge line without end")
            << QByteArray("$ 01-a\n" + QByteArray(5 * MaxPlaylistLineBytes, '\xFF')) << list({ "$ 01-a" });
    }
    // Every row, including those whose long lines are dropped, must end Complete; the outcome
    // starts as Failed so the comparison only passes when the reader sets it.
    void lines()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        LinesRead outcome = LinesRead::Failed;
        QCOMPARE(linesOf(bytes, &outcome), lines);
        QCOMPARE(outcome, LinesRead::Complete);
    }

    // A device read that fails makes the whole reading Failed.
    void readFailure()
    {
        BrokenDevice broken;
        broken.open(QIODevice::ReadOnly);
        QStringList lines;
        QCOMPARE(readPlaylistLines(broken, lines), LinesRead::Failed);
        QCOMPARE(broken.errorString(), QStringLiteral("Input/output error"));
    }

    // The token is looked at before every read and every line: a reading
    // whose token is cancelled stops there with what it read before, and a
    // last line without a line end is kept only when the token still holds
    // at the end.
    void cancelled_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // -1 never cancels; -2 cancels the token before the first read.
        QTest::addColumn<qsizetype>("cancelAt"); // -1: never
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<LinesRead>("outcome");
        // Each line is 6 characters plus CR LF, so with 8-byte pieces each read hands out exactly
        // one line.
        const QByteArray three("$ 01-a\r\n$ 01-b\r\n$ 01-c\r\n"); // 8 bytes a line
        QTest::newRow("never") << three << qsizetype(-1) << list({ "$ 01-a", "$ 01-b", "$ 01-c" })
                               << LinesRead::Complete;
        QTest::newRow("before the first read")
            << three << qsizetype(-2) << QStringList() << LinesRead::Stopped;
        // Offset 0 is in the first read, so nothing is kept.
        QTest::newRow("in the first line") << three << qsizetype(0) << QStringList() << LinesRead::Stopped;
        // Offset 8 is the first byte of the second read, so only the first line is kept.
        QTest::newRow("in the second line")
            << three << qsizetype(8) << list({ "$ 01-a" }) << LinesRead::Stopped;
        // Offset 23 is the LF of the last line, inside the third read (bytes 16 to 23), so that
        // line is not kept.
        QTest::newRow("in the last line")
            << three << qsizetype(23) << list({ "$ 01-a", "$ 01-b" }) << LinesRead::Stopped;
        // Offset 24 is the size: only the read that finds the end cancels, and since every line
        // already ended, all three lines are kept and the reading is Complete.
        QTest::newRow("at the end, every line ended")
            << three << qsizetype(24) << list({ "$ 01-a", "$ 01-b", "$ 01-c" }) << LinesRead::Complete;
        // The size is 8 + 6 = 14; the read at the end cancels, so the unended "$ 01-b" is dropped
        // and the reading is Stopped.
        QTest::newRow("at the end, last line unended")
            << QByteArray("$ 01-a\r\n$ 01-b") << qsizetype(14) << list({ "$ 01-a" }) << LinesRead::Stopped;
    }
    void cancelled()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qsizetype, cancelAt);
        QFETCH(QStringList, lines);
        QFETCH(LinesRead, outcome);
        CancelToken token;
        if (cancelAt == -2)
            token.cancel();
        // A negative cancelAt becomes size + 1, which no read ever covers; for -2 the token was
        // already cancelled above.
        CancellingBuffer device(8, cancelAt < 0 ? bytes.size() + 1 : cancelAt, token);
        device.setData(bytes);
        device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        QStringList read;
        QCOMPARE(readPlaylistLines(device, read, token), outcome);
        QCOMPARE(read, lines);
    }

    // No more entry lines are kept than a playlist takes, the rest counted;
    // folder lines past what could ever be numbered are passed over.
    void lineLimits()
    {
        // One header, one folder line past MaxPlaylistFolderLines, and two entry lines past
        // MaxPlaylistEntries.
        QByteArray bytes("@ 01-a\r\n");
        for (qsizetype i = 0; i < MaxPlaylistFolderLines + 1; ++i)
            bytes += "# 01-/m/\r\n";
        for (qsizetype i = 0; i < MaxPlaylistEntries + 2; ++i)
            bytes += "$ 01-a\r\n";
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QStringList lines;
        // past starts at -1 so the check only passes when the reader writes it.
        qsizetype past = -1;
        QCOMPARE(readPlaylistLines(buffer, lines, {}, &past), LinesRead::Complete);
        // Only the two extra entry lines are counted; the extra folder line is dropped without
        // being counted.
        QCOMPARE(past, qsizetype(2));
        // Kept: the header, MaxPlaylistFolderLines folder lines and MaxPlaylistEntries entry
        // lines, which is every line but the three extras.
        QCOMPARE(lines.size(), 1 + MaxPlaylistFolderLines + MaxPlaylistEntries);
        QCOMPARE(lines.constLast(), QStringLiteral("$ 01-a"));
    }

    // Lines to folders and entries in this run's numbers.
    void read_data()
    {
        // lines are the file's lines; inUse are folder texts already registered and count is the
        // folder count given; newFolders are the folders the file adds, numbered after inUse;
        // header and restart are the header as read and the restart entry's text; countAfter is
        // the folder count afterwards.
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("inUse");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("newFolders");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("restart");
        QTest::addColumn<int>("countAfter");

        // The header names folder 02's track, and the entries use both folders, one of them twice.
        const QStringList twoFolders = list({ "@ 02-track07.mp3", "# 01-/m/", "# 02-/s/old/",
            "$ 01-intro.wav", "$ 02-track07.mp3", "$ 01-finale.mp3" });
        // With nothing in use, the file's numbers are kept as they are.
        QTest::newRow("fresh start") << twoFolders << QStringList() << 0 << list({ "01-/m/", "02-/s/old/" })
                                     << list({ "01-intro.wav", "02-track07.mp3", "01-finale.mp3" })
                                     << QStringLiteral("02-track07.mp3") << QStringLiteral("02-track07.mp3")
                                     << 2;

        // Folder Q is in use as 05 and P is new: P becomes 06.
        QTest::newRow("maintained") << list({ "@ 01-p.mp3", "# 01-/P/", "# 02-/Q/", "$ 02-q.mp3",
            "$ 01-p.mp3" }) << list({ "01-/a/", "02-/b/", "03-/c/", "04-/d/", "05-/Q/" })
                                    << 5 << list({ "06-/P/" }) << list({ "05-q.mp3", "06-p.mp3" })
                                    << QStringLiteral("01-p.mp3") << QStringLiteral("06-p.mp3") << 6;

        // "/Q" without its slash and "/q/" in lower case both differ from the "/Q/" in use, so
        // both are new (02 and 03); paths are compared exactly. Without a header line, header and
        // restart are empty.
        QTest::newRow("paths compared exactly")
            << list({ "# 01-/Q", "# 02-/q/", "$ 01-a", "$ 02-b" }) << list({ "01-/Q/" }) << 1
            << list({ "02-/Q", "03-/q/" }) << list({ "02-a", "03-b" }) << QString() << QString() << 3;

        // The header's folder 07 has a folder line and becomes 01, so the restart entry is "01-"
        // with an empty name while the header stays as read.
        QTest::newRow("header without name")
            << list({ "@ 07-", "# 07-/m/", "$ 07-a" }) << QStringList() << 0 << list({ "01-/m/" })
            << list({ "01-a" }) << QStringLiteral("07-") << QStringLiteral("01-") << 1;

        // The blank and too-short lines are passed over; the bare "@ -" comes first and gives an
        // empty header, so the later "@ 01-late.mp3" is not taken as the header.
        QTest::newRow("bare header and short lines")
            << list({ "@ -", "", "@", "# 0", "$ 0", "x", "@ 01-late.mp3", "# 01-/m/", "$ 01-a" })
            << QStringList() << 0 << list({ "01-/m/" }) << list({ "01-a" }) << QString() << QString() << 1;

        // Only the first header line is used; the restart entry follows it to "01-a".
        QTest::newRow("second header ignored")
            << list({ "@ 01-a", "# 01-/m/", "@ 01-b", "$ 01-a", "$ 01-b" }) << QStringList() << 0
            << list({ "01-/m/" }) << list({ "01-a", "01-b" }) << QStringLiteral("01-a")
            << QStringLiteral("01-a") << 1;

        // An entry is dropped when its folder number has no folder line before it: "$ 01-early"
        // comes before "# 01-/m/", and 09 never has one.
        QTest::newRow("entry before its folder dropped")
            << list({ "$ 01-early", "# 01-/m/", "$ 01-late", "$ 09-nowhere" }) << QStringList() << 0
            << list({ "01-/m/" }) << list({ "01-late" }) << QString() << QString() << 1;

        // A folder line after entries still serves the entries that follow it.
        QTest::newRow("folder line after entries taken")
            << list({ "# 01-/m/", "$ 01-a", "# 02-/n/", "$ 02-b" }) << QStringList() << 0
            << list({ "01-/m/", "02-/n/" }) << list({ "01-a", "02-b" }) << QString() << QString() << 2;

        // With no folder lines every entry is dropped and no folder is added, yet the header and
        // the restart text keep the header as read.
        QTest::newRow("no folder lines")
            << list({ "@ 01-a", "$ 01-a", "$ 02-b" }) << QStringList() << 0 << QStringList() << QStringList()
            << QStringLiteral("01-a") << QStringLiteral("01-a") << 0;

        // The header names 04, which no folder line of the file defines, so the restart text keeps
        // 04 even though 04 is in use for /z/; the file's own 01 becomes 05.
        QTest::newRow("header of an unknown folder stays as read")
            << list({ "@ 04-x", "# 01-/m/" }) << list({ "01-/w/", "02-/x/", "03-/y/", "04-/z/" }) << 4
            << list({ "05-/m/" }) << QStringList() << QStringLiteral("04-x") << QStringLiteral("04-x") << 5;

        // Two lines give 01: the first (/m/) serves the entries, yet the second path is still
        // added as a new folder, 02.
        QTest::newRow("first of two folder lines with one number wins")
            << list({ "# 01-/m/", "# 01-/n/", "$ 01-a" }) << QStringList() << 0
            << list({ "01-/m/", "02-/n/" }) << list({ "01-a" }) << QString() << QString() << 2;

        // A path already taken from this file keeps its one number: entries under the file's 02 go
        // to 01.
        QTest::newRow("one path twice keeps one number")
            << list({ "# 01-/m/", "# 02-/m/", "$ 02-a" }) << QStringList() << 0 << list({ "01-/m/" })
            << list({ "01-a" }) << QString() << QString() << 1;

        // "#01-" and "$01-" have no space after the tag and "%" is no tag at all, so only "#
        // 01-/m/" and "$ 01-b" count.
        QTest::newRow("other tags ignored")
            << list({ "#01-/m/", "% 01-/m/", "$01-a", "# 01-/m/", "$ 01-b" }) << QStringList() << 0
            << list({ "01-/m/" }) << list({ "01-b" }) << QString() << QString() << 1;

        // Backslash paths with drive letters and UTF-8 names pass through unchanged.
        QTest::newRow("windows playlist")
            << list({ "@ 02-Caf\xC3\xA9.mp3", "# 01-C:\\Music\\", "# 02-D:\\Old Songs\\",
                   "$ 02-Caf\xC3\xA9.mp3", "$ 01-b.wma" })
            << QStringList() << 0 << list({ "01-C:\\Music\\", "02-D:\\Old Songs\\" })
            << list({ "02-Caf\xC3\xA9.mp3", "01-b.wma" }) << QString::fromUtf8("02-Caf\xC3\xA9.mp3")
            << QString::fromUtf8("02-Caf\xC3\xA9.mp3") << 2;

        // The folder count may be past the folders shown (a refused 99th
        // folder leaves it there); afterwards it is the highest in use.
        QTest::newRow("count recomputed") << list({ "# 01-/known/" }) << list({ "01-/known/" }) << 40
                                          << QStringList() << QStringList() << QString() << QString() << 1;
    }
    void read()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, inUse);
        QFETCH(int, count);
        // The registry is rebuilt from inUse each row, so folder numbers match the texts' order.
        const PlaylistLoad load = readPlaylist(lines, registryOf(inUse), count);
        // newFolders holds bare paths; folderTexts numbers them after the folders in use to
        // compare with the row.
        QTEST(folderTexts(load.newFolders, inUse.size()), "newFolders");
        QTEST(TextsOfEntries(load.entries), "entries");
        QTEST(load.header, "header");
        QTEST(restartText(load), "restart");
        QTEST(load.folderCount, "countAfter");
        // No row here refuses a folder; folderLimit covers that.
        QVERIFY(!load.folderRefused);
    }

    // Which lines make a file a playlist at all: anything else (a text
    // file chosen by mistake) is refused before it changes the player.
    void givesPlaylist_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("gives");
        // An empty line list is not a playlist.
        QTest::newRow("nothing") << QStringList() << false;
        QTest::newRow("bare header of an empty playlist") << list({ "@ -" }) << true;
        QTest::newRow("header") << list({ "@ 01-a.mp3" }) << true;
        QTest::newRow("folder line alone") << list({ "# 01-/m/" }) << true;
        QTest::newRow("entry line alone") << list({ "$ 01-a" }) << true;
        // "$ 0", "# 1" and "@ " are too short to take apart, whereas the bare header "@ -" and "$
        // 01" (four characters, the shortest entry line) are enough.
        QTest::newRow("tags too short to take apart") << list({ "$ 0", "# 1", "@ " }) << false;
        QTest::newRow("shortest entry line") << list({ "$ 01" }) << true;
        QTest::newRow("other tags") << list({ "% 01-a", "#01-/m/" }) << false;
    }
    void givesPlaylist()
    {
        QFETCH(QStringList, lines);
        QTEST(linesGivePlaylist(lines), "gives");
        // linesGivePlaylist and readPlaylist's givesPlaylist must agree on every row.
        QTEST(readPlaylist(lines, {}, 0).givesPlaylist, "gives");
    }

    // Names and paths that no file here can have are left out and counted,
    // with every entry of a folder whose own path is too long; entries past
    // the room left are counted apart.
    void bounds_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<qsizetype>("room");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<qsizetype>("leftOut");
        QTest::addColumn<qsizetype>("pastLimit");
        // 251 + 4 = 255 bytes, all ASCII.
        const QString name255 = QString(251, QLatin1Char('n')) + QStringLiteral(".mp3");
        const QString name256 = QLatin1Char('n') + name255;
        // "é" is two bytes: 128 of them are 256 bytes in 128 characters.
        const QString wide256 = QString(126, QChar(0xE9)) + QStringLiteral(".mp3");
        QTest::newRow("name of 255 bytes")
            << QStringList { QStringLiteral("# 01-/m/"), QStringLiteral("$ 01-") + name255 }
            << MaxPlaylistEntries << QStringList { QStringLiteral("01-") + name255 } << qsizetype(0)
            << qsizetype(0);
        // One byte over: the entry is left out and counted in leftOut, not pastLimit.
        QTest::newRow("name of 256 bytes")
            << QStringList { QStringLiteral("# 01-/m/"), QStringLiteral("$ 01-") + name256 }
            << MaxPlaylistEntries << QStringList() << qsizetype(1) << qsizetype(0);
        QTest::newRow("256 bytes in 130 characters")
            << QStringList { QStringLiteral("# 01-/m/"), QStringLiteral("$ 01-") + wide256 }
            << MaxPlaylistEntries << QStringList() << qsizetype(1) << qsizetype(0);
        // "/" + 15 folders of 255 bytes each with their slashes = 3,841;
        // one more folder of 254 makes the folder path 4,096 bytes with its
        // last slash, so that a one-byte name is one past.
        QString longFolder = QStringLiteral("/");
        for (int i = 0; i < 15; ++i)
            longFolder += QString(255, QLatin1Char('d')) + QLatin1Char('/');
        // 3,841 + 254 = 4,095 bytes without a last slash.
        const QString folder4095 = longFolder + QString(254, QLatin1Char('e'));
        const QString folder4096 = folder4095 + QLatin1Char('/');
        QCOMPARE(folder4096.toUtf8().size(), 4096);
        // A one-byte name after a 4,096-byte folder makes 4,097, one past.
        QTest::newRow("folder of 4,096 bytes, name past it")
            << QStringList { QStringLiteral("# 01-") + folder4096, QStringLiteral("$ 01-a") }
            << MaxPlaylistEntries << QStringList() << qsizetype(1) << qsizetype(0);
        // 3,841 + 253 + 1 = 4,095 bytes, so with "a" the path is exactly 4,096 and kept.
        const QString folder4095b = longFolder + QString(253, QLatin1Char('e')) + QLatin1Char('/');
        QTest::newRow("path of exactly 4,096 bytes")
            << QStringList { QStringLiteral("# 01-") + folder4095b, QStringLiteral("$ 01-a") }
            << MaxPlaylistEntries << QStringList { QStringLiteral("01-a") } << qsizetype(0) << qsizetype(0);
        // The 4,098-byte folder is left out with both of its entries (leftOut 2) and is not
        // numbered, so /m/ becomes the new folder 01 and its entry reads "01-b".
        QTest::newRow("folder path past 4,096 bytes takes its entries along")
            << QStringList { QStringLiteral("# 01-") + folder4096 + QLatin1Char('f') + QLatin1Char('/'),
                   QStringLiteral("# 02-/m/"), QStringLiteral("$ 01-a"), QStringLiteral("$ 02-b"),
                   QStringLiteral("$ 01-c") }
            << MaxPlaylistEntries << QStringList { QStringLiteral("01-b") } << qsizetype(2) << qsizetype(0);
        // A single folder component of 256 bytes leaves its entry out, like a name that long.
        QTest::newRow("folder name of 256 bytes")
            << QStringList { QStringLiteral("# 01-/") + name256 + QLatin1Char('/'), QStringLiteral("$ 01-a") }
            << MaxPlaylistEntries << QStringList() << qsizetype(1) << qsizetype(0);
        // A name holding a slash is left out and counted.
        QTest::newRow("a slash in an entry's name")
            << QStringList { QStringLiteral("# 01-/m/"), QStringLiteral("$ 01-sub/a.mp3") }
            << MaxPlaylistEntries << QStringList() << qsizetype(1) << qsizetype(0);
        // One folder and three entries, to test the room given.
        const QStringList three { QStringLiteral("# 01-/m/"), QStringLiteral("$ 01-a"),
            QStringLiteral("$ 01-b"), QStringLiteral("$ 01-c") };
        // Room for exactly three takes all three, with nothing counted.
        QTest::newRow("room for exactly all")
            << three << qsizetype(3)
            << QStringList { QStringLiteral("01-a"), QStringLiteral("01-b"), QStringLiteral("01-c") }
            << qsizetype(0) << qsizetype(0);
        // Room for two takes the first two; the third is counted in pastLimit, not leftOut.
        QTest::newRow("room for one less")
            << three << qsizetype(2) << QStringList { QStringLiteral("01-a"), QStringLiteral("01-b") }
            << qsizetype(0) << qsizetype(1);
        // With no room every entry is counted as past the limit.
        QTest::newRow("no room") << three << qsizetype(0) << QStringList() << qsizetype(0) << qsizetype(3);
    }
    // An entry whose name or folder holds a character no playlist line can
    // hold (a file may have such a name) is taken but counted, since a
    // playlist written now would leave it out.
    void unwritable_data()
    {
        // entries are the texts the load must take and unwritable the number of them the writer
        // would leave out.
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<qsizetype>("unwritable");
        // A no-break space is no control character, so neither name is counted.
        QTest::newRow("plain names")
            << QStringList { QStringLiteral("# 01-/m/"), QStringLiteral("$ 01-a.mp3"),
                   QStringLiteral("$ 01-Café \u00A0.mp3") }
            << QStringList { QStringLiteral("01-a.mp3"), QStringLiteral("01-Café \u00A0.mp3") } << qsizetype(0);
        // The tab entry is still taken and counted, and the entry after it is unaffected.
        QTest::newRow("a tab in a name")
            << QStringList { QStringLiteral("# 01-/m/"), QStringLiteral("$ 01-a\tb.mp3"), QStringLiteral("$ 01-c.mp3") }
            << QStringList { QStringLiteral("01-a\tb.mp3"), QStringLiteral("01-c.mp3") } << qsizetype(1);
        QTest::newRow("U+001F, the last control character below the space")
            << QStringList { QStringLiteral("# 01-/m/"), QStringLiteral("$ 01-a\x1f.mp3") }
            << QStringList { QStringLiteral("01-a\x1f.mp3") } << qsizetype(1);
        QTest::newRow("U+009F, the last of the C1 range")
            << QStringList { QStringLiteral("# 01-/m/"), QStringLiteral("$ 01-a\u009F.mp3") }
            << QStringList { QStringLiteral("01-a\u009F.mp3") } << qsizetype(1);
        QTest::newRow("U+00A0, just past it")
            << QStringList { QStringLiteral("# 01-/m/"), QStringLiteral("$ 01-a\u00A0.mp3") }
            << QStringList { QStringLiteral("01-a\u00A0.mp3") } << qsizetype(0);
        // The folder holding U+0001 is still numbered 01, and each of its two entries is counted,
        // while 02's entry is not.
        QTest::newRow("a control character in a folder counts each of its entries")
            << QStringList { QStringLiteral("# 01-/m\x01/"), QStringLiteral("# 02-/n/"), QStringLiteral("$ 01-a.mp3"),
                   QStringLiteral("$ 02-b.mp3"), QStringLiteral("$ 01-c.mp3") }
            << QStringList { QStringLiteral("01-a.mp3"), QStringLiteral("02-b.mp3"), QStringLiteral("01-c.mp3") }
            << qsizetype(2);
        // A folder the writer cannot hold adds nothing to the count when it has no entries.
        QTest::newRow("a folder with one and no entries")
            << QStringList { QStringLiteral("# 01-/m\x01/"), QStringLiteral("# 02-/n/"), QStringLiteral("$ 02-b.mp3") }
            << QStringList { QStringLiteral("02-b.mp3") } << qsizetype(0);
    }
    void unwritable()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, entries);
        // An empty registry and a count of 0 keep the file's numbers.
        const PlaylistLoad load = readPlaylist(lines, {}, 0);
        QCOMPARE(TextsOfEntries(load.entries), entries);
        // Unwritable entries are taken, not left out.
        QCOMPARE(load.leftOut, 0);
        QTEST(load.unwritable, "unwritable");

        // Written as a playlist and read back, exactly those are gone.
        QStringList folders;
        // FolderText numbers each new folder from 1, matching the file's numbers.
        for (qsizetype i = 0; i < load.newFolders.size(); ++i)
            folders.append(FolderText(int(i + 1), load.newFolders.at(i)));
        // Written with header tag "01" and no name, then read back.
        const PlaylistLoad back = readPlaylist(
            linesOf(playlistFileBytes(QStringLiteral("01"), QString(), folders, TextsOfEntries(load.entries))), {},
            0);
        // The writer drops exactly the counted entries, and none of what is left is unwritable.
        QCOMPARE(back.entries.size(), load.entries.size() - load.unwritable);
        QCOMPARE(back.unwritable, 0);
    }

    void bounds()
    {
        QFETCH(QStringList, lines);
        QFETCH(qsizetype, room);
        // room is the fourth argument: how many entries may still be added.
        const PlaylistLoad load = readPlaylist(lines, {}, 0, room);
        QTEST(TextsOfEntries(load.entries), "entries");
        QTEST(load.leftOut, "leftOut");
        QTEST(load.pastLimit, "pastLimit");
    }

    // With 97 folders in use, the file's first new folder is 98; the next
    // ones would be 99 and more: refused, their entries and the header that
    // names one of them dropped. Hundreds of folder lines are no trouble.
    void folderLimit()
    {
        // Folders 01 to 97 are in use, each "/in/k/".
        QStringList inUse;
        for (int k = 1; k <= 97; ++k)
            inUse.append(QStringLiteral("%1-/in/%2/").arg(k, 2, 10, QLatin1Char('0')).arg(k));
        QStringList lines { QStringLiteral("@ 03-c.mp3") };
        // k % 100 gives numbers 00 to 99 three times over, each with its own new path; only
        // "00-/new/0/" is taken, as 98, and every later new path would need 99 or more.
        for (int k = 0; k < 300; ++k)
            lines.append(QStringLiteral("# %1-/new/%2/").arg(k % 100, 2, 10, QLatin1Char('0')).arg(k));
        // Entries under 00, 01, 03 and 50: only 00 has a folder that was taken.
        lines << QStringLiteral("# 50-/in/50/") << QStringLiteral("$ 00-a.mp3")
              << QStringLiteral("$ 01-b.mp3") << QStringLiteral("$ 03-c.mp3") << QStringLiteral("$ 50-d.mp3");

        const PlaylistLoad load = readPlaylist(lines, registryOf(inUse), 97);
        QVERIFY(load.folderRefused);
        QCOMPARE(load.newFolders, list({ "/new/0/" }));
        // Folder line 50 came first with a new path and was refused, so the
        // later line 50 for a folder in use does not serve its entries.
        QCOMPARE(TextsOfEntries(load.entries), list({ "98-a.mp3" }));
        // The header stays as read even though its folder was refused.
        QCOMPARE(load.header, QStringLiteral("03-c.mp3"));
        // The header names the refused folder 03, so there is no restart entry.
        QVERIFY(!load.restartEntry);
        // The count moves up only by the one folder taken.
        QCOMPARE(load.folderCount, 98);
    }

    // Opened onto another program's playlist of 131 folders: a folder in
    // use keeps its three-digit number, a new one is refused.
    void foldersInUsePastTheLimit()
    {
        // add() order numbers these folders 1 to 131, so "/album/k/" is k.
        FolderRegistry inUse;
        for (int k = 1; k <= 131; ++k)
            inUse.add(QStringLiteral("/album/%1/").arg(k));
        // The file numbers its folders 01 to 03; /new/ would need number 132.
        const QStringList lines = list({ "@ 02-b.mp3", "# 01-/new/", "# 02-/album/131/", "# 03-/album/99/",
            "$ 01-a.mp3", "$ 02-b.mp3", "$ 03-c.mp3" });
        const PlaylistLoad load = readPlaylist(lines, inUse, 131);
        QVERIFY(load.folderRefused);
        QCOMPARE(load.newFolders, QStringList());
        // "a.mp3" goes with the refused /new/; the others take the numbers in use, three digits
        // included.
        QCOMPARE(TextsOfEntries(load.entries), list({ "131-b.mp3", "99-c.mp3" }));
        QCOMPARE(restartText(load), QStringLiteral("131-b.mp3"));
        // Refusing /new/ leaves the count where it was.
        QCOMPARE(load.folderCount, 131);
    }

    // Which names a playlist line holds, at each edge of the control ranges.
    void lineCanHold_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("held");
        QTest::addColumn<QString>("shown");
        // One UTF-16 code unit as a string, so lone surrogates can be built.
        const auto one = [](char16_t c) { return QString(QChar(c)); };
        // Every control code from U+0000 to U+001F, DEL and U+0080 to U+009F is refused; the row
        // edges U+0020, U+007E and U+00A0 are held.
        QTest::newRow("empty") << QString() << true << QString();
        QTest::newRow("plain path") << QStringLiteral("/m/a b.mp3") << true << QStringLiteral("/m/a b.mp3");
        // Controls without a short escape are shown as \x with two upper-case hex digits.
        QTest::newRow("NUL") << one(0x00) << false << QStringLiteral("\\x00");
        // Tab, line feed and CR are shown as \t, \n and \r.
        QTest::newRow("tab") << one(0x09) << false << QStringLiteral("\\t");
        QTest::newRow("line feed") << QStringLiteral("a\nb") << false << QStringLiteral("a\\nb");
        QTest::newRow("carriage return") << QStringLiteral("a\r") << false << QStringLiteral("a\\r");
        QTest::newRow("U+001F") << one(0x1F) << false << QStringLiteral("\\x1F");
        QTest::newRow("space U+0020") << one(0x20) << true << QStringLiteral(" ");
        QTest::newRow("tilde U+007E") << one(0x7E) << true << QStringLiteral("~");
        QTest::newRow("DEL U+007F") << one(0x7F) << false << QStringLiteral("\\x7F");
        QTest::newRow("C1 U+0080") << one(0x80) << false << QStringLiteral("\\x80");
        QTest::newRow("next line U+0085") << one(0x85) << false << QStringLiteral("\\x85");
        QTest::newRow("C1 U+009F") << one(0x9F) << false << QStringLiteral("\\x9F");
        QTest::newRow("no-break space U+00A0") << one(0xA0) << true << one(0xA0);
        // Line separator and replacement character are not controls and are held as they are.
        QTest::newRow("line separator U+2028") << one(0x2028) << true << one(0x2028);
        QTest::newRow("replacement U+FFFD") << one(0xFFFD) << true << one(0xFFFD);
        QTest::newRow("surrogate pair")
            << QStringLiteral("\U0001F600") << true << QStringLiteral("\U0001F600");
        QTest::newRow("lone high surrogate") << one(0xD83D) << false << QStringLiteral("\\uD83D");
        QTest::newRow("lone low surrogate")
            << one(0xDE00) + QLatin1Char('a') << false << QStringLiteral("\\uDE00a");
        QTest::newRow("pair reversed")
            << one(0xDE00) + one(0xD83D) << false << QStringLiteral("\\uDE00\\uD83D");
        // A backslash already in the text is neither refused nor changed, so shown text can read
        // like an escape.
        QTest::newRow("backslash kept") << QStringLiteral("a\\n") << true << QStringLiteral("a\\n");
    }
    void lineCanHold()
    {
        QFETCH(QString, text);
        QTEST(playlistLineCanHold(text), "held");
        QTEST(withControlsShown(text), "shown");
    }

    void headerFolder_data()
    {
        // current is the index of the entry playing and file is the header's name; "07" is the tag
        // used when no entry matches.
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("tag");
        const QStringList songs = list({ "01-my song.mp3", "02-song.mp3", "03-intro.mp3", "04-intro.mp3" });
        // Entry 3's name is "intro.mp3", so its tag 04 wins over entry 2, which has the same name.
        QTest::newRow("current entry") << songs << 3 << QStringLiteral("intro.mp3") << QStringLiteral("04");
        // Entry 0 does not match, so the first entry whose whole name matches, index 2, gives 03.
        QTest::newRow("first whole name")
            << songs << 0 << QStringLiteral("intro.mp3") << QStringLiteral("03");
        // A whole-name match (entry 1) beats an earlier entry that only ends with the name ("my
        // song.mp3").
        QTest::newRow("whole name before an ending")
            << songs << 0 << QStringLiteral("song.mp3") << QStringLiteral("02");
        // No whole name is "ong.mp3"; the first entry that ends with it gives 01.
        QTest::newRow("ending of a name") << songs << 0 << QStringLiteral("ong.mp3") << QStringLiteral("01");
        QTest::newRow("entry text as Open left it")
            << songs << 0 << QStringLiteral("02-song.mp3") << QStringLiteral("02");
        // An empty name takes the first entry's tag whatever the current index.
        QTest::newRow("empty name takes the first") << songs << 2 << QString() << QStringLiteral("01");
        QTest::newRow("not found keeps the tag")
            << songs << 0 << QStringLiteral("x.mp3") << QStringLiteral("07");
        QTest::newRow("empty playlist keeps the tag")
            << QStringList() << 0 << QString() << QStringLiteral("07");
        // An index past the end is passed over and the name search decides.
        QTest::newRow("index past the end")
            << songs << 9 << QStringLiteral("intro.mp3") << QStringLiteral("03");
    }
    void headerFolder()
    {
        QFETCH(QStringList, entries);
        QFETCH(int, current);
        QFETCH(QString, file);
        // "07" is the tag returned when nothing matches or the list is empty.
        QTEST(headerFolderTag(entriesOf(entries), current, file, QStringLiteral("07")), "tag");
    }

    void write_data()
    {
        // tag and name make the header line; folders and entries are the folder texts and entry
        // texts to write.
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QByteArray>("bytes");
        // A header line, then folder lines, then entry lines, each ending in CR LF.
        QTest::newRow("two folders, three entries")
            << QStringLiteral("02") << QStringLiteral("track07.mp3") << list({ "01-/m/", "02-/s/old/" })
            << list({ "01-intro.wav", "02-track07.mp3", "01-finale.mp3" })
            << QByteArray("@ 02-track07.mp3\r\n# 01-/m/\r\n# 02-/s/old/\r\n$ 01-intro.wav\r\n"
                          "$ 02-track07.mp3\r\n$ 01-finale.mp3\r\n");
        // An empty name still writes the header's tag and dash.
        QTest::newRow("name not kept") << QStringLiteral("02") << QString() << list({ "01-/m/" })
                                       << list({ "01-a" }) << QByteArray("@ 02-\r\n# 01-/m/\r\n$ 01-a\r\n");
        // With no tag the header is the bare "@ -".
        QTest::newRow("nothing played yet")
            << QString() << QString() << QStringList() << QStringList() << QByteArray("@ -\r\n");
        // Text is written as UTF-8 without a byte order mark.
        QTest::newRow("UTF-8") << QStringLiteral("01") << QString::fromUtf8("Caf\xC3\xA9.mp3")
                               << list({ "01-/m\xC3\xBCsik/" }) << QStringList()
                               << QByteArray("@ 01-Caf\xC3\xA9.mp3\r\n# 01-/m\xC3\xBCsik/\r\n");

        // Nothing is written that would read back as other lines.
        QTest::newRow("entry with a line break left out")
            << QStringLiteral("01") << QStringLiteral("a.mp3") << list({ "01-/m/" })
            << list({ "01-a.mp3", "01-b\nc.mp3", "01-d.mp3" })
            << QByteArray("@ 01-a.mp3\r\n# 01-/m/\r\n$ 01-a.mp3\r\n$ 01-d.mp3\r\n");
        // Folder 02 keeps its number after folder 01 is left out, and the header still names it.
        QTest::newRow("folder with a control character left out with its entries")
            << QStringLiteral("02") << QStringLiteral("b.mp3") << list({ "01-/bad\x1B/", "02-/m/" })
            << list({ "01-a.mp3", "02-b.mp3", "01-c.mp3" })
            << QByteArray("@ 02-b.mp3\r\n# 02-/m/\r\n$ 02-b.mp3\r\n");
        // The header's name is dropped but its tag is written.
        QTest::newRow("header name with a CR not kept")
            << QStringLiteral("01") << QStringLiteral("x\r.mp3") << list({ "01-/m/" }) << QStringList()
            << QByteArray("@ 01-\r\n# 01-/m/\r\n");
        // The entry with the lone surrogate is dropped; nothing else changes.
        QTest::newRow("lone surrogate left out")
            << QStringLiteral("01") << QString() << list({ "01-/m/" })
            << QStringList { QStringLiteral("01-") + QChar(0xD800) + QStringLiteral(".mp3") }
            << QByteArray("@ 01-\r\n# 01-/m/\r\n");
        // "$ " adds 2 bytes, so "$ 01-" plus MaxPlaylistLineBytes - 5 'x' is exactly the limit;
        // the entry one byte longer is left out.
        const QString longest = QStringLiteral("01-") + QString(MaxPlaylistLineBytes - 5, QLatin1Char('x'));
        QTest::newRow("longest entry kept, longer left out")
            << QStringLiteral("01") << QString() << QStringList()
            << QStringList { longest, longest + QLatin1Char('y') }
            << QByteArray("@ 01-\r\n$ " + longest.toLatin1() + "\r\n");
    }
    void write()
    {
        QFETCH(QString, tag);
        QFETCH(QString, name);
        QFETCH(QStringList, folders);
        QFETCH(QStringList, entries);
        QFETCH(QByteArray, bytes);
        QCOMPARE(playlistFileBytes(tag, name, folders, entries), bytes);
    }

    // What is written reads back to the same folders, entries and header.
    void roundTrip()
    {
        // Non-ASCII letters and a space in paths, plus an entry listed twice.
        const QStringList folders = list({ "01-/home/ann/Müsic/", "02-/srv/a b/" });
        const QStringList entries = list({ "02-b é.mp3", "01-a.wav", "02-b é.mp3" });
        // The written lines are read back through the byte reader, as a file would be.
        const QStringList lines
            = linesOf(playlistFileBytes(QStringLiteral("02"), QStringLiteral("b é.mp3"), folders, entries));
        // Nothing in use, so the numbers come back as written.
        const PlaylistLoad load = readPlaylist(lines, {}, 0);
        QCOMPARE(folderTexts(load.newFolders, 0), folders);
        QCOMPARE(TextsOfEntries(load.entries), entries);
        // The header's tag and name lead back to the entry "02-b é.mp3".
        QCOMPARE(restartText(load), QStringLiteral("02-b é.mp3"));
    }

    // A Windows-1252 line that read as control characters (its five
    // undefined bytes) is not written back: it would read as other text.
    void undefinedBytesNotWrittenBack()
    {
        // Both entries are taken on reading; the one with \x81 holds a control character after
        // decoding.
        const QStringList lines = linesOf(QByteArray("# 01-/m/\r\n$ 01-a\x81.mp3\r\n$ 01-b\x80.mp3\r\n"));
        const PlaylistLoad load = readPlaylist(lines, {}, 0);
        QCOMPARE(load.entries.size(), 2);
        // Written again with header tag "01", then read back.
        const PlaylistLoad back
            = readPlaylist(linesOf(playlistFileBytes(QStringLiteral("01"), QString(),
                               folderTexts(load.newFolders, 0), TextsOfEntries(load.entries))),
                {}, 0);
        // Only the entry without a control character comes back.
        QCOMPARE(TextsOfEntries(back.entries), QStringList { QStringLiteral("01-b\u20AC.mp3") });
    }
};

// Runs the tests under a QCoreApplication, with no GUI; the .moc include after it supplies the
// meta-object code for the Q_OBJECT class defined in this file.
QTEST_GUILESS_MAIN(TestPltFile)
#include "tst_pltfile.moc"
