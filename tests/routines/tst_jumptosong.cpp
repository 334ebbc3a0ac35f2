#include "core/mciquote.h"
#include "listentries.h"
#include "playerrig.h"
#include "routines/jumptosong.h"
#include "transportrig.h"
#include "ui/jumpwindow.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace tunvaro;
using namespace tunvaro::test;

namespace {

const QString Play = QStringLiteral("play MP3Play");

QString u(std::u32string_view points)
{
    return QString::fromUcs4(points.data(), static_cast<qsizetype>(points.size()));
}

// The playlist of the tests: name and artist, in playlist order.
struct Song {
    QString name;
    QString artist;
};
const QList<Song> Songs {
    { QStringLiteral("Take Five.mp3"), QStringLiteral("Dave Brubeck") },
    { u(U"Caf\u00E9 del Mar.mp3"), QStringLiteral("Energy 52") },
    { QStringLiteral("So What.mp3"), QStringLiteral("Miles Davis") },
    { QStringLiteral("cafe noir.mp3"), QString() },
    { QStringLiteral("Blue in Green.mp3"), QStringLiteral("Miles Davis") },
};

// The whole player on fakes, with Songs in one folder on disk, each listed
// as 3'07" with its artist (the device reports 187 s too).
struct Rig {
    Rig()
    {
        folder = dir.path() + QLatin1Char('/');
        Form1 &f = form();
        test::addFolders(f.folders, QStringLiteral("01-") + folder);
        f.state.FolderCount = 1;
        // Every file's details are listed before the lookups of the totals
        // start reading them on workers.
        QStringList texts;
        for (const Song &song : Songs) {
            writeSong(song.name, song.artist);
            texts << QStringLiteral("01-") + song.name;
        }
        test::addEntries(f.playlist, texts);
        player.settle();
        player.device->setReply(Length, QStringLiteral("187000"));
        player.device->setReply(Mode, QStringLiteral("playing"));
    }

    Form1 &form() { return player.form(); }
    JumpToSong &jump() { return player.player->jumpToSong(); }

    // Writes the file and lists its details.
    void writeSong(const QString &name, const QString &artist)
    {
        QFile file(folder + name);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(file.fileName()));
        file.write("x");
        player.details->add(folder + name, QStringLiteral("0.03.07"), artist);
    }
    // Appends a new song to the playlist once the lookups under way are done.
    void addSong(const QString &name)
    {
        player.settle();
        writeSong(name, {});
        test::addEntries(form().playlist, QStringLiteral("01-") + name);
    }

    // Opens the window through the Tools menu, as the user does.
    JumpWindow *open()
    {
        form().mJump->trigger();
        JumpWindow *window = jump().window();
        if (window && !QTest::qWaitForWindowExposed(window))
            return nullptr;
        player.settle();
        return window;
    }

    void type(const QString &text) { QTest::keyClicks(jump().window()->field(), text); }
    void key(Qt::Key key)
    {
        QTest::keyClick(jump().window()->field(), key);
        player.settle();
    }

    QStringList matches() { return itemsOf(jump().window()->matchList()); }

    // The entry at index prepared, and played when playing.
    void current(int index, bool playing)
    {
        form().state.CurrentIndex = index;
        player.player->transport().PlayCurrent();
        player.settle();
        if (playing) {
            form().ComPlayPause->click();
            player.settle();
        }
    }

    QString openCommand(const QString &name) const
    {
        return QStringLiteral("open ") + quotedArgument(folder + name)
            + QStringLiteral(" type MPEGVideo Alias MP3Play Wait");
    }

    QTemporaryDir dir;
    QString folder;
    PlayerRig player;
};

QStringList texts(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *text : list)
        out << QString::fromUtf8(text);
    return out;
}

} // namespace

class TestJumpToSong : public QObject {
    Q_OBJECT

private slots:
    void menuOpensOneWindow()
    {
        Rig rig;
        Form1 &f = rig.form();
        QCOMPARE(f.mJump->text(), QStringLiteral("Jump to Song"));
        QCOMPARE(f.mJump->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_J));
        auto *tools = f.menuBar()->findChild<QMenu *>(QStringLiteral("mTools"));
        QVERIFY(tools && tools->actions().contains(f.mJump));
        QVERIFY(!rig.jump().window());

