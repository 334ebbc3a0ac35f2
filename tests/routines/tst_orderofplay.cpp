// The Playback menu on the whole player with a recording device: Shuffle,
// Repeat Playlist, Repeat Song, Play Next and Clear Queue, seen as the user
// sees them (the entry the window shows playing, Previous and Next, the
// playlist's text) and as the device sees them (the files it is told to
// open and the file it is offered to go on to without a gap).
#include "core/playorder.h"
#include "routines/folders.h"
#include "routines/playlistediting.h"
#include "transportrig.h"
#include "ui/keys.h"

#include <QAction>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <tuple>

using namespace tunvaro;
using namespace tunvaro::test;

namespace {

using Rig = TransportRig;

// a.mp3 .. f.mp3: the entries are known by their letters below.
const QStringList SixFiles = { QStringLiteral("a.mp3"), QStringLiteral("b.mp3"), QStringLiteral("c.mp3"),
    QStringLiteral("d.mp3"), QStringLiteral("e.mp3"), QStringLiteral("f.mp3") };

// The row of an entry of SixFiles by its letter.
int rowOf(QChar letter)
{
    return letter.unicode() - u'a';
}

QString fileOf(QChar letter)
{
    return QString(letter) + QStringLiteral(".mp3");
}

// The letter of the entry the window shows as current ("File nr.3 -
// c.mp3"), or '?' when the caption names no file.
QChar shownLetter(Form1 &f)
{
    const QString caption = f.TxtFile->text();
    const qsizetype dash = caption.indexOf(QStringLiteral(" - "));
    return dash < 0 || dash + 3 >= caption.size() ? QLatin1Char('?') : caption.at(dash + 3);
}

// The letter of the file offered to go on to, '-' for none.
QChar offeredLetter(Rig &rig)
{
    const QString offered = rig.device->offered;
    if (offered.isEmpty())
        return QLatin1Char('-');
    return offered.startsWith(rig.folder) ? offered.at(rig.folder.size()) : QLatin1Char('?');
}

// Whether the device was told to open letter's file among its commands.
bool opened(Rig &rig, QChar letter)
{
    return rig.device->commands.contains(rig.started(fileOf(letter)).constFirst());
}

bool openedAny(Rig &rig)
{
    for (const QString &c : std::as_const(rig.device->commands)) {
        if (c.startsWith(QLatin1String("open ")))
            return true;
    }
    return false;
}

// The end of the file playing, followed by the clock's next tick (which
// turns Previous and Next on as the order says). When a file stands offered
// the device goes on to it by itself, which must then be what the window
// shows, with nothing opened; else the device stops, and the window must
// open what it shows. played gets the letter of the entry playing after
// the end, '-' when playing stopped.
void endOfFile(Rig &rig, QString &played)
{
    const QChar offered = offeredLetter(rig);
    rig.device->commands.clear();
    if (offered != QLatin1Char('-')) {
        rig.device->goOn();
        rig.tick();
    } else {
        rig.device->setReply(Mode, QStringLiteral("stopped"));
        rig.tick();
        rig.device->setReply(Mode, QStringLiteral("playing"));
    }
    if (!rig.state().PlayMode) {
        played += QLatin1Char('-');
        return;
    }
    rig.tick();
    const QChar now = shownLetter(rig.form());
    played += now;
    if (offered != QLatin1Char('-')) {
        QVERIFY2(now == offered, qPrintable(QStringLiteral("offered %1, shows %2").arg(offered).arg(now)));
        QVERIFY2(!openedAny(rig), qPrintable(rig.device->commands.join(QLatin1Char('|'))));
    } else {
        QVERIFY2(opened(rig, now), qPrintable(rig.device->commands.join(QLatin1Char('|'))));
    }
}

// Ends files until playing stops or count files have ended; played gets
// the letters as in endOfFile.
void endFiles(Rig &rig, int count, QString &played)
{
    for (int i = 0; i < count && rig.state().PlayMode; ++i) {
        endOfFile(rig, played);
        if (QTest::currentTestFailed())
            return;
    }
}

// A user's command on the transport (prev, next, dbl:N), then the clock's
// tick; the letter of the entry playing after it, with its file opened.
void command(Rig &rig, const QString &action, QString &played)
{
    rig.device->commands.clear();
    rig.act(action);
    rig.tick();
    const QChar now = shownLetter(rig.form());
    played += now;
    QVERIFY2(opened(rig, now),
        qPrintable(action + QLatin1Char(' ') + rig.device->commands.join(QLatin1Char('|'))));
}

// Every letter of letters exactly once, nothing else.
bool eachOnce(const QString &played, const QString &letters)
{
    QString a = played;
    QString b = letters;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

// What the playlist shows for SixFiles (or the letters given) with the
// queue's places: "bd" -> b shows "[1] ", d "[2] ".
QStringList shownWithQueue(const QString &queued, const QString &letters = QStringLiteral("abcdef"))
{
    QStringList out;
    for (const QChar l : letters) {
        const qsizetype place = queued.indexOf(l);
        const QString text = QStringLiteral("01-") + fileOf(l);
        out << (place < 0 ? text : QStringLiteral("[%1] ").arg(place + 1) + text);
    }
    return out;
}

// Plays entry `from`, then lets the clock tick once (Previous and Next are
// as the order says from then on).
void start(Rig &rig, int from, bool takesOffers)
{
    rig.device->acceptOffers = takesOffers;
    rig.play(from);
    rig.tick();
}

} // namespace

class TestOrderOfPlay : public QObject {
    Q_OBJECT

private slots:
    void theMenu()
    {
        Rig rig(SixFiles);
        Form1 &f = rig.form();
        const QMenu *playback = f.findChild<QMenu *>(QStringLiteral("mPlayback"));
        QVERIFY(playback);
        QCOMPARE(playback->title(), QStringLiteral("Playback"));
        const std::tuple<QAction *, const char *, bool, const char *> items[] = {
            { f.mShuffle, "Shuffle", true, "Ctrl+S" },
            { f.mRepeatList, "Repeat Playlist", true, "Ctrl+R" },
            { f.mRepeatSong, "Repeat Song", true, "" },
            { f.mPlayNext, "Play Next", false, "Ctrl+E" },
            { f.mClearQueue, "Clear Queue", false, "" },
        };
        for (const auto &[item, text, checkable, keys] : items) {
            QVERIFY(item);
            QCOMPARE(item->text(), QString::fromLatin1(text));
            QVERIFY(playback->actions().contains(item));
            QCOMPARE(item->isCheckable(), checkable);
            QVERIFY(!item->isChecked());
            QCOMPARE(item->shortcut(), QKeySequence(QString::fromLatin1(keys)));
        }
        // At most one of the repeats; either can be unchecked again.
        f.mRepeatList->trigger();
        QVERIFY(f.mRepeatList->isChecked());
        f.mRepeatSong->trigger();
        QVERIFY(f.mRepeatSong->isChecked() && !f.mRepeatList->isChecked());
        f.mRepeatSong->trigger();
        QVERIFY(!f.mRepeatSong->isChecked() && !f.mRepeatList->isChecked());
        // No other item of the window answers the new shortcuts.
        for (const QAction *other : f.findChildren<QAction *>()) {
            for (const QAction *item : { f.mShuffle, f.mRepeatList, f.mPlayNext }) {
                if (other != item && !other->shortcut().isEmpty())
                    QVERIFY2(other->shortcut() != item->shortcut(), qPrintable(other->text()));
            }
        }
    }

