// The operations behind the window's commands take their inputs as
// parameters: called directly, as the desktop calls them, they ask no
// dialog and leave the same state as the command would.
#include "core/otherplaylists.h"
#include "listentries.h"
#include "playerrig.h"
#include "routines/candidates.h"
#include "routines/folders.h"
#include "routines/playlistfile.h"
#include "ui/form3.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace tunvaro;
using namespace tunvaro::test;

namespace {

// Two folders of empty sound files (the fakes give their details) in a
// temporary folder; paths end with "/".
struct Music {
    Music()
    {
        jazz = dir.path() + QStringLiteral("/jazz/");
        rock = dir.path() + QStringLiteral("/rock/");
        for (const QString &path : { jazz + QStringLiteral("a.mp3"), jazz + QStringLiteral("b.mp3"),
                 jazz + QStringLiteral("c.mp3"), rock + QStringLiteral("x.mp3") }) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly))
                qFatal("cannot write a fixture file");
        }
    }
    // "j:a.mp3" is a file of the jazz folder, "r:x.mp3" one of the rock folder.
    QString path(const QString &shortName) const
    {
        return (shortName.startsWith(QLatin1String("j:")) ? jazz : rock) + shortName.mid(2);
    }
    QTemporaryDir dir;
    QString jazz, rock;
};