        JumpWindow *window = rig.open();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("Jump to Song"));
        QCOMPARE(window->windowModality(), Qt::NonModal);
        QVERIFY(window->isWindow());
        QCOMPARE(window->field()->accessibleName(), QStringLiteral("Find"));
        QCOMPARE(window->matchList()->accessibleName(), QStringLiteral("Matches"));
        QVERIFY(window->field()->text().isEmpty());
        QVERIFY(rig.matches().isEmpty());

        // At most one: the menu brings the open window to the front as it is.
        rig.type(QStringLiteral("cafe"));
        QCOMPARE(rig.open(), window);
        QCOMPARE(window->field()->text(), QStringLiteral("cafe"));
        QCOMPARE(rig.matches().size(), 2);

        // The main window goes on while it is open.
        QVERIFY(f.isEnabled());
        QVERIFY(!QApplication::activeModalWidget());
    }

    void escapeClosesAndTheNextOpeningStartsAfresh()
    {
        Rig rig;
        QPointer<JumpWindow> window = rig.open();
        rig.type(QStringLiteral("cafe"));
        rig.key(Qt::Key_Escape);
        QTRY_VERIFY(!window);
        QVERIFY(!rig.jump().window());
        JumpWindow *again = rig.open();
        QVERIFY(again);
        QVERIFY(again->field()->text().isEmpty());
        QVERIFY(rig.matches().isEmpty());
        rig.type(QStringLiteral("so"));
        QCOMPARE(rig.matches(), QStringList { QStringLiteral("3. - So What.mp3") });
    }

    // What each query shows, worked out by hand from Songs.
    void typing_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        const QString cafe = u(U"2. - Caf\u00E9 del Mar.mp3");
        const QString noir = QStringLiteral("4. - cafe noir.mp3");
        QTest::newRow("nothing typed") << QString() << QStringList {};
        QTest::newRow("blanks only") << QStringLiteral("  ") << QStringList {};
        QTest::newRow("no accent typed") << QStringLiteral("cafe") << QStringList { cafe, noir };
        QTest::newRow("capitals and an accent typed") << u(U"CAF\u00C9") << QStringList { cafe, noir };
        QTest::newRow("two words") << QStringLiteral("cafe mar") << QStringList { cafe };
        QTest::newRow("artist") << QStringLiteral("miles")
                                << texts({ "3. - So What.mp3", "5. - Blue in Green.mp3" });
        QTest::newRow("artist and name")
            << QStringLiteral("davis green") << QStringList { QStringLiteral("5. - Blue in Green.mp3") };
        QTest::newRow("every entry") << QStringLiteral(".MP3")
                                     << texts({ "1. - Take Five.mp3", "2. - Café del Mar.mp3",
                                            "3. - So What.mp3", "4. - cafe noir.mp3",
                                            "5. - Blue in Green.mp3" });
        QTest::newRow("no entry") << QStringLiteral("coltrane") << QStringList {};
    }
    void typing()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        Rig rig;
        rig.open();
        rig.type(query);
        QCOMPARE(rig.matches(), expected);
    }

    // Each keystroke shows its matches at once, narrowing as letters are
    // added and widening again as they are taken away.
    void everyKeystroke()
    {
        Rig rig;
        rig.open();
        const QString cafe = u(U"2. - Caf\u00E9 del Mar.mp3");
        const QString noir = QStringLiteral("4. - cafe noir.mp3");
        const QList<std::pair<Qt::Key, QStringList>> steps {
            { Qt::Key_C, { QStringLiteral("1. - Take Five.mp3"), cafe, noir } },
            { Qt::Key_A, { cafe, noir } },
            { Qt::Key_F, { cafe, noir } },
            { Qt::Key_Space, { cafe, noir } },
            { Qt::Key_N, { cafe, noir } }, // "energy" and "noir"
            { Qt::Key_O, { noir } },
            { Qt::Key_Backspace, { cafe, noir } },
            { Qt::Key_Backspace, { cafe, noir } },
            { Qt::Key_X, {} }, // "caf x"
            { Qt::Key_Backspace, { cafe, noir } },
            { Qt::Key_Backspace, { cafe, noir } }, // "caf"
            { Qt::Key_Backspace, { cafe, noir } }, // "ca"
            { Qt::Key_Backspace, { QStringLiteral("1. - Take Five.mp3"), cafe, noir } },
            { Qt::Key_Backspace, {} },
        };
        int step = 0;
        for (const auto &[key, expected] : steps) {
            QTest::keyClick(rig.jump().window()->field(), key);
            QVERIFY2(rig.matches() == expected,
                qPrintable(
                    QStringLiteral("step %1 (%2): %3")
                        .arg(step)
                        .arg(rig.jump().window()->field()->text(), rig.matches().join(QLatin1Char('|')))));
            ++step;
        }
    }

    // Enter makes the selected match (the first unless the user moved) the
    // current entry, as a double-click on it in the playlist does: selected
    // in the playlist, and played at once while playing.
    void enterJumps_data()
    {
        QTest::addColumn<bool>("playing");
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("downs");
        QTest::addColumn<int>("expected"); // CurrentIndex afterwards
        QTest::newRow("prepared, first match") << false << QStringLiteral("cafe") << 0 << 1;
        QTest::newRow("playing, first match") << true << QStringLiteral("cafe") << 0 << 1;
        QTest::newRow("playing, second match") << true << QStringLiteral("cafe") << 1 << 3;
        QTest::newRow("playing, Down past the last match stays on it")
            << true << QStringLiteral("cafe") << 5 << 3;
        QTest::newRow("prepared, the entry already current") << false << QStringLiteral("take") << 0 << 0;
        QTest::newRow("playing, the last entry") << true << QStringLiteral("green") << 0 << 4;
    }
    void enterJumps()
    {
        QFETCH(bool, playing);
        QFETCH(QString, query);
        QFETCH(int, downs);
        QFETCH(int, expected);
        Rig rig;
        Form1 &f = rig.form();
        rig.current(0, playing);
        rig.open();
        rig.type(query);
        for (int i = 0; i < downs; ++i)
            rig.key(Qt::Key_Down);
        rig.player.device->commands.clear();
        rig.key(Qt::Key_Return);

        QCOMPARE(f.state.CurrentIndex, expected);
        QCOMPARE(currentRow(f.ListB), expected);
        QCOMPARE(f.state.CurrentFile, Songs.at(expected).name);
        const QStringList &sent = rig.player.device->commands;
        QCOMPARE(sent.contains(rig.openCommand(Songs.at(expected).name)), playing);
        QCOMPARE(sent.contains(Play), playing);
        QCOMPARE(f.state.PlayMode, playing);
        // The window stays for another jump.
        QVERIFY(rig.jump().window());
    }

    // While a step of the transport reads its entry's details, a jump waits
    // for the step's end as a double-click in the playlist does, then plays
    // the entry chosen, wherever it is by then ("cafe.mp3", row 2 when
    // chosen), and nothing once it is gone.
    void enterWaitsForAStepOfTheTransport_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<int>("current"); // CurrentIndex afterwards
        QTest::addColumn<QString>("currentFile");
        QTest::addColumn<QString>("sent"); // less the clock's looks at the device
        const QString toCafe = QStringLiteral("close all|start:b.mp3|close all|start:cafe.mp3");
        QTest::newRow("nothing") << QString() << 2 << QStringLiteral("cafe.mp3") << toCafe;
        QTest::newRow("the entry moved up")
            << QStringLiteral("up") << 1 << QStringLiteral("cafe.mp3") << toCafe;
        QTest::newRow("the entry removed") << QStringLiteral("remove") << 1 << QStringLiteral("b.mp3")
                                           << QStringLiteral("close all|start:b.mp3");
    }
    void enterWaitsForAStepOfTheTransport()
    {
        QFETCH(QString, meanwhile);
        QFETCH(int, current);
        QFETCH(QString, currentFile);
        QFETCH(QString, sent);
        TransportRig rig({ QStringLiteral("a.mp3"), QStringLiteral("b.mp3"), QStringLiteral("cafe.mp3") });
        Form1 &f = rig.form();
        JumpToSong &jump = rig.player.player->jumpToSong();
        rig.play(0);
        rig.device->commands.clear();
        rig.details->close();
        f.ComNext->click();
        QVERIFY(rig.details->waitForLookup());
        QVERIFY(rig.transport().stepUnderWay());
        f.mJump->trigger();
        QTest::keyClicks(jump.window()->field(), QStringLiteral("cafe"));
        QTest::keyClick(jump.window()->field(), Qt::Key_Return);
        QCOMPARE(f.state.CurrentIndex, 1);
        QCOMPARE(currentRow(f.ListB), 2);
        if (meanwhile == QLatin1String("up")) {
            // Move Up, as the user clicks it.
            QVERIFY(f.comUp->isEnabled());
            f.comUp->click();
            QCOMPARE(shown(f.playlist),
                QStringList({ QStringLiteral("01-a.mp3"), QStringLiteral("01-cafe.mp3"),
                    QStringLiteral("01-b.mp3") }));
        } else if (meanwhile == QLatin1String("remove")) {
            f.playlist.removeAt(2);
        }
        rig.details->open();
        rig.player.settle();
        QCOMPARE(f.state.CurrentIndex, current);
        QCOMPARE(f.state.CurrentFile, currentFile);
        QStringList commands = rig.device->commands;
        commands.removeAll(Mode);
        QCOMPARE(commands, rig.expand(sent));
    }

    void enterWithNoMatchChangesNothing_data()
    {
        QTest::addColumn<QString>("query");
        QTest::newRow("nothing typed") << QString();
        QTest::newRow("no entry matches") << QStringLiteral("coltrane");
    }
    void enterWithNoMatchChangesNothing()
    {
        QFETCH(QString, query);
        Rig rig;
        Form1 &f = rig.form();
        rig.current(2, true);
        rig.open();
        rig.type(query);
        rig.player.device->commands.clear();
        rig.key(Qt::Key_Return);
        QCOMPARE(f.state.CurrentIndex, 2);
        QVERIFY(rig.player.device->commands.filter(QStringLiteral("open ")).isEmpty());
        QVERIFY(!rig.player.device->commands.contains(Play));
    }

    void doubleClickOnAMatchJumps()
    {
        Rig rig;
        Form1 &f = rig.form();
        rig.current(0, true);
        JumpWindow *window = rig.open();
        rig.type(QStringLiteral("miles"));
        rig.player.device->commands.clear();
        QListView *list = window->matchList();
        QTRY_VERIFY(!list->visualRect(list->model()->index(1, 0)).isEmpty());
        const QRect second = list->visualRect(list->model()->index(1, 0));
        // A double-click as the window gets it: a click, then a second press
        // that is the double-click.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second.center());
        rig.player.settle();
        QCOMPARE(f.state.CurrentIndex, 4);
        QCOMPARE(currentRow(f.ListB), 4);
        QVERIFY(rig.player.device->commands.contains(rig.openCommand(Songs.at(4).name)));
        QVERIFY(rig.player.device->commands.contains(Play));
    }

    void enterInTheList()
    {
        Rig rig;
        JumpWindow *window = rig.open();
        rig.type(QStringLiteral("miles"));
        window->matchList()->setFocus();
        QTest::keyClick(window->matchList(), Qt::Key_Down);
        QTest::keyClick(window->matchList(), Qt::Key_Return);
        rig.player.settle();
        QCOMPARE(rig.form().state.CurrentIndex, 4);
    }

    // Keys typed in the window are its own: Delete in the field removes no
    // playlist entry, as it would in the main window.
    void keysStayInTheWindow()
    {
        Rig rig;
        Form1 &f = rig.form();
        f.selectPlaylistEntry(3);
        rig.open();
        rig.type(QStringLiteral("ab"));
        QTest::keyClick(rig.jump().window()->field(), Qt::Key_Home);
        rig.key(Qt::Key_Delete);
        QCOMPARE(rig.jump().window()->field()->text(), QStringLiteral("b"));
        QCOMPARE(f.playlist.count(), Songs.size());
    }

    // The matches follow the playlist while the window is open: their
    // numbers, their order and what is there.
    void followsThePlaylist()
    {
        Rig rig;
        Form1 &f = rig.form();
        rig.open();
        rig.type(QStringLiteral("cafe"));
        rig.addSong(QStringLiteral("Cafe Society.mp3"));
        QCOMPARE(
            rig.matches(), texts({ "2. - Café del Mar.mp3", "4. - cafe noir.mp3", "6. - Cafe Society.mp3" }));
        f.playlist.removeAt(0);
        QCOMPARE(
            rig.matches(), texts({ "1. - Café del Mar.mp3", "3. - cafe noir.mp3", "5. - Cafe Society.mp3" }));
        f.playlist.move(2, 1); // "cafe noir" above "So What"
        QCOMPARE(
            rig.matches(), texts({ "1. - Café del Mar.mp3", "2. - cafe noir.mp3", "5. - Cafe Society.mp3" }));
        f.playlist.setEntries(
            { Entry { 1, QStringLiteral("So What.mp3") }, Entry { 1, QStringLiteral("cafe noir.mp3") } });
        QCOMPARE(rig.matches(), texts({ "2. - cafe noir.mp3" }));
        rig.form().mClearPlay->trigger();
        rig.player.settle();
        QVERIFY(rig.matches().isEmpty());
    }

    // Many rows at once have their keys made on a worker: until they are
    // back nothing shows, and an Enter pressed meanwhile jumps once they are.
    void manyRowsAtOnce()
    {
        Rig rig;
        Form1 &f = rig.form();
        rig.current(0, true);
        rig.open();
        rig.type(QStringLiteral("noir"));
        QCOMPARE(rig.matches(), texts({ "4. - cafe noir.mp3" }));

        // One row more than is made at once.
        const int many = JumpToSong::KeysMadeAtOnce;
        EntryList entries;
        for (int i = 0; i < many; ++i)
            entries.append(Entry { 1, QStringLiteral("Filler %1.mp3").arg(i) });
        entries.append(Entry { 1, QStringLiteral("Noir Desir.mp3") });
        f.playlist.append(entries);
        QVERIFY(rig.matches().isEmpty());
        // A row taken out meanwhile: the keys made on the worker are for
        // rows that have moved, and are made again.
        f.playlist.removeAt(0);
        QVERIFY(rig.matches().isEmpty());
        rig.player.device->commands.clear();
        QTest::keyClick(rig.jump().window()->field(), Qt::Key_Down);
        QTest::keyClick(rig.jump().window()->field(), Qt::Key_Return);
        QCOMPARE(f.state.CurrentIndex, 0); // not yet
        rig.player.settle();
        // Songs.size() - 1 rows before the fillers, then the fillers.
        const int noirDesir = static_cast<int>(Songs.size()) - 1 + many;
        QCOMPARE(rig.matches(),
            QStringList({ QStringLiteral("3. - cafe noir.mp3"),
                QStringLiteral("%1. - Noir Desir.mp3").arg(noirDesir + 1) }));
        // The Down went to the matches shown then (none): the first is chosen.
        QCOMPARE(f.state.CurrentIndex, 2);
        QVERIFY(rig.player.device->commands.contains(Play));
    }

    // Typing after an Enter that waits for the keys drops the Enter: it was
    // for the words typed before.
    void typingDropsAWaitingEnter()
    {
        Rig rig;
        Form1 &f = rig.form();
        rig.current(0, true);
        rig.open();
        rig.type(QStringLiteral("noir"));
        EntryList entries;
        for (int i = 0; i <= JumpToSong::KeysMadeAtOnce; ++i)
            entries.append(Entry { 1, QStringLiteral("Filler %1.mp3").arg(i) });
        f.playlist.append(entries);
        QTest::keyClick(rig.jump().window()->field(), Qt::Key_Return);
        rig.type(QStringLiteral(" c"));
        rig.player.device->commands.clear();
        rig.player.settle();
        QCOMPARE(rig.matches(), texts({ "4. - cafe noir.mp3" }));
        QCOMPARE(f.state.CurrentIndex, 0);
        QVERIFY(rig.player.device->commands.filter(QStringLiteral("open ")).isEmpty());
    }

    // As many rows as are made at once.
    void fewRowsAtOnce()
    {
        Rig rig;
        Form1 &f = rig.form();
        rig.open();
        rig.type(QStringLiteral("noir"));
        EntryList entries;
        for (int i = 0; i < JumpToSong::KeysMadeAtOnce - 1; ++i)
            entries.append(Entry { 1, QStringLiteral("Filler %1.mp3").arg(i) });
        entries.append(Entry { 1, QStringLiteral("Noir Desir.mp3") });
        f.playlist.append(entries);
        QCOMPARE(rig.matches(),
            QStringList({ QStringLiteral("4. - cafe noir.mp3"),
                QStringLiteral("%1. - Noir Desir.mp3").arg(Songs.size() + JumpToSong::KeysMadeAtOnce) }));
    }

    // While the window is open every row has its key; once it has closed
    // there are none, many rows or few.
    void closingLetsTheKeysGo_data()
    {
        QTest::addColumn<int>("added");
        QTest::newRow("few rows, keys made at once") << 0;
        QTest::newRow("many rows, keys made on a worker") << JumpToSong::KeysMadeAtOnce + 1;
    }
    void closingLetsTheKeysGo()
    {
        QFETCH(int, added);
        Rig rig;
        EntryList entries;
        for (int i = 0; i < added; ++i)
            entries.append(Entry { 1, QStringLiteral("Filler %1.mp3").arg(i) });
        rig.form().playlist.append(entries);
        QPointer<JumpWindow> window = rig.open();
        const int rows = rig.form().playlist.count();
        QCOMPARE(rows, Songs.size() + added);
        QCOMPARE(rig.jump().keys().size(), rows);
        for (const QByteArray &key : rig.jump().keys())
            QVERIFY(!key.isNull());
        rig.key(Qt::Key_Escape);
        QTRY_VERIFY(!window);
        QVERIFY(rig.jump().keys().isEmpty());
        QCOMPARE(rig.jump().keys().capacity(), 0);
    }

    void closingTheMainWindowClosesIt()
    {
        Rig rig;
        QPointer<JumpWindow> window = rig.open();
        rig.form().close();
        QTRY_VERIFY(!window);
    }
};

QTEST_MAIN(TestJumpToSong)
#include "tst_jumptosong.moc"