    // Played through by the end of each file, from entry `from` of a..f,
    // with Shuffle checked after the start (the order seeded), and the
    // device going on to what is offered or ending each file. played: the
    // entries, in order, up to the first stop ('-'), or the first 13 ends.
    void playedThrough_data()
    {
        QTest::addColumn<bool>("shuffle");
        QTest::addColumn<bool>("repeatList");
        QTest::addColumn<quint64>("seed");
        QTest::addColumn<int>("from");
        QTest::addColumn<bool>("takesOffers");
        // Every item off: straight down, and the end.
        QTest::newRow("all off") << false << false << quint64(1) << 0 << true;
        QTest::newRow("shuffle, seed 1") << true << false << quint64(1) << 0 << true;
        QTest::newRow("shuffle, seed 2, no offers") << true << false << quint64(2) << 0 << false;
        QTest::newRow("shuffle from d, seed 3") << true << false << quint64(3) << 3 << true;
        QTest::newRow("shuffle from f, seed 4, no offers") << true << false << quint64(4) << 5 << false;
        QTest::newRow("shuffle and repeat, seed 5") << true << true << quint64(5) << 0 << true;
        QTest::newRow("shuffle and repeat, seed 6, no offers") << true << true << quint64(6) << 2 << false;
    }
    void playedThrough()
    {
        QFETCH(bool, shuffle);
        QFETCH(bool, repeatList);
        QFETCH(quint64, seed);
        QFETCH(int, from);
        QFETCH(bool, takesOffers);
        Rig rig(SixFiles);
        Form1 &f = rig.form();
        f.order = PlayOrder(OrderRandom(seed));
        start(rig, from, takesOffers);
        f.mShuffle->setChecked(shuffle);
        f.mRepeatList->setChecked(repeatList);
        QString played = QString(QChar(u'a' + from));
        endFiles(rig, 13, played);
        if (QTest::currentTestFailed())
            return;
        const QString all = QStringLiteral("abcdef");
        if (!shuffle) {
            QCOMPARE(played, QStringLiteral("abcdef-"));
            QCOMPARE(rig.describe(), QStringLiteral("prev clear i=5"));
        } else if (!repeatList) {
            // Every entry once, from the one that played, then the end.
            QCOMPARE(played.size(), 7);
            QVERIFY2(played.endsWith(QLatin1Char('-')), qPrintable(played));
            QVERIFY2(eachOnce(played.first(6), all), qPrintable(played));
            QVERIFY2(played.first(6) != all, qPrintable(played)); // not straight down
            // The last one stays shown, with Previous on and Next off, as at
            // the end of the playlist.
            QCOMPARE(shownLetter(f), played.at(5));
            QCOMPARE(rig.describe(), QStringLiteral("prev clear i=%1").arg(rowOf(played.at(5))));
        } else {
            // Round after round, each with every entry once; a round never
            // starts with the song that just ended.
            QCOMPARE(played.size(), 14);
            QVERIFY2(!played.contains(QLatin1Char('-')), qPrintable(played));
            QVERIFY2(eachOnce(played.first(6), all), qPrintable(played));
            QVERIFY2(eachOnce(played.mid(6, 6), all), qPrintable(played));
            QVERIFY2(played.at(6) != played.at(5), qPrintable(played));
            QVERIFY2(played.at(12) != played.at(11), qPrintable(played));
            QVERIFY(f.ComNext->isEnabled());
        }
        QVERIFY(rig.player.prompts->shown.isEmpty());
    }

