#include "core/otherplaylists.h"
#include "filebytes.h"
#include "listentries.h"
#include "playerrig.h"
#include "ui/form3.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

using namespace tunvaro;
using namespace tunvaro::test;

namespace {

const QString MissingCaption = QString(36, QLatin1Char(' ')) + QStringLiteral("Missing file !!!");

// A player with folders and entries in place and every file of the table
// present (three minutes each), totalled as adding them would leave it.
struct Playlist {
    explicit Playlist(const QStringList &folders, const QStringList &entries, const QStringList &present = {})
    {
        Form1 &f = rig.form();
        test::addFolders(f.folders, folders);
        f.state.FolderCount = static_cast<int>(folders.size());
        test::addEntries(f.playlist, entries);
        for (const QString &path : present)
            rig.details->add(path, QStringLiteral("0.03.00"));
        if (!entries.isEmpty())
            rig.player->playlistEditing().RefreshPlaylistTotals();
    }
    Form1 &form() { return rig.form(); }
    PlayerState &state() { return rig.form().state; }
    Form3 &options() { return rig.form().options(); }
    PlaylistFile &file() { return rig.player->playlistFile(); }
    // Makes entry index current and prepares it, as Previous/Next would.
    void prepare(int index)
    {
        state().CurrentIndex = index;
        rig.player->transport().PlayCurrent();
    }
    void open(const QString &path)
    {
        rig.dialogs->answers = { path };
        file().mOpenPlist_Click();
        rig.settle();
    }
    // Save As, the dialog answered with path.
    void saveAs(const QString &path)
    {
        rig.dialogs->answers = { path };
        file().mSavePlist_Click();
        rig.settle();
    }

    PlayerRig rig;
};

} // namespace

