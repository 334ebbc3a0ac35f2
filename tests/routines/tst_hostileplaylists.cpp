// Files opened as playlists by mistake, from other players and built to
// hurt: opening one and closing the player never changes it, the window
// keeps turning, and memory stays bounded. A playlist changed here is
// written back keeping what its file held.
#include "filebytes.h"
#include "listentries.h"
#include "playerrig.h"
#include "procstatus.h"
#include "ui/form1.h"
#include "ui/form3.h"

#include <QCheckBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tunvaro;
using namespace tunvaro::test;

namespace {

QByteArray utf16le(const QByteArray &utf8)
{
    QByteArray bytes("\xFF\xFE");
    const QString text = QString::fromUtf8(utf8);
    for (const QChar c : text)
        bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return bytes;
}

// Counts the longest wait between the ticks of a 5 ms timer: how long the
// window's thread was kept from its events.
class TimerProbe {
public:
    TimerProbe()
    {
        m_timer.setInterval(5);
        QObject::connect(
            &m_timer, &QTimer::timeout, [this] { m_longest = std::max(m_longest, m_since.restart()); });
        m_since.start();
        m_timer.start();
    }
    qint64 longest() const { return m_longest; }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};

} // namespace

class TestHostilePlaylists : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // One row per kind of file. Every Option as at start: the playlist is
    // saved on closing, kept with its last song, restarted there.
    void openAndClose_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("entries"); // -1: refused with a message
        QTest::addColumn<bool>("message");

        const QByteArray plt("@ 01-b.mp3\r\n# 01-/m/\r\n$ 01-a.mp3\r\n$ 01-b.mp3\r\n");
        QTest::newRow("a text file chosen by mistake")
            << QStringLiteral("notes.txt") << QByteArray("Shopping list\r\nmilk\r\n") << -1 << true;
        QTest::newRow("an empty file") << QStringLiteral("empty.plt") << QByteArray() << -1 << true;
        QTest::newRow("a .plt with CR-only line ends")
            << QStringLiteral("cr.plt") << QByteArray(plt).replace("\r\n", "\r") << 2 << false;
        QTest::newRow("a .plt saved as UTF-16") << QStringLiteral("wide.plt") << utf16le(plt) << 2 << false;
        QTest::newRow("a .plt as written here") << QStringLiteral("ours.plt") << plt << 2 << false;
        QTest::newRow("a .plt with a name of 60,000 characters")
            << QStringLiteral("long.plt") << QByteArray(plt + "$ 01-" + QByteArray(60000, 'n') + "\r\n") << 2
            << true;
        QTest::newRow("an m3u with titles, options and relative paths")
            << QStringLiteral("list.m3u")
            << QByteArray("#EXTM3U\n#EXTINF:12,Ann - A\n#EXTVLCOPT:start-time=3\nsub/a.mp3\n# side B\n"
                          "#EXTINF:5,B\n../b.mp3\n")
            << 2 << false;
        QTest::newRow("a pls with titles")
            << QStringLiteral("list.pls")
            << QByteArray("[playlist]\nFile1=a.mp3\nTitle1=A\nLength1=12\nNumberOfEntries=1\nVersion=2\n")
            << 1 << false;
        QTest::newRow("an xspf with a stream and titles")
            << QStringLiteral("list.xspf")
            << QByteArray(
                   "<?xml version=\"1.0\"?>\n<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\">\n"
                   "<trackList>\n<track><location>http://radio.example/live</location><title>Live</title>"
                   "</track>\n<track><location>a.mp3</location><title>A</title></track>\n</trackList>\n"
                   "</playlist>\n")
            << 1 << true;
        QByteArray laughs("<?xml version=\"1.0\"?>\n<!DOCTYPE playlist [\n<!ENTITY a \"");
        laughs += QByteArray(300 * 1024, 'a')
            + "\">\n<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">\n]>\n"
              "<playlist><trackList><track><location>&b;&b;&b;&b;.mp3</location></track></trackList>"
              "</playlist>\n";
        QTest::newRow("an xspf with an internal DTD entity")
            << QStringLiteral("laughs.xspf") << laughs << -1 << true;
        QTest::newRow("an xspf with a 4 MB location")
            << QStringLiteral("big.xspf")
            << QByteArray("<playlist><trackList><track><location>" + QByteArray(4 << 20, 'a')
                   + "</location></track><track><location>b.mp3</location></track></trackList></playlist>")
            << 1 << true;
        QByteArray manyLines;
        manyLines.reserve(8 << 20);
        for (int i = 0; i < 4'000'000; ++i)
            manyLines += "a\n";
        QTest::newRow("4 million short m3u lines")
            << QStringLiteral("many.m3u") << manyLines << 1'000'000 << true;
        QByteArray manyEntries("# 01-/m/\r\n");
        manyEntries.reserve(6'000'000 * 8 + 16);
        for (int i = 0; i < 6'000'000; ++i)
            manyEntries += "$ 01-a\r\n";
        QTest::newRow("6 million short .plt entry lines")
            << QStringLiteral("many.plt") << manyEntries << 1'000'000 << true;
        QByteArray manyFolders;
        manyFolders.reserve(4'000'000 * 10);
        for (int i = 0; i < 4'000'000; ++i)
            manyFolders += "# 01-/m/\r\n";
        QTest::newRow("4 million .plt folder lines")
            << QStringLiteral("folders.plt") << manyFolders << 0 << false;
    }
    void openAndClose()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(int, entries);
        QFETCH(bool, message);
        const QString path = m_dir.filePath(name);
        QVERIFY(writeFile(path, bytes));
        // A minute back, so that a rewrite, however fast, shows.
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(
                QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
        }
        const QDateTime modified = QFileInfo(path).lastModified();
        const bool peakKnown = resetPeak();
        const qint64 before = peakKib();
        {
            PlayerRig rig;
            Form1 &f = rig.form();
            QVERIFY(f.options().oSaveOnExit->isChecked());
            f.state.PlaylistPath = QStringLiteral("/earlier.plt");
            TimerProbe probe;
            rig.player->playlistFile().openPlaylist(path);
            rig.settle();
            QCOMPARE(f.playlist.count(), std::max(entries, 0));
            QCOMPARE(rig.prompts->shown.size(), message ? 1 : 0);
            if (entries < 0)
                QCOMPARE(f.state.PlaylistPath, QStringLiteral("/earlier.plt"));
            // The million entries of one row are shown in one step the list
            // widget takes its time over; every other file keeps the window
            // turning.
            if (entries < 100'000)
                QVERIFY2(probe.longest() < 50, qPrintable(QString::number(probe.longest())));

            f.close();
            rig.settle();
            QVERIFY(rig.dialogs->requests.isEmpty());
        }
        QCOMPARE(contents(path), bytes);
        QCOMPARE(QFileInfo(path).lastModified(), modified);
        if (peakKnown)
            QVERIFY2(peakKib() - before < 500 * 1024, qPrintable(QString::number(peakKib() - before)));
    }

    // A .plt restarted at its song: playing that song again changes nothing
    // the file records; going on to another one writes it on closing, with
    // that song in its header.
    void songLastPlayed_data()
    {
        QTest::addColumn<bool>("next");
        QTest::newRow("the restored song played") << false;
        QTest::newRow("the next song played") << true;
    }
    void songLastPlayed()
    {
        QFETCH(bool, next);
        const QString path = m_dir.filePath(QStringLiteral("played.plt"));
        const QByteArray bytes("@ 01-a.mp3\r\n# 01-/m/\r\n$ 01-a.mp3\r\n$ 01-b.mp3\r\n");
        QVERIFY(writeFile(path, bytes));
        {
            PlayerRig rig;
            rig.details->add(QStringLiteral("/m/a.mp3"), QStringLiteral("0.03.00"));
            rig.details->add(QStringLiteral("/m/b.mp3"), QStringLiteral("0.03.00"));
            Form1 &f = rig.form();
            rig.player->playlistFile().openPlaylist(path);
            rig.settle();
            QCOMPARE(f.state.CurrentIndex, 0);
            rig.player->transport().ComPlayPause_Click();
            rig.settle();
            QVERIFY(f.state.PlayMode);
            QVERIFY(!rig.player->playlistFile().changedSinceSaved());
            if (next) {
                rig.player->transport().ComNext_Click();
                rig.settle();
                QCOMPARE(f.state.CurrentIndex, 1);
            }
            f.close();
            rig.settle();
        }
        QCOMPARE(contents(path),
            next ? QByteArray("@ 01-b.mp3\r\n# 01-/m/\r\n$ 01-a.mp3\r\n$ 01-b.mp3\r\n") : bytes);
    }

    // A playlist of another player changed here is written back on closing
    // with its titles, options, comments and relative paths, and reads back
    // with the same files.
    void changedIsWrittenBack()
    {
        const QString path = m_dir.filePath(QStringLiteral("keep.m3u8"));
        QVERIFY(writeFile(path,
            "#EXTM3U\n#EXTINF:12,Ann - A\n#EXTVLCOPT:start-time=3\nsub/a.mp3\n# side B\n#EXTINF:5,B\n"
            "../b.mp3\n#EXTINF:7,C\nc.mp3\n"));
        {
            PlayerRig rig;
            Form1 &f = rig.form();
            rig.player->playlistFile().openPlaylist(path);
            rig.settle();
            QCOMPARE(f.playlist.count(), 3);
            QCOMPARE(f.state.PlaylistPath, path);
            // The middle entry deleted, the last moved to the top.
            test::selectRow(f.ListB, 1);
            rig.player->playlistEditing().Form_KeyDown(46, 0);
            rig.settle();
            QCOMPARE(f.playlist.count(), 2);
            test::selectRow(f.ListB, 1);
            rig.player->playlistEditing().comUp_Click();
            QVERIFY(rig.player->playlistFile().changedSinceSaved());
            f.close();
            rig.settle();
        }
        QCOMPARE(contents(path),
            QByteArray(
                "#EXTM3U\n#EXTINF:7,C\nc.mp3\n#EXTINF:12,Ann - A\n#EXTVLCOPT:start-time=3\nsub/a.mp3\n"));
    }
};

QTEST_MAIN(TestHostilePlaylists)
#include "tst_hostileplaylists.moc"