    // The same seed, the same order: a run can be followed again.
    void aSeedGivesItsOrder()
    {
        QStringList runs;
        for (int run = 0; run < 2; ++run) {
            Rig rig(SixFiles);
            rig.form().order = PlayOrder(OrderRandom(7));
            start(rig, 0, false);
            rig.form().mShuffle->setChecked(true);
            QString played = QStringLiteral("a");
            endFiles(rig, 6, played);
            runs << played;
        }
        QCOMPARE(runs.at(0), runs.at(1));
    }

    // Four songs played while shuffling (by their ends, or by Next), then
    // Previous back through them in the order they played, Next forward
    // again through the same ones, then on to the two not played yet.
    // Previous and Next are on exactly where there is somewhere to go, and
    // the file offered is always the one Next would play.
    void previousAndNextFollowTheRound_data()
    {
        QTest::addColumn<bool>("byNext");
        QTest::addColumn<bool>("takesOffers");
        QTest::newRow("played to their ends") << false << true;
        QTest::newRow("played to their ends, no offers") << false << false;
        QTest::newRow("stepped on by Next") << true << true;
    }
    void previousAndNextFollowTheRound()
    {
        QFETCH(bool, byNext);
        QFETCH(bool, takesOffers);
        Rig rig(SixFiles);
        Form1 &f = rig.form();
        f.order = PlayOrder(OrderRandom(11));
        start(rig, 0, takesOffers);
        f.mShuffle->setChecked(true);
        QVERIFY(!f.ComPrev->isEnabled());
        QVERIFY(f.ComNext->isEnabled());
        QString played = QStringLiteral("a");
        for (int i = 0; i < 3; ++i) {
            if (byNext)
                command(rig, QStringLiteral("next"), played);
            else
                endOfFile(rig, played);
            if (QTest::currentTestFailed())
                return;
            QVERIFY(f.ComPrev->isEnabled() && f.ComNext->isEnabled());
        }
        QVERIFY2(QSet<QChar>(played.cbegin(), played.cend()).size() == played.size(), qPrintable(played));

        QString back;
        for (int i = 0; i < 3; ++i) {
            command(rig, QStringLiteral("prev"), back);
            if (QTest::currentTestFailed())
                return;
            if (takesOffers)
                QCOMPARE(offeredLetter(rig), played.at(2 - i + 1));
        }
        QCOMPARE(back, QString(played.at(2)) + played.at(1) + played.at(0));
        QVERIFY(!f.ComPrev->isEnabled());
        QVERIFY(f.ComNext->isEnabled());
        // Previous, off, does nothing.
        rig.device->commands.clear();
        rig.act(QStringLiteral("prev"));
        QCOMPARE(shownLetter(f), played.at(0));
        QVERIFY(!openedAny(rig));

        QString forward;
        for (int i = 0; i < 3; ++i) {
            command(rig, QStringLiteral("next"), forward);
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(forward, played.mid(1));
        // On to the two not played yet, then nowhere.
        command(rig, QStringLiteral("next"), forward);
        command(rig, QStringLiteral("next"), forward);
        QVERIFY2(eachOnce(QString(played.at(0)) + forward, QStringLiteral("abcdef")), qPrintable(forward));
        QVERIFY(f.ComPrev->isEnabled());
        QVERIFY(!f.ComNext->isEnabled());
        QCOMPARE(offeredLetter(rig), QChar(u'-'));
    }

    // A double-click while shuffling, once two songs have played (a and the
    // one drawn after it): on the entry offered to go on to, on another one
    // not played yet, or on a. The entry plays, and the rest of
    // the round plays every entry not yet played once, then stops.
    void doubleClickInTheRound_data()
    {
        QTest::addColumn<QString>("which");
        QTest::newRow("the entry offered") << "offered";
        QTest::newRow("an entry not played yet") << "unplayed";
        QTest::newRow("the first entry played") << "played";
    }
    void doubleClickInTheRound()
    {
        QFETCH(QString, which);
        Rig rig(SixFiles);
        Form1 &f = rig.form();
        f.order = PlayOrder(OrderRandom(21));
        start(rig, 0, true);
        f.mShuffle->setChecked(true);
        QString played = QStringLiteral("a");
        endOfFile(rig, played);
        QCOMPARE(played.size(), 2);
        const QChar offered = offeredLetter(rig);
        QVERIFY(offered != QLatin1Char('-') && !played.contains(offered));
        QChar chosen = played.at(0);
        if (which == QLatin1String("offered")) {
            chosen = offered;
        } else if (which == QLatin1String("unplayed")) {
            for (const QChar l : QStringLiteral("abcdef")) {
                if (!played.contains(l) && l != offered) {
                    chosen = l;
                    break;
                }
            }
        }
        QString after;
        command(rig, QStringLiteral("dbl:%1").arg(rowOf(chosen)), after);
        QCOMPARE(after, QString(chosen));
        // Never offered to go on to itself, nor to one played.
        const QString playedNow = played + chosen;
        QVERIFY2(!playedNow.contains(offeredLetter(rig)), qPrintable(playedNow + offeredLetter(rig)));
        endFiles(rig, 8, after);
        QVERIFY2(after.endsWith(QLatin1Char('-')), qPrintable(after));
        QString all = played + after.chopped(1);
        if (which == QLatin1String("played"))
            all.remove(0, 1); // the first one, chosen again, counts where it played last
        QVERIFY2(eachOnce(all, QStringLiteral("abcdef")), qPrintable(played + after));
    }

    // While shuffling, after two songs: entries added (g, h) and one
    // removed with Delete (one not played yet, the one offered, or one
    // played). The round plays each entry still in it and not yet played
    // once, the added ones among them, and never the removed one.
    void addedAndRemovedWhileShuffling_data()
    {
        QTest::addColumn<int>("added");
        QTest::addColumn<QString>("removed"); // "", "unplayed", "offered", "played"
        QTest::newRow("two added") << 2 << "";
        QTest::newRow("one not played removed") << 0 << "unplayed";
        QTest::newRow("the one offered removed") << 0 << "offered";
        QTest::newRow("one played removed") << 0 << "played";
        QTest::newRow("two added, the one offered removed") << 2 << "offered";
    }
    void addedAndRemovedWhileShuffling()
    {
        QFETCH(int, added);
        QFETCH(QString, removed);
        Rig rig(SixFiles);
        Form1 &f = rig.form();
        f.order = PlayOrder(OrderRandom(31));
        start(rig, 0, true);
        f.mShuffle->setChecked(true);
        QString played = QStringLiteral("a");
        endOfFile(rig, played);
        QCOMPARE(played.size(), 2);

        QString letters = QStringLiteral("abcdef");
        QStringList paths;
        for (int i = 0; i < added; ++i) {
            const QChar l(u'g' + i);
            QFile file(rig.folder + fileOf(l));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("x");
            rig.details->add(rig.folder + fileOf(l), QStringLiteral("0.03.07"), QStringLiteral("Ann"),
                QStringLiteral("1999"));
            paths << rig.folder + fileOf(l);
            letters += l;
        }
        if (added > 0) {
            rig.player.player->folders().addFiles(paths);
            rig.player.settle();
            QCOMPARE(itemsOf(f.ListB), shownWithQueue(QString(), letters));
        }
        QChar gone;
        if (!removed.isEmpty()) {
            gone = played.at(0);
            const QChar offered = offeredLetter(rig);
            if (removed == QLatin1String("offered")) {
                gone = offered;
            } else if (removed == QLatin1String("unplayed")) {
                for (const QChar l : QStringLiteral("abcdef")) {
                    if (!played.contains(l) && l != offered) {
                        gone = l;
                        break;
                    }
                }
            }
            f.selectPlaylistEntry(static_cast<int>(letters.indexOf(gone)));
            f.Form_KeyDown(KeyDelete, 0);
            rig.player.settle();
            letters.remove(gone);
            QCOMPARE(itemsOf(f.ListB), shownWithQueue(QString(), letters));
            QVERIFY2(offeredLetter(rig) != gone, qPrintable(QString(gone)));
        }
        QString after;
        endFiles(rig, 10, after);
        QVERIFY2(after.endsWith(QLatin1Char('-')), qPrintable(played + after));
        QString still = letters;
        for (const QChar l : played)
            still.remove(l);
        QVERIFY2(eachOnce(after.chopped(1), still), qPrintable(played + after));
    }

    // Repeat Song checked while entry `from` plays: at the end of the file
    // the same entry plays again, offered to the device as the file to go
    // on to; twice over. Next still goes on to the entry after it, and the
    // song after that plays again in its turn.
    void repeatSong_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<bool>("shuffle");
        QTest::addColumn<bool>("takesOffers");
        QTest::addColumn<bool>("nextOn");
        QTest::newRow("a, the device goes on") << 0 << false << true << true;
        QTest::newRow("a, each end opens it again") << 0 << false << false << true;
        QTest::newRow("c, the device goes on") << 2 << false << true << true;
        QTest::newRow("the last entry") << 5 << false << true << false;
        QTest::newRow("shuffling") << 1 << true << true << true;
    }
    void repeatSong()
    {
        QFETCH(int, from);
        QFETCH(bool, shuffle);
        QFETCH(bool, takesOffers);
        QFETCH(bool, nextOn);
        Rig rig(SixFiles);
        Form1 &f = rig.form();
        f.order = PlayOrder(OrderRandom(41));
        start(rig, from, takesOffers);
        f.mShuffle->setChecked(shuffle);
        f.mRepeatSong->setChecked(true);
        const QChar song(u'a' + from);
        if (takesOffers)
            QCOMPARE(offeredLetter(rig), song);
        QString played;
        endFiles(rig, 2, played);
        QCOMPARE(played, QString(2, song));
        QCOMPARE(f.ComPrev->isEnabled(), from > 0 && !shuffle);
        QCOMPARE(f.ComNext->isEnabled(), nextOn);
        if (!nextOn) {
            // Next, off, does nothing; the song still comes again.
            rig.act(QStringLiteral("next"));
            QCOMPARE(shownLetter(f), song);
            endFiles(rig, 1, played);
            QCOMPARE(played, QString(3, song));
            return;
        }
        QString next;
        command(rig, QStringLiteral("next"), next);
        if (!shuffle)
            QCOMPARE(next, QString(QChar(song.unicode() + 1)));
        QVERIFY(next.at(0) != song);
        if (takesOffers)
            QCOMPARE(offeredLetter(rig), next.at(0));
        endFiles(rig, 1, next);
        QCOMPARE(next, QString(2, next.at(0)));
        // Unchecked: the order goes on as before.
        f.mRepeatSong->setChecked(false);
        endFiles(rig, 1, next);
        QVERIFY2(next.at(2) != next.at(0), qPrintable(next));
        if (!shuffle)
            QCOMPARE(next.at(2), QChar(next.at(0).unicode() + 1));
    }