class TestPlaylistFile : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // A cue sheet of three tracks of Album.flac (written for Album.wav), in
    // its own folder beside b.mp3; the sheet's path.
    QString albumSheet(const QByteArray &tracks = {})
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("album"));
        const QString sheet = path(QStringLiteral("album/Album.cue"));
        const QByteArray text = tracks.isNull()
            ? QByteArray("PERFORMER \"Ann\"\nFILE \"Album.wav\" WAVE\n"
                         "  TRACK 01 AUDIO\n    TITLE \"One\"\n    INDEX 01 00:00:00\n"
                         "  TRACK 02 AUDIO\n    TITLE \"Two\"\n    INDEX 01 01:00:00\n"
                         "  TRACK 999 AUDIO\n    TITLE \"Last\"\n    INDEX 01 02:00:00\n")
            : tracks;
        if (!writeFile(sheet, text) || !writeFile(path(QStringLiteral("album/Album.flac")), "fLaC")
            || !writeFile(path(QStringLiteral("album/b.mp3")), "ID3"))
            return {};
        return sheet;
    }
    QStringList albumFiles() const
    {
        return { path(QStringLiteral("album/Album.flac")), path(QStringLiteral("album/b.mp3")) };
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // A two-folder playlist saved, then opened in a later run: the same
    // folders and entries, the song last played current and prepared, not
    // playing.
    void roundTrip()
    {
        const QString target = path(QStringLiteral("round.plt"));
        {
            Playlist p({ QStringLiteral("01-/m/"), QStringLiteral("02-/s/old/") },
                { QStringLiteral("01-intro.wav"), QStringLiteral("02-track07.mp3"),
                    QStringLiteral("01-finale.mp3") },
                { QStringLiteral("/m/intro.wav"), QStringLiteral("/s/old/track07.mp3"),
                    QStringLiteral("/m/finale.mp3") });
            p.prepare(1);
            p.rig.dialogs->answers = { target };
            p.file().mSavePlistok_Click(); // no file yet: Save As asks
            p.rig.settle();

            QCOMPARE(p.rig.dialogs->requests.size(), 1);
            const FakeDialogs::Request asked = p.rig.dialogs->requests.constFirst();
            QVERIFY(asked.save);
            QCOMPARE(asked.title, QStringLiteral("Chose the folder to save this playlist"));
            QCOMPARE(asked.startFolder, QDir::currentPath());
            QCOMPARE(asked.fileName, QString());
            // Our own type first, so a name typed without an extension is a .plt.
            QCOMPARE(asked.filter,
                QStringLiteral("Playlist Files (*.plt)|*.plt|M3U Playlist (*.m3u8)|*.m3u8|PLS Playlist "
                               "(*.pls)|*.pls|XSPF Playlist (*.xspf)|*.xspf|All Files (*.*)|*.*"));
            QCOMPARE(contents(target),
                QByteArray("@ 02-track07.mp3\r\n# 01-/m/\r\n# 02-/s/old/\r\n$ 01-intro.wav\r\n"
                           "$ 02-track07.mp3\r\n$ 01-finale.mp3\r\n"));
            QCOMPARE(p.state().PlaylistPath, target);
            QCOMPARE(p.state().PlaylistDir, m_dir.path());
            QVERIFY(p.rig.prompts->shown.isEmpty());
        }

        Playlist later({}, {},
            { QStringLiteral("/m/intro.wav"), QStringLiteral("/s/old/track07.mp3"),
                QStringLiteral("/m/finale.mp3") });
        later.options().oMaintPlayList->setChecked(false);
        later.open(target);

        Form1 &f = later.form();
        const FakeDialogs::Request asked = later.rig.dialogs->requests.constFirst();
        QVERIFY(!asked.save);
        QCOMPARE(asked.title, QStringLiteral("Chose the folder for a wanted playlist"));
        QCOMPARE(
            itemsOf(f.ListOrigini), (QStringList { QStringLiteral("01-/m/"), QStringLiteral("02-/s/old/") }));
        QCOMPARE(itemsOf(f.ListB),
            (QStringList { QStringLiteral("01-intro.wav"), QStringLiteral("02-track07.mp3"),
                QStringLiteral("01-finale.mp3") }));
        QCOMPARE(later.state().FolderCount, 2);
        QCOMPARE(later.state().CurrentIndex, 1);
        QCOMPARE(later.state().CurrentFile, QStringLiteral("track07.mp3"));
        QCOMPARE(test::currentRow(f.ListB), 1);
        QCOMPARE(f.TxtFile->text(), QStringLiteral("File nr.2 - track07.mp3"));
        QCOMPARE(f.inPList->text(), QStringLiteral(" 3  Files"));
        later.rig.settle();
        QCOMPARE(f.DuPlist->text(), QStringLiteral("Tot.Time=  9' 0\""));
        QVERIFY(!later.state().PlayMode);
        QVERIFY(!later.rig.device->commands.contains(QStringLiteral("play MP3Play")));
        QCOMPARE(later.rig.device->commands.constLast(), QStringLiteral("close all"));
        QVERIFY(f.ComPlayPause->isEnabled());
        QCOMPARE(f.ComPlayPause->toolTip(), QStringLiteral("Play"));
        QVERIFY(!f.ComStop->isEnabled() && !f.ComFastB->isEnabled() && !f.ComFastF->isEnabled());
        QVERIFY(f.ComPrev->isEnabled() && f.ComNext->isEnabled());
        QVERIFY(f.ListB->isEnabled());
        QVERIFY(f.PleaseWait->isHidden());
        QCOMPARE(later.state().PlaylistPath, target);
        QVERIFY(later.rig.prompts->shown.isEmpty());
    }

    // Folder Q is in use as 05 and P is not: the file's 02 (Q) is taken as
    // 05, its 01 (P) becomes 06; the loaded entries follow those there, and
    // the header is renumbered, so the restart finds its entry.
    void maintainRenumbers()
    {
        QStringList folders;
        for (const char *p : { "01-/a/", "02-/b/", "03-/c/", "04-/d/", "05-/Q/" })
            folders.append(QString::fromLatin1(p));
        Playlist p(folders, { QStringLiteral("03-old.mp3") }, { QStringLiteral("/P/p.mp3") });
        const QString file = path(QStringLiteral("maintain.plt"));
        QVERIFY(writeFile(file, "@ 01-p.mp3\r\n# 01-/P/\r\n# 02-/Q/\r\n$ 02-q.mp3\r\n$ 01-p.mp3\r\n"));
        p.open(file);

        QCOMPARE(itemsOf(p.form().ListOrigini), folders + QStringList { QStringLiteral("06-/P/") });
        QCOMPARE(itemsOf(p.form().ListB),
            (QStringList {
                QStringLiteral("03-old.mp3"), QStringLiteral("05-q.mp3"), QStringLiteral("06-p.mp3") }));
        QCOMPARE(p.state().FolderCount, 6);
        QCOMPARE(p.state().CurrentIndex, 2);
        QCOMPARE(p.form().TxtFile->text(), QStringLiteral("File nr.3 - p.mp3"));
        QVERIFY(p.form().ComPlayPause->isEnabled());
        QVERIFY(p.form().ComPrev->isEnabled());
        QVERIFY(!p.form().ComNext->isEnabled());
    }

    // The header without the name when it is not to be kept; the folder
    // number comes from the entry of the file last played, also when the
    // same name stands in another folder first.
    void header_data()
    {
        QTest::addColumn<bool>("keepName");
        QTest::addColumn<int>("current");
        QTest::addColumn<QByteArray>("header");
        QTest::newRow("kept") << true << 2 << QByteArray("@ 02-intro.mp3\r\n");
        QTest::newRow("not kept") << false << 2 << QByteArray("@ 02-\r\n");
        QTest::newRow("first of the name") << true << 0 << QByteArray("@ 01-intro.mp3\r\n");
    }
    void header()
    {
        QFETCH(bool, keepName);
        QFETCH(int, current);
        QFETCH(QByteArray, header);
        Playlist p({ QStringLiteral("01-/m/"), QStringLiteral("02-/n/") },
            { QStringLiteral("01-intro.mp3"), QStringLiteral("01-x.mp3"), QStringLiteral("02-intro.mp3") });
        p.options().oSaveSuoFile->setChecked(keepName);
        p.state().CurrentIndex = current;
        p.state().CurrentFile = QStringLiteral("intro.mp3");
        // Save As looks the folder up just as Save does.
        const QString target = path(QStringLiteral("header.plt"));
        p.rig.dialogs->answers = { target };
        p.file().mSavePlist_Click();
        p.rig.settle();
        QVERIFY(contents(target).startsWith(header));
        QCOMPARE(p.state().FolderTag, QString::fromLatin1(header.mid(2, 2)));
    }

    // An empty playlist saved after entries had been played keeps the last
    // folder number; Save writes to the known file without asking.
    void emptyPlaylistKeepsFolderTag()
    {
        Playlist p({ QStringLiteral("01-/m/") }, {});
        const QString target = path(QStringLiteral("empty.plt"));
        p.state().PlaylistPath = target;
        p.state().FolderTag = QStringLiteral("04");
        p.state().CurrentFile = QStringLiteral("gone.mp3");
        p.file().mSavePlistok_Click();
        p.rig.settle();
        QVERIFY(p.rig.dialogs->requests.isEmpty());
        QCOMPARE(contents(target), QByteArray("@ 04-gone.mp3\r\n# 01-/m/\r\n"));
    }

    // The restart makes the first entry of the song last played current,
    // disables Play when that file is missing, and prepares the first entry
    // when the header names none.
    void restart_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("present");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("caption");
        const QByteArray twice = "# 01-/m/\r\n$ 01-a.mp3\r\n$ 01-b.mp3\r\n$ 01-a.mp3\r\n$ 01-b.mp3\r\n";
        QTest::newRow("standing twice")
            << QByteArray("@ 01-b.mp3\r\n" + twice) << true << 1 << QStringLiteral("File nr.2 - b.mp3");
        QTest::newRow("missing") << QByteArray("@ 01-b.mp3\r\n" + twice) << false << 1 << MissingCaption;
        QTest::newRow("name not kept")
            << QByteArray("@ 01-\r\n" + twice) << true << 0 << QStringLiteral("File nr.1 - a.mp3");
        QTest::newRow("no header") << twice << true << 0 << QStringLiteral("File nr.1 - a.mp3");
        QTest::newRow("not in the file")
            << QByteArray("@ 01-c.mp3\r\n" + twice) << true << 0 << QStringLiteral("File nr.1 - a.mp3");
    }
    void restart()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, present);
        QFETCH(int, index);
        QFETCH(QString, caption);
        Playlist p({}, {},
            present ? QStringList { QStringLiteral("/m/a.mp3"), QStringLiteral("/m/b.mp3") } : QStringList());
        const QString name = path(QStringLiteral("restart.plt"));
        QVERIFY(writeFile(name, file));
        p.open(name);

        Form1 &f = p.form();
        QCOMPARE(p.state().CurrentIndex, index);
        QCOMPARE(test::currentRow(f.ListB), index);
        QCOMPARE(f.TxtFile->text(), caption);
        QCOMPARE(f.ComPlayPause->isEnabled(), present);
        QCOMPARE(f.ComPrev->isEnabled(), index > 0);
        QVERIFY(f.ComNext->isEnabled());
        QVERIFY(!f.ComStop->isEnabled() && !f.ComFastB->isEnabled() && !f.ComFastF->isEnabled());
        QVERIFY(f.ComClose->isEnabled());
        QVERIFY(f.ListB->isEnabled() && f.PleaseWait->isHidden());
    }

    // Opening while a song plays, keeping the playlist: the song is stopped
    // before the restored entry is prepared, also when the header names no
    // file.
    void restartStopsWhatPlays()
    {
        // The device routine plays only files that are there.
        QDir(m_dir.path()).mkdir(QStringLiteral("songs"));
        const QString folder = path(QStringLiteral("songs/"));
        QVERIFY(writeFile(folder + QStringLiteral("a.mp3"), "ID3"));
        Playlist p({ QStringLiteral("01-") + folder }, { QStringLiteral("01-a.mp3") },
            { folder + QStringLiteral("a.mp3") });
        p.rig.player->transport().ComPlayPause_Click();
        p.rig.settle();
        QVERIFY(p.rig.device->commands.contains(QStringLiteral("play MP3Play")));
        const QString name = path(QStringLiteral("noheader.plt"));
        QVERIFY(writeFile(name, "# 01-" + QFile::encodeName(folder) + "\r\n$ 01-a.mp3\r\n"));
        p.rig.device->commands.clear();
        p.open(name);

        QVERIFY(!p.state().PlayMode);
        const QStringList sent = p.rig.device->commands;
        QVERIFY(sent.indexOf(QStringLiteral("stop MP3Play")) >= 0);
        QVERIFY(!sent.contains(QStringLiteral("play MP3Play")));
        QCOMPARE(p.state().CurrentIndex, 0);
        QCOMPARE(p.form().ComPlayPause->toolTip(), QStringLiteral("Play"));
    }

    // Without the restart the playlist is loaded and totalled, nothing is
    // prepared, and the header stays as read.
    void noRestart()
    {
        Playlist p({}, {}, { QStringLiteral("/m/a.mp3") });
        p.options().oRestartSuoFile->setChecked(false);
        const QString name = path(QStringLiteral("norestart.plt"));
        QVERIFY(writeFile(name, "@ 01-a.mp3\r\n# 01-/m/\r\n$ 01-a.mp3\r\n$ 01-gone.mp3\r\n"));
        p.open(name);
        Form1 &f = p.form();
        QCOMPARE(
            itemsOf(f.ListB), (QStringList { QStringLiteral("01-a.mp3"), QStringLiteral("01-gone.mp3") }));
        p.rig.settle();
        QCOMPARE(f.DuPlist->text(), QStringLiteral("Tot.Time=  3' 0\""));
        QCOMPARE(f.TxtFile->text(), QStringLiteral("No file"));
        QCOMPARE(p.state().CurrentFile, QStringLiteral("01-a.mp3"));
        QVERIFY(f.ListB->isEnabled() && f.PleaseWait->isHidden());
    }

    // Files without folders: nothing is listed, the folder count is 0 and
    // the next folder gets 01; the entries that name no folder are dropped.
    void withoutFolders()
    {
        Playlist p({ QStringLiteral("01-/m/") }, { QStringLiteral("01-a.mp3") });
        p.options().oMaintPlayList->setChecked(false);
        const QString name = path(QStringLiteral("nofolders.plt"));
        QVERIFY(writeFile(name, "@ 01-a.mp3\r\n$ 01-a.mp3\r\n$ 02-b.mp3\r\n"));
        p.open(name);
        QCOMPARE(p.form().folders.count(), 0);
        QCOMPARE(p.form().playlist.count(), 0);
        QCOMPARE(p.state().FolderCount, 0);
        QCOMPARE(p.form().inPList->text(), QStringLiteral(" 0  Files"));
        QCOMPARE(p.form().labelTuttiA->text(), QStringLiteral("0 Candidate Files"));
        QVERIFY(!p.form().ComPlayPause->isEnabled());
        QVERIFY(p.form().ListB->isEnabled() && p.form().PleaseWait->isHidden());
        QVERIFY(p.rig.prompts->shown.isEmpty());
    }

    // A playlist written on Windows: CR LF, Windows-1252 names, drive paths.
    // It opens without a word; its files are simply missing here.
    void windowsPlaylist()
    {
        Playlist p({}, {});
        const QString name = path(QStringLiteral("windows.plt"));
        QVERIFY(writeFile(name,
            "@ 02-Caf\xE9 \x96 Live.mp3\r\n# 01-C:\\Music\\\r\n# 02-D:\\M\xFCsik\\Old\\\r\n"
            "$ 01-intro.wav\r\n$ 02-Caf\xE9 \x96 Live.mp3\r\n"));
        p.open(name);
        QVERIFY(p.rig.prompts->shown.isEmpty());
        QCOMPARE(itemsOf(p.form().ListOrigini),
            (QStringList {
                QStringLiteral("01-C:\\Music\\"), QString::fromUtf8("02-D:\\M\xC3\xBCsik\\Old\\") }));
        QCOMPARE(itemsOf(p.form().ListB),
            (QStringList {
                QStringLiteral("01-intro.wav"), QString::fromUtf8("02-Caf\xC3\xA9 \xE2\x80\x93 Live.mp3") }));
        QCOMPARE(p.state().CurrentIndex, 1);
        QCOMPARE(p.form().TxtFile->text(), MissingCaption);
        QVERIFY(!p.form().ComPlayPause->isEnabled());
    }

    // A folder that would be the 99th: one message, its entries dropped.
    void folderPast98()
    {
        QStringList folders;
        for (int k = 1; k <= 97; ++k)
            folders.append(QStringLiteral("%1-/f%2/").arg(k, 2, 10, QLatin1Char('0')).arg(k));
        Playlist p(folders, {});
        const QString name = path(QStringLiteral("many.plt"));
        QVERIFY(writeFile(name, "# 01-/x/\r\n# 02-/y/\r\n# 03-/z/\r\n$ 01-a\r\n$ 02-b\r\n$ 03-c\r\n"));
        p.open(name);
        QCOMPARE(p.rig.prompts->shown.size(), 1);
        QCOMPARE(p.rig.prompts->shown.constFirst().text, QStringLiteral("Folder number exedes 99 ..."));
        QCOMPARE(p.rig.prompts->shown.constFirst().title, QStringLiteral("Error"));
        QCOMPARE(p.rig.prompts->shown.constFirst().icon, Prompts::Icon::Critical);
        QCOMPARE(p.form().folders.count(), 98);
        QCOMPARE(itemsOf(p.form().ListB), QStringList { QStringLiteral("98-a") });
        QCOMPARE(p.state().FolderCount, 98);
    }

    // Another program's playlist of 243 songs in 131 album folders opens
    // whole: the folders past the 99th show three-digit numbers, its 200th
    // entry plays, and it saves as M3U8 and XSPF with the same files. A .plt
    // cannot number so many folders: saving as one is refused, nothing
    // written. Opening one more folder by hand is still refused.
    void manyFolders()
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("many"));
        const QString root = path(QStringLiteral("many/"));
        QStringList files;
        QByteArray m3u = "#EXTM3U\n";
        for (int album = 1; album <= 131; ++album) {
            const QString folder = QStringLiteral("Album %1/").arg(album);
            QVERIFY(QDir(root).mkpath(folder));
            for (int track = 1; track <= (album <= 112 ? 2 : 1); ++track) {
                const QString name = QStringLiteral("%1.mp3").arg(track, 2, 10, QLatin1Char('0'));
                QVERIFY(writeFile(root + folder + name, "ID3"));
                files.append(root + folder + name);
                m3u += (folder + name).toUtf8() + "\n";
            }
        }
        QCOMPARE(files.size(), 243);
        const QString list = root + QStringLiteral("albums.m3u");
        QVERIFY(writeFile(list, m3u));

        Playlist p({}, {});
        Form1 &f = p.form();
        for (const QString &file : std::as_const(files))
            p.rig.details->add(file, QStringLiteral("0.03.00"));
        p.open(list);
        QCOMPARE(p.rig.prompts->shown.size(), 0);
        QCOMPARE(f.folders.count(), 131);
        QCOMPARE(f.playlist.count(), 243);
        QCOMPARE(shownAt(f.folders, 98), QStringLiteral("99-") + root + QStringLiteral("Album 99/"));
        QCOMPARE(shownAt(f.folders, 130), QStringLiteral("131-") + root + QStringLiteral("Album 131/"));
        QCOMPARE(shownAt(f.playlist, 0), QStringLiteral("01-01.mp3"));
        QCOMPARE(shownAt(f.playlist, 199), QStringLiteral("100-02.mp3"));
        QCOMPARE(shownAt(f.playlist, 242), QStringLiteral("131-01.mp3"));
        QCOMPARE(f.inPList->text(), QStringLiteral(" 243  Files"));
        QCOMPARE(p.state().PlaylistPath, list);

        // The 200th entry: the second song of album 100.
        p.rig.player->transport().ComPlayPause_Click();
        p.rig.settle();
        test::selectRow(f.ListB, 199);
        p.rig.player->transport().ListB_DblClick();
        p.rig.settle();
        QCOMPARE(p.state().CurrentIndex, 199);
        QCOMPARE(p.state().CurrentPath, root + QStringLiteral("Album 100/02.mp3"));
        QVERIFY(p.state().PlayMode);
        const QStringList sent = p.rig.device->commands;
        qsizetype opened = -1;
        for (qsizetype i = 0; i < sent.size(); ++i) {
            if (sent.at(i).startsWith(QLatin1String("open "))
                && sent.at(i).contains(QStringLiteral("Album 100/02.mp3")))
                opened = i;
        }
        QVERIFY2(opened >= 0, qPrintable(sent.join(QLatin1Char('\n'))));
        QVERIFY(sent.indexOf(QStringLiteral("play MP3Play"), opened) > opened);

        for (const QString &type : { QStringLiteral("m3u8"), QStringLiteral("xspf") }) {
            const QString saved = root + QStringLiteral("saved.") + type;
            p.rig.dialogs->answers = { saved };
            p.file().mSavePlist_Click();
            p.rig.settle();
            QCOMPARE(p.rig.prompts->shown.size(), 0);
            const PlaylistFiles back = readPlaylistFiles(playlistTypeOf(saved), contents(saved), root);
            QCOMPARE(back.paths, files);
        }

        const QString plt = root + QStringLiteral("saved.plt");
        p.rig.dialogs->answers = { plt };
        p.file().mSavePlist_Click();
        p.rig.settle();
        QVERIFY(!QFile::exists(plt));
        QCOMPARE(p.rig.prompts->shown.size(), 1);
        const QString refusal = p.rig.prompts->shown.constFirst().text;
        QVERIFY2(refusal.contains(QStringLiteral("131 folders")), qPrintable(refusal));
        QVERIFY2(refusal.contains(QStringLiteral("M3U8 or XSPF")), qPrintable(refusal));
        QCOMPARE(p.state().PlaylistPath, root + QStringLiteral("saved.xspf"));

        QVERIFY(writeFile(root + QStringLiteral("one more.mp3"), "ID3"));
        p.rig.player->folders().openFolder(root + QStringLiteral("one more.mp3"));
        p.rig.settle();
        QCOMPARE(p.rig.prompts->shown.size(), 2);
        QCOMPARE(p.rig.prompts->shown.constLast().text, QStringLiteral("Folder number exedes 99 ..."));
        QCOMPARE(f.folders.count(), 131);
    }

    // A cue sheet opened as a playlist, with a plain file and a track of a
    // sheet that is gone added, saved as M3U8 or XSPF and opened again: the
    // same entries, each track named by its sheet's path and number. Saved
    // again with nothing changed, the file is written back as it was.
    void cueTracksRoundTrip_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("line"); // how the last track of the sheet is written
        QTest::newRow("m3u8") << QStringLiteral("m3u8") << QByteArray("/album/Album.cue?999\n");
        QTest::newRow("xspf") << QStringLiteral("xspf") << QByteArray("/album/Album.cue?999</location>");
    }
    void cueTracksRoundTrip()
    {
        QFETCH(QString, type);
        QFETCH(QByteArray, line);
        const QString sheet = albumSheet();
        QVERIFY(!sheet.isEmpty());
        const QString list = path(QStringLiteral("album tracks.") + type);
        const QStringList expected { QStringLiteral("01-Album.flac 01. One"),
            QStringLiteral("01-Album.flac 02. Two"), QStringLiteral("01-Album.flac 999. Last"),
            QStringLiteral("01-b.mp3"), QStringLiteral("01-Gone.cue 04") };
        {
            Playlist p({}, {}, albumFiles());
            p.open(sheet);
            const QString filter = p.rig.dialogs->requests.constFirst().filter;
            QVERIFY2(filter.contains(QStringLiteral("*.xspf;*.cue)|*.m3u;*.m3u8;*.pls;*.xspf;*.cue|")),
                qPrintable(filter));
            QVERIFY(p.rig.prompts->shown.isEmpty());
            p.rig.player->folders().addFiles({ path(QStringLiteral("album/b.mp3")) });
            p.rig.settle();
            SheetTrack gone;
            gone.sheet = QStringLiteral("Gone.cue");
            gone.number = 4;
            p.form().playlist.append(EntryList { TrackEntry(1, QStringLiteral("Gone.cue"), gone) });
            QCOMPARE(itemsOf(p.form().ListB), expected);
            p.saveAs(list);
            QVERIFY(p.rig.prompts->shown.isEmpty());
            QVERIFY2(contents(list).contains(line), contents(list).constData());
        }
        Playlist later({}, {}, albumFiles());
        later.open(list);
        QVERIFY(later.rig.prompts->shown.isEmpty());
        Form1 &f = later.form();
        QCOMPARE(
            itemsOf(f.ListOrigini), QStringList { QStringLiteral("01-") + path(QStringLiteral("album/")) });
        QCOMPARE(itemsOf(f.ListB), expected);
        const QList<int> numbers { 1, 2, 999, 0, 4 };
        for (int row = 0; row < numbers.size(); ++row) {
            const Entry entry = f.playlist.at(row);
            QCOMPARE(entry.isTrack() ? entry.track->number : 0, numbers.at(row));
        }
        QCOMPARE(f.playlist.at(0).track->performer, QStringLiteral("Ann"));
        QCOMPARE(f.playlist.at(2).track->startMs, 120000);
        QCOMPARE(later.state().PlaylistPath, list);

        const QByteArray written = contents(list);
        later.file().mSavePlistok_Click();
        later.rig.settle();
        QVERIFY(later.rig.prompts->shown.isEmpty());
        QCOMPARE(contents(list), written);
    }

    // A cue sheet is only read: Save asks for a name, Save As refuses the
    // sheet's type, and neither these nor the save on closing touch it.
    void cueSheetIsOnlyRead()
    {
        const QString sheet = albumSheet();
        QVERIFY(!sheet.isEmpty());
        const QByteArray bytes = contents(sheet);
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-3600);
        {
            QFile file(sheet);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(before, QFileDevice::FileModificationTime));
        }
        Playlist p({}, {}, albumFiles());
        p.options().oSaveOnExit->setChecked(true);
        p.open(sheet);
        QCOMPARE(p.form().playlist.count(), 3);
        QCOMPARE(p.state().PlaylistPath, QString());

        p.file().mSavePlistok_Click(); // asks; cancelled
        p.rig.settle();
        QCOMPARE(p.rig.dialogs->requests.size(), 2);
        QVERIFY(p.rig.dialogs->requests.constLast().save);

        const QString copy = path(QStringLiteral("album/copy.cue"));
        p.saveAs(copy);
        QVERIFY(!QFile::exists(copy));
        QCOMPARE(p.rig.prompts->shown.size(), 1);
        const QString refusal = p.rig.prompts->shown.constFirst().text;
        QVERIFY2(
            refusal.contains(QStringLiteral("only read")) && refusal.contains(QStringLiteral("M3U8 or XSPF")),
            qPrintable(refusal));

        // A change, then closing: Save As asks for a name (cancelled).
        p.rig.player->folders().addFiles({ path(QStringLiteral("album/b.mp3")) });
        p.rig.settle();
        QSignalSpy ended(&p.form(), &Form1::unloaded);
        p.form().close();
        p.rig.settle();
        QCOMPARE(ended.size(), 1);
        QCOMPARE(p.rig.dialogs->requests.size(), 4);
        QVERIFY(p.rig.dialogs->requests.constLast().save);
        QCOMPARE(contents(sheet), bytes);
        QCOMPARE(QFileInfo(sheet).lastModified().toUTC(), before);
    }

    // Faulty tracks are left out and the good ones kept, with one message
    // that names the sheet and the reason.
    void faultyCueSheet()
    {
        const QString sheet = albumSheet("FILE \"Album.flac\" WAVE\n"
                                         "  TRACK 01 AUDIO\n    TITLE \"One\"\n    INDEX 01 00:00:00\n"
                                         "  TRACK 02 AUDIO\n    TITLE \"No start\"\n"
                                         "  TRACK 03 AUDIO\n    TITLE \"Three\"\n    INDEX 01 02:00:00\n");
        QVERIFY(!sheet.isEmpty());
        Playlist p({}, {}, albumFiles());
        p.open(sheet);
        QCOMPARE(itemsOf(p.form().ListB),
            (QStringList {
                QStringLiteral("01-Album.flac 01. One"), QStringLiteral("01-Album.flac 03. Three") }));
        QCOMPARE(p.rig.prompts->shown.size(), 1);
        const QString text = p.rig.prompts->shown.constFirst().text;
        QVERIFY2(text.startsWith(QStringLiteral("Some tracks of the cue sheet\n") + sheet
                     + QStringLiteral("\nwere left out: ")),
            qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("INDEX 01")), qPrintable(text));
        QCOMPARE(p.state().PlaylistPath, QString());
    }

    // A sheet that cannot be read, or holds no track, is refused as any
    // playlist is, and nothing changes.
    void unreadableCueSheet_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("larger than a sheet can be") << QByteArray(4 * 1024 * 1024 + 1, ' ') << QString();
        QTest::newRow("no track") << QByteArray("REM DATE 1999\n")
                                  << QStringLiteral("It names no file this player can play.");
    }
    void unreadableCueSheet()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const QString sheet = albumSheet(bytes);
        QVERIFY(!sheet.isEmpty());
        Playlist p({ QStringLiteral("01-/m/") }, { QStringLiteral("01-a.mp3") });
        p.open(sheet);
        QCOMPARE(itemsOf(p.form().ListB), QStringList { QStringLiteral("01-a.mp3") });
        QCOMPARE(p.rig.prompts->shown.size(), 1);
        const QString text = p.rig.prompts->shown.constFirst().text;
        const QString opening
            = QStringLiteral("The playlist could not be opened:\n") + sheet + QStringLiteral("\n\n");
        QVERIFY2(text.startsWith(opening) && text.size() > opening.size(), qPrintable(text));
        if (!reason.isEmpty())
            QCOMPARE(text, opening + reason);
    }

    // A .plt has no line for a cue track: Save As and Save to one are
    // refused with one message pointing to M3U8 or XSPF; nothing is written.
    void cueTracksNotSavedAsPlt()
    {
        const QString sheet = albumSheet();
        QVERIFY(!sheet.isEmpty());
        const QString plt = path(QStringLiteral("album/tracks.plt"));
        QFile::remove(plt);
        Playlist p({}, {}, albumFiles());
        p.open(sheet);
        p.saveAs(plt);
        QVERIFY(!QFile::exists(plt));
        QCOMPARE(p.rig.prompts->shown.size(), 1);
        QCOMPARE(p.rig.prompts->shown.constFirst().text,
            QStringLiteral("The playlist could not be saved to\n") + plt
                + QStringLiteral(
                    "\n\nIt holds tracks of cue sheets, which a .plt playlist cannot hold. Nothing "
                    "was written. Save As an M3U8 or XSPF playlist instead: they hold tracks."));

        // A .plt opened, then a track added to it: Save leaves it as it was.
        const QByteArray old
            = "@ 01-b.mp3\r\n# 01-" + path(QStringLiteral("album/")).toUtf8() + "\r\n$ 01-b.mp3\r\n";
        QVERIFY(writeFile(plt, old));
        Playlist q({}, {}, albumFiles());
        q.open(plt);
        QCOMPARE(q.state().PlaylistPath, plt);
        SheetTrack one;
        one.sheet = QStringLiteral("Album.cue");
        one.number = 1;
        q.form().playlist.append(EntryList { TrackEntry(1, QStringLiteral("Album.flac"), one) });
        q.file().mSavePlistok_Click();
        q.rig.settle();
        QCOMPARE(q.rig.prompts->shown.size(), 1);
        QCOMPARE(contents(plt), old);
    }

    // A file that cannot be read is named in a critical box with the reason,
    // and nothing changes, not even when the playlist was to be replaced.
    void unreadable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no such file")
            << QStringLiteral("missing.plt") << QStringLiteral("No such file or directory");
        QTest::newRow("a folder") << QStringLiteral("folder.plt")
                                  << QStringLiteral("It is a folder, not a file.");
        QTest::newRow("no read permission")
            << QStringLiteral("secret.plt") << QStringLiteral("Permission denied");
    }
    void unreadable()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QDir(m_dir.path()).mkdir(QStringLiteral("folder.plt"));
        const QString secret = path(QStringLiteral("secret.plt"));
        QVERIFY(writeFile(secret, "# 01-/x/\r\n$ 01-x\r\n"));
        QFile::setPermissions(secret, QFileDevice::WriteOwner);
        if (name == QLatin1String("secret.plt") && geteuid() == 0)
            QSKIP("the superuser reads every file");

        Playlist p(
            { QStringLiteral("01-/m/") }, { QStringLiteral("01-a.mp3") }, { QStringLiteral("/m/a.mp3") });
        p.options().oMaintPlayList->setChecked(false);
        p.state().PlaylistPath = QStringLiteral("/earlier.plt");
        p.state().PlaylistDir = QStringLiteral("/");
        const QStringList sentBefore = p.rig.device->commands;
        p.open(path(name));

        QCOMPARE(p.rig.prompts->shown.size(), 1);
        const FakePrompts::Shown box = p.rig.prompts->shown.constFirst();
        QCOMPARE(box.icon, Prompts::Icon::Critical);
        QVERIFY2(box.text.contains(path(name)), qPrintable(box.text));
        QVERIFY2(box.text.endsWith(reason), qPrintable(box.text));
        QCOMPARE(itemsOf(p.form().ListB), QStringList { QStringLiteral("01-a.mp3") });
        QCOMPARE(itemsOf(p.form().ListOrigini), QStringList { QStringLiteral("01-/m/") });
        QCOMPARE(p.state().PlaylistPath, QStringLiteral("/earlier.plt"));
        QCOMPARE(p.state().PlaylistDir, QStringLiteral("/"));
        QCOMPARE(p.rig.device->commands, sentBefore);
    }

    // Odd files open without a crash or a hang: a file with no playlist
    // line at all is refused with a message and becomes no PlaylistPath;
    // a playlist of nothing usable adds nothing; a long file is read whole.
    void oddFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("entries");
        QTest::addColumn<bool>("refused");
        QTest::newRow("empty") << QByteArray() << 0 << true;
        QTest::newRow("header only") << QByteArray("@ 01-a.mp3\r\n") << 0 << false;
        QByteArray binary;
        for (int i = 0; i < 200000; ++i)
            binary.append(static_cast<char>((i * 7919) % 256));
        QTest::newRow("binary") << binary << 0 << true;
        QTest::newRow("one endless line")
            << QByteArray("# 01-/m/\n$ 01-" + QByteArray(3'000'000, 'x')) << 0 << false;
        QByteArray many("# 01-/m/\r\n");
        for (int i = 0; i < 100000; ++i)
            many += "$ 01-song " + QByteArray::number(i) + ".mp3\r\n";
        QTest::newRow("100,000 lines") << many << 100000 << false;
    }
    void oddFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, entries);
        QFETCH(bool, refused);
        Playlist p({}, {});
        const QString name = path(QStringLiteral("odd.plt"));
        QVERIFY(writeFile(name, bytes));
        p.open(name);
        QCOMPARE(p.form().playlist.count(), entries);
        QCOMPARE(p.rig.prompts->shown.size(), refused ? 1 : 0);
        QCOMPARE(p.state().PlaylistPath, refused ? QString() : name);
        if (refused) {
            QCOMPARE(p.rig.prompts->shown.constFirst().text,
                QStringLiteral("The playlist could not be opened:\n") + name
                    + QStringLiteral("\n\nIt is not a playlist: it holds no header, folder or entry line."));
        }
        QVERIFY(p.form().ListB->isEnabled() && p.form().PleaseWait->isHidden());
    }

    // A save that fails leaves the file there as it was, says so, and the
    // playlist file stays the one known before.
    void failedSave_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("limitSize");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder not writable")
            << QStringLiteral("locked/list.plt") << false << QStringLiteral("Permission denied");
        QTest::newRow("disk full") << QStringLiteral("full.plt") << true << QStringLiteral("File too large");
        QTest::newRow("folder missing")
            << QStringLiteral("nowhere/list.plt") << false << QStringLiteral("No such file or directory");
        QTest::newRow("target a folder")
            << QStringLiteral("adir.plt") << false << QStringLiteral("Filename refers to a directory");
    }
    void failedSave()
    {
        QFETCH(QString, target);
        QFETCH(bool, limitSize);
        QFETCH(QString, reason);
        const QString file = path(target);
        QDir(m_dir.path()).mkdir(QStringLiteral("locked"));
        QDir(m_dir.path()).mkdir(QStringLiteral("adir.plt"));
        const QByteArray old = "@ 01-old.mp3\r\n# 01-/old/\r\n$ 01-old.mp3\r\n";
        if (!target.startsWith(QLatin1String("nowhere")) && !target.startsWith(QLatin1String("adir")))
            QVERIFY(writeFile(file, old));
        const QString locked = path(QStringLiteral("locked"));
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const auto unlock = qScopeGuard([&] {
            QFile::setPermissions(
                locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        });
        if (target.startsWith(QLatin1String("locked")) && geteuid() == 0)
            QSKIP("the superuser writes into every folder");

        Playlist p({ QStringLiteral("01-/m/") }, { QStringLiteral("01-") + QString(4000, QLatin1Char('n')) });
        p.rig.dialogs->answers = { file };
        // A file size limit makes the disk run out under the new file.
        struct rlimit saved { };
        getrlimit(RLIMIT_FSIZE, &saved);
        const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
        if (limitSize) {
            struct rlimit small = saved;
            small.rlim_cur = 1024;
            setrlimit(RLIMIT_FSIZE, &small);
        }
        p.file().mSavePlist_Click();
        p.rig.settle();
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, savedSignal);

        QCOMPARE(p.rig.prompts->shown.size(), 1);
        const FakePrompts::Shown box = p.rig.prompts->shown.constFirst();
        QCOMPARE(box.icon, Prompts::Icon::Critical);
        QCOMPARE(box.title, QStringLiteral("Error"));
        QCOMPARE(box.text,
            QStringLiteral("The playlist could not be saved to\n") + file + QStringLiteral("\n\n") + reason);
        if (QFileInfo(file).isFile())
            QCOMPARE(contents(file), old);
        QCOMPARE(p.state().PlaylistPath, QString());
        // Nothing half-written is left beside it.
        const QFileInfo info(file);
        QCOMPARE(QDir(info.absolutePath())
                     .entryList(QDir::Files | QDir::Hidden)
                     .filter(info.fileName() + QLatin1Char('.')),
            QStringList());
    }

    // Closing the window saves to the known file without asking, after the
    // device has stopped; with no file known yet the dialog opens, and a
    // cancel there still ends the program. Unticked, nothing is saved.
    void saveOnExit_data()
    {
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<bool>("known");
        QTest::newRow("known file") << true << true;
        QTest::newRow("no file yet") << true << false;
        QTest::newRow("unticked") << false << true;
    }
    void saveOnExit()
    {
        QFETCH(bool, ticked);
        QFETCH(bool, known);
        const QString target = path(QStringLiteral("exit.plt"));
        QFile::remove(target);
        Playlist p({ QStringLiteral("01-/m/") }, { QStringLiteral("01-a.mp3") });
        p.options().oSaveOnExit->setChecked(ticked);
        if (known)
            p.state().PlaylistPath = target;
        p.rig.device->commands.clear();
        QStringList sentBeforeSave;
        p.rig.dialogs->answers = { QString() };
        QObject::connect(
            &p.form(), &Form1::saveOnExit, &p.form(), [&] { sentBeforeSave = p.rig.device->commands; });
        QSignalSpy ended(&p.form(), &Form1::unloaded);

        p.form().close();
        p.rig.settle();

        QCOMPARE(ended.size(), 1);
        QCOMPARE(QFile::exists(target), ticked && known);
        QCOMPARE(p.rig.dialogs->requests.size(), ticked && !known ? 1 : 0);
        if (ticked)
            QCOMPARE(sentBeforeSave,
                (QStringList { QStringLiteral("stop MP3Play"), QStringLiteral("close MP3Play") }));
    }

    // The device's stop and close on the way out may fail (nothing open):
    // the window closes as usual, with no message.
    void closingIgnoresDeviceFailures()
    {
        Playlist p({}, {});
        p.rig.device->setResultForPrefix(QStringLiteral("stop"), 263);
        p.rig.device->setResultForPrefix(QStringLiteral("close"), 263);
        QSignalSpy ended(&p.form(), &Form1::unloaded);
        p.form().show();
        p.form().close();
        p.rig.settle();
        QCOMPARE(p.rig.device->commands,
            (QStringList { QStringLiteral("stop MP3Play"), QStringLiteral("close MP3Play") }));
        QCOMPARE(ended.size(), 1);
        QVERIFY(p.rig.prompts->shown.isEmpty());
    }

    // A player closed as it started, or after a file that is no playlist
    // was refused, holds nothing to keep: no Save As dialog, nothing written.
    void untouchedClosesQuietly_data()
    {
        QTest::addColumn<bool>("refusedFirst");
        QTest::newRow("as started") << false;
        QTest::newRow("after a refused file") << true;
    }
    void untouchedClosesQuietly()
    {
        QFETCH(bool, refusedFirst);
        Playlist p({}, {});
        p.options().oSaveOnExit->setChecked(true);
        if (refusedFirst) {
            const QString notes = path(QStringLiteral("notes.plt"));
            QVERIFY(writeFile(notes, "shopping: milk, bread\n"));
            p.open(notes);
            QCOMPARE(p.rig.prompts->shown.size(), 1);
        }
        p.rig.dialogs->requests.clear();
        QSignalSpy ended(&p.form(), &Form1::unloaded);
        p.form().close();
        p.rig.settle();
        QCOMPARE(ended.size(), 1);
        QCOMPARE(p.rig.dialogs->requests.size(), 0);
    }

    // The window closes while a file is being read: the reading ends, the
    // playlist and the known file stay as they were, and the save on the
    // way out writes the playlist as it was to the file it came from.
    void closeWhileReading()
    {
        const QString earlier = path(QStringLiteral("earlier.plt"));
        const QString other = path(QStringLiteral("other.plt"));
        QVERIFY(writeFile(other, "# 01-/x/\r\n$ 01-x.mp3\r\n"));
        Playlist p({ QStringLiteral("01-/m/") }, { QStringLiteral("01-a.mp3") });
        p.options().oMaintPlayList->setChecked(false);
        p.state().PlaylistPath = earlier;
        QTimer::singleShot(0, &p.form(), [&] { p.form().close(); });
        p.open(other);

        QCOMPARE(itemsOf(p.form().ListB), QStringList { QStringLiteral("01-a.mp3") });
        QCOMPARE(p.state().PlaylistPath, earlier);
        QCOMPARE(contents(earlier), QByteArray("@ 01-\r\n# 01-/m/\r\n$ 01-a.mp3\r\n"));
        QCOMPARE(contents(other), QByteArray("# 01-/x/\r\n$ 01-x.mp3\r\n"));
    }

    // A playlist read while the window is busy waits for it; a clear or a
    // newer open meanwhile cancels it, and it is dropped where it waited,
    // never applied after them.
    void cancelledWhileWaitingForTheWindow_data()
    {
        QTest::addColumn<bool>("clear");
        QTest::newRow("cleared") << true;
        QTest::newRow("not cleared") << false;
    }
    void cancelledWhileWaitingForTheWindow()
    {
        QFETCH(bool, clear);
        const QString file = path(QStringLiteral("waits.plt"));
        QVERIFY(writeFile(file, "# 01-/x/\r\n$ 01-x.mp3\r\n"));
        Playlist p({}, {});
        Scheduler &scheduler = p.rig.player->transport().scheduler();
        QSignalSpy idle(&scheduler, &Scheduler::idle);
        {
            const Scheduler::Hold hold(scheduler);
            p.file().openPlaylist(file);
            p.rig.settle(); // read, and waiting for the window
            QCOMPARE(p.form().playlist.count(), 0);
            if (clear)
                p.rig.player->playlistEditing().ComClose_Click();
        }
        // What waited has run (or been dropped) once the scheduler is idle.
        QVERIFY(idle.wait(5000));
        QCOMPARE(p.form().playlist.count(), clear ? 0 : 1);
        QCOMPARE(p.state().PlaylistPath, clear ? QString() : file);
    }

    // A cancelled dialog reads and writes nothing.
    void cancelled()
    {
        Playlist p({ QStringLiteral("01-/m/") }, { QStringLiteral("01-a.mp3") });
        p.state().PlaylistPath = QStringLiteral("   ");
        p.rig.dialogs->answers = { QString() };
        p.file().mSavePlistok_Click();
        p.rig.settle();
        QCOMPARE(p.rig.dialogs->requests.size(), 1);
        QVERIFY(!QFile::exists(QStringLiteral("   ")));
        p.form().PleaseWait->show();
        p.open(QString());
        QVERIFY(p.form().PleaseWait->isHidden());
        QCOMPARE(itemsOf(p.form().ListB), QStringList { QStringLiteral("01-a.mp3") });
        QCOMPARE(p.state().PlaylistPath, QStringLiteral("   "));
    }
};

QTEST_MAIN(TestPlaylistFile)
#include "tst_playlistfile.moc"