// Words separated by blanks, as a list.
QStringList words(const char *text)
{
    return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

class TestOperations : public QObject {
    Q_OBJECT

private slots:
    // An operation with its inputs; the playlist, the folders and the
    // candidates it leaves, and the device commands it sends.
    void operations_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<QStringList>("playlist"); // ListB afterwards
        QTest::addColumn<QStringList>("folders"); // ListOrigini, as j:/r:
        QTest::addColumn<int>("candidates");
        QTest::addColumn<QString>("caption"); // TxtFile
        QTest::addColumn<QStringList>("commands");

        QTest::newRow("open a folder from its second file")
            << "openFolder" << words("j:b.mp3") << QStringList() << words("01-j") << 2 << "No file"
            << QStringList();
        QTest::newRow("add one file to an empty playlist: it is prepared")
            << "addFiles" << words("j:b.mp3") << words("01-b.mp3") << words("01-j") << 0
            << "File nr.1 - b.mp3" << QStringList();
        QTest::newRow("add files of two folders in the order given")
            << "addFiles" << words("r:x.mp3 j:c.mp3 r:x.mp3") << words("01-x.mp3 02-c.mp3 01-x.mp3")
            << words("01-r 02-j") << 0 << "File nr.1 - x.mp3" << QStringList();
        QTest::newRow("add nothing") << "addFiles" << QStringList() << QStringList() << QStringList() << 0
                                     << "No file" << QStringList();
    }
    void operations()
    {
        QFETCH(QString, operation);
        QFETCH(QStringList, inputs);
        QFETCH(QStringList, playlist);
        QFETCH(QStringList, folders);
        QFETCH(int, candidates);
        QFETCH(QString, caption);
        QFETCH(QStringList, commands);
        const Music music;
        PlayerRig rig;
        Form1 &f = rig.form();
        rig.details->add(music.path(QStringLiteral("j:b.mp3")), QStringLiteral("0.03.25"));
        rig.details->add(music.path(QStringLiteral("j:c.mp3")), QStringLiteral("0.01.00"));
        rig.details->add(music.path(QStringLiteral("r:x.mp3")), QStringLiteral("0.02.00"));
        QStringList paths;
        for (const QString &input : std::as_const(inputs))
            paths.append(music.path(input));

        if (operation == QLatin1String("openFolder"))
            rig.player->folders().openFolder(paths.constFirst());
        else
            rig.player->folders().addFiles(paths);
        rig.settle();

        QVERIFY(rig.dialogs->requests.isEmpty());
        QVERIFY(rig.prompts->shown.isEmpty());
        QCOMPARE(itemsOf(f.ListB), playlist);
        QStringList expectedFolders;
        for (const QString &folder : std::as_const(folders))
            expectedFolders.append(
                folder.left(3) + (folder.endsWith(QLatin1Char('j')) ? music.jazz : music.rock));
        QCOMPARE(itemsOf(f.ListOrigini), expectedFolders);
        QCOMPARE(f.candidates.count(), candidates);
        QCOMPARE(f.TxtFile->text(), caption);
        QCOMPARE(rig.device->commands, commands);
        // Next leads on exactly when an entry follows the current one.
        QCOMPARE(f.ComNext->isEnabled(), f.state.CurrentIndex < f.playlist.count() - 1);
    }

    // Files whose folders the numbering cannot take are left out and named
    // in one message, however many there are; the others are added.
    void addFilesPastTheFolderLimit()
    {
        const Music music;
        PlayerRig rig;
        Form1 &f = rig.form();
        for (int i = 1; i <= 97; ++i)
            test::addFolders(
                f.folders, QStringLiteral("%1-/elsewhere/%2/").arg(i, 2, 10, QLatin1Char('0')).arg(i));
        f.state.FolderCount = 97;

        // The 98th folder is taken, the 99th (and every later one) is not.
        rig.player->folders().addFiles(
            { music.path(QStringLiteral("j:a.mp3")), music.path(QStringLiteral("r:x.mp3")),
                music.path(QStringLiteral("j:b.mp3")), music.path(QStringLiteral("r:x.mp3")) });

        QCOMPARE(itemsOf(f.ListB), (QStringList { QStringLiteral("98-a.mp3"), QStringLiteral("98-b.mp3") }));
        QCOMPARE(f.folders.count(), 98);
        QCOMPARE(rig.prompts->shown.size(), 1);
        const QString text = rig.prompts->shown.constFirst().text;
        QVERIFY(text.startsWith(QStringLiteral("Folder number exedes 99 ...")));
        QCOMPARE(text.count(QDir::toNativeSeparators(music.path(QStringLiteral("r:x.mp3")))), 2);
        QCOMPARE(rig.prompts->shown.constFirst().title, QStringLiteral("Error"));

        // One file refused on its own: the message as the window's own
        // command shows it.
        rig.prompts->shown.clear();
        rig.player->folders().addFiles({ music.path(QStringLiteral("r:x.mp3")) });
        QCOMPARE(rig.prompts->shown.size(), 1);
        QCOMPARE(rig.prompts->shown.constFirst().text, QStringLiteral("Folder number exedes 99 ..."));
        QCOMPARE(f.playlist.count(), 2);
    }

    // Saving to a path and opening a path: no dialog, the file's lines, and
    // PlaylistPath following the file.
    void saveAsThenOpen()
    {
        const Music music;
        PlayerRig rig;
        Form1 &f = rig.form();
        f.options().oSaveSuoFile->setChecked(true);
        rig.player->folders().addFiles(
            { music.path(QStringLiteral("j:a.mp3")), music.path(QStringLiteral("r:x.mp3")) });
        const QString path = music.dir.path() + QStringLiteral("/lists/two.plt");
        QDir().mkpath(QFileInfo(path).absolutePath());

        rig.player->playlistFile().savePlaylistAs(path);
        rig.settle();
        QVERIFY(rig.prompts->shown.isEmpty());
        QCOMPARE(f.state.PlaylistPath, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray expected = "@ 01-a.mp3\r\n# 01-" + music.jazz.toUtf8() + "\r\n# 02-"
            + music.rock.toUtf8() + "\r\n$ 01-a.mp3\r\n$ 02-x.mp3\r\n";
        QCOMPARE(file.readAll(), expected);

        // A path that cannot be written: the message, and nothing follows it.
        rig.player->playlistFile().savePlaylistAs(music.dir.path() + QStringLiteral("/no/such/dir/x.plt"));
        rig.settle();
        QCOMPARE(rig.prompts->shown.size(), 1);
        QCOMPARE(f.state.PlaylistPath, path);

        f.options().oMaintPlayList->setChecked(false);
        rig.player->playlistFile().openPlaylist(path);
        QCOMPARE(itemsOf(f.ListB), (QStringList { QStringLiteral("01-a.mp3"), QStringLiteral("02-x.mp3") }));
        QCOMPARE(f.state.PlaylistPath, path);
        QVERIFY(rig.dialogs->requests.isEmpty());
    }

    // Another player's playlist opens like ours, and Save writes it back in
    // its own format; a playlist written here in each format reopens with
    // the same entries.
    void otherPlayersPlaylists_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("M3U") << "list.m3u8";
        QTest::newRow("PLS") << "list.pls";
        QTest::newRow("XSPF") << "list.xspf";
        QTest::newRow("ours") << "list.plt";
    }
    void otherPlayersPlaylists()
    {
        QFETCH(QString, name);
        const Music music;
        PlayerRig rig;
        Form1 &f = rig.form();
        f.options().oMaintPlayList->setChecked(false);
        rig.details->add(
            music.path(QStringLiteral("j:a.mp3")), QStringLiteral("0.03.25"), QStringLiteral("Ann"));
        rig.player->folders().addFiles({ music.path(QStringLiteral("r:x.mp3")),
            music.path(QStringLiteral("j:a.mp3")), music.path(QStringLiteral("r:x.mp3")) });
        const QString path = music.dir.path() + QLatin1Char('/') + name;
        rig.player->playlistFile().savePlaylistAs(path);
        rig.settle();
        QVERIFY(rig.prompts->shown.isEmpty());

        // Emptied, then opened again: the same files in the same order.
        rig.player->folders().mClearFold_Click();
        rig.player->playlistFile().openPlaylist(path);
        rig.settle();
        QVERIFY(rig.prompts->shown.isEmpty());
        QCOMPARE(itemsOf(f.ListB), words("01-x.mp3 02-a.mp3 01-x.mp3"));
        QCOMPARE(itemsOf(f.ListOrigini),
            (QStringList { QStringLiteral("01-") + music.rock, QStringLiteral("02-") + music.jazz }));
        QCOMPARE(f.state.PlaylistPath, path);

        // Save writes the format it was opened as.
        QFile::remove(path);
        rig.player->playlistFile().mSavePlistok_Click();
        rig.settle();
        QVERIFY(rig.dialogs->requests.isEmpty());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QCOMPARE(playlistTypeOf(path) == PlaylistType::Plt, bytes.startsWith("@ "));
        QVERIFY(bytes.contains(QFileInfo(music.path(QStringLiteral("j:a.mp3"))).fileName().toUtf8()));
    }

    // A playlist that could not be taken whole (a stream here, folders past
    // the limit there) says so once and is not the file Save writes to: Save,
    // and the save on exit, ask for a name instead of overwriting it.
    void lossyOpenNeverOverwrites_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("a stream in an M3U")
            << QByteArray("#EXTM3U\nhttp://radio.example/live\nrock/x.mp3\n") << "mixed.m3u"
            << "1 entry of this playlist could not be taken";
        QByteArray manyFolders;
        for (int i = 1; i <= 99; ++i)
            manyFolders += QStringLiteral("# %1-/f%2/\r\n$ %1-s.mp3\r\n")
                               .arg(i, 2, 10, QLatin1Char('0'))
                               .arg(i)
                               .toUtf8();
        QTest::newRow("99 folders in a .plt") << manyFolders << "many.plt"
                                              << "Folder number exedes 99 ...";
        QTest::newRow("a tab in a name in a .plt")
            << QByteArray("@ 01-a.mp3\r\n# 01-/m/\r\n$ 01-a.mp3\r\n$ 01-b\tc.mp3\r\n") << "tab.plt"
            << "1 entry of this playlist holds a control character";
    }
    void lossyOpenNeverOverwrites()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, name);
        QFETCH(QString, message);
        const Music music;
        const QString path = music.dir.path() + QLatin1Char('/') + name;
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
        file.close();
        PlayerRig rig;
        Form1 &f = rig.form();
        f.state.PlaylistPath = QStringLiteral("/earlier.plt");

        rig.player->playlistFile().openPlaylist(path);
        rig.settle();
        QCOMPARE(rig.prompts->shown.size(), 1);
        QVERIFY2(rig.prompts->shown.constFirst().text.startsWith(message),
            qPrintable(rig.prompts->shown.constFirst().text));
        QVERIFY(f.playlist.count() > 0);
        QCOMPARE(f.state.PlaylistPath, QString());

        // Closing with the save on exit ticked and nothing changed writes
        // nothing; once the playlist changed, it asks where to save
        // (cancelled here). The file stays as it was.
        QVERIFY(f.options().oSaveOnExit->isChecked());
        QVERIFY(!rig.player->playlistFile().changedSinceSaved());
        rig.player->playlistEditing().ComClose_Click();
        rig.settle();
        QVERIFY(rig.player->playlistFile().changedSinceSaved());
        f.close();
        QCOMPARE(rig.dialogs->requests.size(), 1);
        QVERIFY(rig.dialogs->requests.constFirst().save);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), contents);
    }

    // A file whose name holds a line break is never listed, so no playlist
    // line can be broken by it.
    void lineBreakNamesStayOut()
    {
        const Music music;
        const QString odd = music.jazz + QStringLiteral("b\n$ 01-evil.mp3");
        QFile oddFile(odd);
        QVERIFY(oddFile.open(QIODevice::WriteOnly));
        oddFile.close();
        PlayerRig rig;
        Form1 &f = rig.form();
        rig.player->folders().openFolder(music.path(QStringLiteral("j:a.mp3")));
        rig.settle();
        QCOMPARE(itemsOf(f.ListA), words("01-a.mp3 01-b.mp3 01-c.mp3"));

        f.ListA->selectAll();
        f.Quanti->setText(QStringLiteral("all"));
        rig.player->candidates().comAddG_Click();
        const QString path = music.dir.path() + QStringLiteral("/saved.plt");
        rig.player->playlistFile().savePlaylistAs(path);
        rig.settle();
        QVERIFY(rig.prompts->shown.isEmpty());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll().count("\r\n"), 1 + 1 + 3);
    }
};

QTEST_MAIN(TestOperations)
#include "tst_operations.moc"