    // Repeat Playlist without Shuffle: after the last entry, the first; it
    // is what stands offered while the last one plays, and Next at the
    // last entry goes there too.
    void repeatPlaylist_data()
    {
        QTest::addColumn<QString>("how"); // end, next
        QTest::addColumn<bool>("takesOffers");
        QTest::newRow("the device goes on") << "end" << true;
        QTest::newRow("the end opens it") << "end" << false;
        QTest::newRow("Next") << "next" << true;
    }
    void repeatPlaylist()
    {
        QFETCH(QString, how);
        QFETCH(bool, takesOffers);
        Rig rig(SixFiles);
        Form1 &f = rig.form();
        start(rig, 4, takesOffers);
        f.mRepeatList->setChecked(true);
        QString played = QStringLiteral("e");
        endOfFile(rig, played);
        QCOMPARE(played, QStringLiteral("ef"));
        QVERIFY(f.ComPrev->isEnabled());
        QVERIFY(f.ComNext->isEnabled());
        if (takesOffers)
            QCOMPARE(offeredLetter(rig), QChar(u'a'));
        if (how == QLatin1String("end"))
            endOfFile(rig, played);
        else
            command(rig, QStringLiteral("next"), played);
        QCOMPARE(played, QStringLiteral("efa"));
        QCOMPARE(f.TxtFile->text(), QStringLiteral("File nr.1 - a.mp3"));
        // Straight down again from there.
        endFiles(rig, 2, played);
        QCOMPARE(played, QStringLiteral("efabc"));
        // Unchecked while the last one plays: it is the end again.
        endFiles(rig, 3, played);
        f.mRepeatList->setChecked(false);
        QCOMPARE(offeredLetter(rig), QChar(u'-'));
        QVERIFY(!f.ComNext->isEnabled());
        endFiles(rig, 1, played);
        QCOMPARE(played, QStringLiteral("efabcdef-"));
    }

    // Stop After This Song wins over either repeat: at the end playing
    // stops, nothing is offered meanwhile, and the entry the order goes on
    // to stands prepared ('*': any other than the one that ended).
    void stopAfterWinsOverRepeat_data()
    {
        QTest::addColumn<QString>("repeat"); // song, list
        QTest::addColumn<bool>("shuffle");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("ends"); // files ended before the check
        QTest::addColumn<QString>("prepared");
        QTest::newRow("Repeat Song") << "song" << false << 2 << 0 << "File nr.3 - c.mp3";
        QTest::newRow("Repeat Playlist at the last entry")
            << "list" << false << 5 << 0 << "File nr.1 - a.mp3";
        QTest::newRow("Repeat Playlist at the end of a round") << "list" << true << 0 << 5 << "*";
        QTest::newRow("Repeat Song, shuffling") << "song" << true << 0 << 2 << "";
    }
    void stopAfterWinsOverRepeat()
    {
        QFETCH(QString, repeat);
        QFETCH(bool, shuffle);
        QFETCH(int, from);
        QFETCH(int, ends);
        QFETCH(QString, prepared);
        Rig rig(SixFiles);
        Form1 &f = rig.form();
        f.order = PlayOrder(OrderRandom(51));
        start(rig, from, true);
        f.mShuffle->setChecked(shuffle);
        QString played;
        endFiles(rig, ends, played);
        QCOMPARE(played.size(), ends);
        QVERIFY(!played.contains(QLatin1Char('-')));
        (repeat == QLatin1String("song") ? f.mRepeatSong : f.mRepeatList)->setChecked(true);
        QVERIFY(offeredLetter(rig) != QLatin1Char('-'));
        const QString endedCaption = f.TxtFile->text();
        f.mStopAfter->setChecked(true);
        QCOMPARE(offeredLetter(rig), QChar(u'-'));
        endOfFile(rig, played);
        QCOMPARE(played.back(), QChar(u'-'));
        QVERIFY(!f.TimeMusic->isActive());
        QVERIFY(!openedAny(rig));
        QVERIFY(!f.mStopAfter->isChecked());
        QCOMPARE(f.ComPlayPause->toolTip(), QStringLiteral("Play"));
        if (prepared == QLatin1String("*"))
            QVERIFY2(f.TxtFile->text() != endedCaption, qPrintable(endedCaption));
        else if (prepared.isEmpty())
            QCOMPARE(f.TxtFile->text(), endedCaption);
        else
            QCOMPARE(f.TxtFile->text(), prepared);
        // The repeat stays, and Play starts the entry prepared.
        QVERIFY((repeat == QLatin1String("song") ? f.mRepeatSong : f.mRepeatList)->isChecked());
        const QChar shown = shownLetter(f);
        rig.device->commands.clear();
        rig.act(QStringLiteral("play"));
        QVERIFY(rig.state().PlayMode);
        QVERIFY(opened(rig, shown));
    }

    // Play Next on entries selected in turn (a letter twice: queued once),
    // while a plays, shuffling or not: the playlist shows each one's place
    // before its text; the queued entries play next in the order queued,
    // each once, and show their plain text again once played. Without
    // Shuffle the order goes on below the last one queued; with it, the
    // round plays the entries not played yet.
    void playNext_data()
    {
        QTest::addColumn<QString>("queued"); // Play Next on each, in turn
        QTest::addColumn<bool>("shuffle");
        QTest::addColumn<bool>("takesOffers");
        QTest::addColumn<QString>("played"); // after a, the first ends; "" when shuffling
        QTest::newRow("e, c") << "ec" << false << true << "ecdef-";
        QTest::newRow("e, c; each end opens") << "ec" << false << false << "ecdef-";
        QTest::newRow("e, c, e again") << "ece" << false << true << "ecdef-";
        QTest::newRow("the entry below anyway") << "bf" << false << true << "bf-";
        QTest::newRow("f, d, b while shuffling") << "fdb" << true << true << "";
        QTest::newRow("f, d, b while shuffling; each end opens") << "fdb" << true << false << "";
    }
    void playNext()
    {
        QFETCH(QString, queued);
        QFETCH(bool, shuffle);
        QFETCH(bool, takesOffers);
        QFETCH(QString, played);
        Rig rig(SixFiles);
        Form1 &f = rig.form();
        f.order = PlayOrder(OrderRandom(61));
        start(rig, 0, takesOffers);
        f.mShuffle->setChecked(shuffle);
        QString inQueue;
        for (const QChar l : queued) {
            f.selectPlaylistEntry(rowOf(l));
            f.mPlayNext->trigger();
            if (!inQueue.contains(l))
                inQueue += l;
            QCOMPARE(itemsOf(f.ListB), shownWithQueue(inQueue));
        }
        if (takesOffers)
            QCOMPARE(offeredLetter(rig), inQueue.at(0));
        QVERIFY(f.ComNext->isEnabled());

        QString after;
        for (qsizetype i = 0; i < inQueue.size(); ++i) {
            endOfFile(rig, after);
            if (QTest::currentTestFailed())
                return;
            QCOMPARE(after, inQueue.first(i + 1));
            // Its place is gone, the others moved up.
            QCOMPARE(itemsOf(f.ListB), shownWithQueue(inQueue.mid(i + 1)));
        }
        endFiles(rig, 8, after);
        if (!shuffle) {
            QCOMPARE(after, played);
        } else {
            QVERIFY2(after.endsWith(QLatin1Char('-')), qPrintable(after));
            QVERIFY2(
                eachOnce(QLatin1Char('a') + after.chopped(1), QStringLiteral("abcdef")), qPrintable(after));
        }
    }

    // Play Next with nothing selected queues nothing.
    void playNextWithNothingSelected()
    {
        Rig rig(SixFiles);
        Form1 &f = rig.form();
        start(rig, 0, true);
        f.selectPlaylistEntry(-1);
        f.mPlayNext->trigger();
        QCOMPARE(itemsOf(f.ListB), shownWithQueue(QString()));
        QCOMPARE(offeredLetter(rig), QChar(u'b'));
    }

    // When a queued entry plays, the playlist's view is told that the
    // places shown changed: the row that played and the rows whose place
    // moved up are redrawn.
    void theViewIsToldWhenAQueuedEntryPlays()
    {
        Rig rig(SixFiles);
        Form1 &f = rig.form();
        start(rig, 0, true);
        for (const int row : { 4, 2 }) {
            f.selectPlaylistEntry(row);
            f.mPlayNext->trigger();
        }
        QSignalSpy changed(&f.playlist, &QAbstractItemModel::dataChanged);
        QString played;
        endOfFile(rig, played);
        QCOMPARE(played, QStringLiteral("e"));
        const auto covered = [&changed](int row) {
            for (const QList<QVariant> &args : std::as_const(changed)) {
                if (args.at(0).toModelIndex().row() <= row && args.at(1).toModelIndex().row() >= row)
                    return true;
            }
            return false;
        };
        QVERIFY(covered(4));
        QVERIFY(covered(2));
    }

    // The queue "e, c" (e first) while a plays, then an edit of the
    // playlist: Delete on a queued entry takes it out of the queue, the
    // move buttons keep a moved entry queued in its place, Clear Queue
    // empties it. shown: the playlist's letters after the edit, with the
    // places; played: the entries the ends play next, then the stop.
    void queueFollowsTheEdits_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("letters"); // the playlist's letters after the edit
        QTest::addColumn<QString>("inQueue"); // the queue after it
        QTest::addColumn<QString>("played");
        QTest::newRow("e deleted") << "delete:4"
                                   << "abcdf"
                                   << "c"
                                   << "cdf-";
        QTest::newRow("c deleted") << "delete:2"
                                   << "abdef"
                                   << "e"
                                   << "ef-";
        QTest::newRow("an entry not queued deleted") << "delete:3"
                                                     << "abcef"
                                                     << "ec"
                                                     << "ecef-";
        QTest::newRow("e moved up") << "up:4"
                                    << "abcedf"
                                    << "ec"
                                    << "ecedf-";
        QTest::newRow("c moved down") << "down:2"
                                      << "abdcef"
                                      << "ec"
                                      << "ecef-";
        QTest::newRow("an entry moved past c") << "up:3"
                                               << "abdcef"
                                               << "ec"
                                               << "ecef-";
        QTest::newRow("Clear Queue") << "clear"
                                     << "abcdef"
                                     << ""
                                     << "bcdef-";
    }
    void queueFollowsTheEdits()
    {
        QFETCH(QString, edit);
        QFETCH(QString, letters);
        QFETCH(QString, inQueue);
        QFETCH(QString, played);
        Rig rig(SixFiles);
        Form1 &f = rig.form();
        start(rig, 0, true);
        for (const int row : { 4, 2 }) {
            f.selectPlaylistEntry(row);
            f.mPlayNext->trigger();
        }
        QCOMPARE(itemsOf(f.ListB), shownWithQueue(QStringLiteral("ec")));
        const int row = edit.section(QLatin1Char(':'), 1).toInt();
        if (edit.startsWith(QLatin1String("delete:"))) {
            f.selectPlaylistEntry(row);
            f.Form_KeyDown(KeyDelete, 0);
        } else if (edit.startsWith(QLatin1String("up:")) || edit.startsWith(QLatin1String("down:"))) {
            f.selectPlaylistEntry(row);
            QPushButton *button = edit.startsWith(QLatin1String("up:")) ? f.comUp : f.comDw;
            QVERIFY(button->isEnabled());
            button->click();
        } else {
            f.mClearQueue->trigger();
        }
        rig.player.settle();
        QCOMPARE(itemsOf(f.ListB), shownWithQueue(inQueue, letters));
        QCOMPARE(offeredLetter(rig), played.at(0));
        QString after;
        endFiles(rig, 8, after);
        QCOMPARE(after, played);
    }
};

QTEST_MAIN(TestOrderOfPlay)
#include "tst_orderofplay.moc"
