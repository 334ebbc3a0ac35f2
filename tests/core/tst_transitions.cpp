/*
 * Checks the pure rules behind the transport buttons. These are ApplyTransition's effect on a
 * TransportView for each Transition, the index that Previous, Next, double-click and skip moves
 * aim at, the outcome when a file ends, the volume slider's level and caption, and the clock's
 * reading on a tick or after a seek. parse turns a view written as space-separated words into a
 * TransportView, and describe writes a view back in the same words, so a failed comparison prints
 * two readable word lists. Each check is data-driven: a _data slot fills rows that the slot of the
 * same name fetches and compares.
 */
#include "core/transitions.h"

#include <QStringList>
#include <QTest>

using namespace tunvaro;

// Registers Transition with the meta-type system so that rows_data can use it as a column type and
// rows can QFETCH it.
Q_DECLARE_METATYPE(tunvaro::Transition)

namespace {

// A view written as words, one per thing that is on:
//   pp (Play/Pause enabled), pause (it shows Pause, else Play), stop, rew,
//   fwd, prev, next, clear, vol, clock, mode (PlayMode), paused
//   (PauseState Paused), back (GoingBack), was (FastWasOn), bar=N (the bar's
//   value), el=X (ElapsedSeconds), T:text (TempOra), D:text (Durata).
TransportView parse(const QString &words)
{
    // Starts from a default-constructed view, so any field whose word is left out keeps
    // TransportView's default value.
    TransportView v;
    // SkipEmptyParts lets a row carry extra spaces, and an empty string yields the default view.
    // Words may come in any order, and a repeated bar=, el=, T: or D: overwrites the earlier
    // value. Because words are split on spaces, a caption written here cannot contain a space.
    for (const QString &w : words.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // Exact words are tested before the prefixed ones, and a word that matches none ends the
        // run with qFatal, so a misspelt word in a row cannot be silently ignored.
        if (w == QLatin1String("pp"))
            v.playPause = true;
        else if (w == QLatin1String("pause"))
            v.showsPause = true;
        else if (w == QLatin1String("stop"))
            v.stop = true;
        else if (w == QLatin1String("rew"))
            v.rewind = true;
        else if (w == QLatin1String("fwd"))
            v.forward = true;
        else if (w == QLatin1String("prev"))
            v.previous = true;
        else if (w == QLatin1String("next"))
            v.next = true;
        else if (w == QLatin1String("clear"))
            v.clear = true;
        else if (w == QLatin1String("vol"))
            v.volume = true;
        else if (w == QLatin1String("clock"))
            v.clock = true;
        else if (w == QLatin1String("mode"))
            v.playMode = true;
        else if (w == QLatin1String("paused"))
            v.pauseState = PauseMode::Paused;
        else if (w == QLatin1String("back"))
            v.goingBack = true;
        else if (w == QLatin1String("was"))
            v.fastWasOn = true;
        else if (w.startsWith(QLatin1String("bar=")))
            v.progress = w.mid(4).toInt();
        else if (w.startsWith(QLatin1String("el=")))
            v.elapsedSeconds = w.mid(3).toDouble();
        else if (w.startsWith(QLatin1String("T:")))
            v.elapsedCaption = w.mid(2);
        else if (w.startsWith(QLatin1String("D:")))
            v.durationCaption = w.mid(2);
        else
            qFatal("unknown word %s", qPrintable(w));
    }
    return v;
}

// Writes a view in parse's own words, the flags first and then the four valued fields. Two views
// therefore compare equal as text exactly when every field listed here matches. For example,
// Playing describes back to the same string it was written as.
QString describe(const TransportView &v)
{
    QStringList w;
    // A fixed table keeps the flag order stable, so equal views always give equal strings,
    // whatever order the row's words were in.
    const std::pair<bool, const char *> flags[] = {
        { v.playPause, "pp" },
        { v.showsPause, "pause" },
        { v.stop, "stop" },
        { v.rewind, "rew" },
        { v.forward, "fwd" },
        { v.previous, "prev" },
        { v.next, "next" },
        { v.clear, "clear" },
        { v.volume, "vol" },
        { v.clock, "clock" },
        { v.playMode, "mode" },
        { v.pauseState == PauseMode::Paused, "paused" },
        { v.goingBack, "back" },
        { v.fastWasOn, "was" },
    };
    for (const auto &[on, word] : flags) {
        if (on)
            w << QLatin1String(word);
    }
    // bar, el, T and D are written even when zero or empty, so a change to any of them shows in
    // the comparison. arg prints the double in its shortest form: 42.5 as "42.5" and 0 as "0".
    w << QStringLiteral("bar=%1").arg(v.progress) << QStringLiteral("el=%1").arg(v.elapsedSeconds)
      << QStringLiteral("T:") + v.elapsedCaption << QStringLiteral("D:") + v.durationCaption;
    return w.join(QLatin1Char(' '));
}

// Playing entry 1 of 3 at 42.5 s, everything on as a file that has played
// for a while leaves it.
const QString Playing
    = QStringLiteral("pp pause stop rew fwd prev next clear vol clock mode bar=42 el=42.5 T:t D:d");

} // namespace

// Each private slot is a test case. A slot ending in _data supplies the rows for the slot of the
// same name without that suffix.
class TestTransitions : public QObject {
    Q_OBJECT

private slots:
    // Every row of the table, applied to a typical view before it. Entry 1
    // of 3 is current unless the row says otherwise.
    void rows_data()
    {
        // index and count are the current entry's position and the playlist length, both passed to
        // ApplyTransition. They let Prev and Next be set by position, as the Prepared rows show.
        QTest::addColumn<Transition>("transition");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");

        QTest::newRow("showing an entry to play: only the face")
            << Transition::Showing << 1 << 3 << "pp clear mode T:t D:d"
            << "pp pause clear mode bar=0 el=0 T:t D:d";
        // From this before-view, Started turns on pp, stop, clear and vol, turns off back and was,
        // and leaves rew and fwd exactly as they were. Prev and next stay off here.
        QTest::newRow("started: Prev/Next kept off until the clock's tick, rew/fwd as the device set them")
            << Transition::Started << 1 << 3 << "pause rew fwd clock mode back was T:t D:d"
            << "pp pause stop rew fwd clear vol clock mode bar=0 el=0 T:t D:d";
        QTest::newRow("started, lengths disagree: rew/fwd stay off")
            << Transition::Started << 1 << 3 << "pause clock mode T:t D:d"
            << "pp pause stop clear vol clock mode bar=0 el=0 T:t D:d";
        // Prepared sets Prev and Next from the position. Entry 1 of 3 gets both, entry 0 gets only
        // next, entry 2 gets only prev, and the only entry of one gets neither. In every case
        // pause, stop, rew and fwd go off.
        QTest::newRow("prepared in the middle")
            << Transition::Prepared << 1 << 3 << "pause stop rew fwd T:t D:d"
            << "pp prev next bar=0 el=0 T:t D:d";
        QTest::newRow("prepared first of three") << Transition::Prepared << 0 << 3 << "pause T:t D:d"
                                                 << "pp next bar=0 el=0 T:t D:d";
        QTest::newRow("prepared last of three") << Transition::Prepared << 2 << 3 << "pause T:t D:d"
                                                << "pp prev bar=0 el=0 T:t D:d";
        QTest::newRow("prepared only entry") << Transition::Prepared << 0 << 1 << "pause prev next T:t D:d"
                                             << "pp bar=0 el=0 T:t D:d";
        QTest::newRow("skipped: Play face, button on")
            << Transition::Skipped << 1 << 3 << "pause mode T:t D:d"
            << "pp mode bar=0 el=0 T:t D:d";
        // Missing at entry 2 of 3 turns pp off along with pause, stop, rew and fwd. It keeps clock
        // and mode, and turns on only prev, because no entry lies below the last.
        QTest::newRow("missing: button off, neighbours")
            << Transition::Missing << 2 << 3 << "pp pause stop rew fwd clock mode T:t D:d"
            << "prev clock mode bar=0 el=0 T:t D:d";
        QTest::newRow("play pressed: play mode only")
            << Transition::PlayPressed << 1 << 3 << "pp prev next T:t D:d"
            << "pp prev next mode bar=0 el=0 T:t D:d";
        // Pausing from Playing sets was because rew and fwd were on, then turns off rew, fwd,
        // stop, pause and clock. bar and el are kept, so the position survives the pause.
        QTest::newRow("paused with rew/fwd on: remembered")
            << Transition::Paused << 1 << 3 << Playing
            << "pp prev next clear vol mode paused was bar=42 "
               "el=42.5 T:t D:d";
        // Here was is on before the pause but rew and fwd are off, so was ends up cleared. The
        // flag records the buttons at the moment of pausing, not its own earlier value.
        QTest::newRow("paused with rew/fwd off: remembered off")
            << Transition::Paused << 1 << 3 << "pp pause stop clear vol clock mode was bar=3 el=3 T:t D:d"
            << "pp clear vol mode paused bar=3 el=3 T:t D:d";
        // Resumed reads was: with it on, rew and fwd come back and was stays set. The next row,
        // without was, leaves them off. Both rows clear paused and turn on pause, stop and clock.
        QTest::newRow("resumed, rew/fwd were on")
            << Transition::Resumed << 1 << 3 << "pp vol mode paused was bar=42 el=42.5 T:t D:d"
            << "pp pause stop rew fwd clear vol clock mode was bar=42 el=42.5 "
               "T:t D:d";
        QTest::newRow("resumed, rew/fwd were off")
            << Transition::Resumed << 1 << 3 << "pp vol mode paused bar=42 el=42.5 T:t D:d"
            << "pp pause stop clear vol clock mode bar=42 el=42.5 T:t D:d";
        // Stopping from Playing leaves only pp, prev, next, clear and vol. It resets bar and el to
        // 0 and keeps both captions.
        QTest::newRow("stopped while playing: elapsed caption kept")
            << Transition::Stopped << 1 << 3 << Playing << "pp prev next clear vol bar=0 el=0 T:t D:d";
        // A Play/Pause that was off before stays off after Stopped, and paused is cleared along
        // with every other flag.
        QTest::newRow("stopped keeps a disabled Play/Pause off")
            << Transition::Stopped << 1 << 3 << "pause clock mode paused bar=9 el=9 T:t D:d"
            << "bar=0 el=0 T:t D:d";
        // Previous to entry 0 sets back and turns off pause, prev, next and clock. bar drops to 0
        // while el keeps 42.5.
        QTest::newRow("previous") << Transition::Previous << 0 << 3 << Playing
                                  << "pp stop rew fwd clear vol mode back bar=0 el=42.5 T:t D:d";
        // Next clears paused and back but keeps was, and resets bar and el.
        QTest::newRow("next from paused")
            << Transition::Next << 2 << 3 << "pp clear vol mode paused back was T:t D:d"
            << "pp clear vol mode was bar=0 el=0 T:t D:d";
        QTest::newRow("double-click keeps the direction")
            << Transition::Jumped << 2 << 3 << "pause clock mode back bar=4 T:t D:d"
            << "pp mode back bar=0 el=0 T:t D:d";
        QTest::newRow("file ended: face only")
            << Transition::FileEnded << 2 << 3 << Playing
            << "pp stop rew fwd prev next clear vol clock mode bar=42 el=42.5 "
               "T:t D:d";
        // Finished keeps prev as the last tick left it and leaves next off. It turns on clear,
        // turns everything else off, keeps el at 42.5 and sets the captions to 0 and 0'00" (no
        // spaces, as parse requires).
        QTest::newRow("finished: Prev/Next as the last tick left them")
            << Transition::Finished << 2 << 3
            << "pp pause stop rew fwd prev vol clock mode bar=42 el=42.5 T:t D:d"
            << "prev clear bar=0 el=42.5 T:0 D:0'00\"";
        // Restarted sets clear and sets Prev and Next by position. pp keeps its earlier state: on
        // here, and off in the next row.
        QTest::newRow("restarted on a prepared entry: Clear on, the neighbours by position")
            << Transition::Restarted << 0 << 3 << "pp pause stop rew fwd prev T:t D:d"
            << "pp next clear bar=0 el=0 T:t D:d";
        QTest::newRow("restarted on a missing entry: Play/Pause stays off")
            << Transition::Restarted << 2 << 3 << "stop rew fwd next T:t D:d"
            << "prev clear bar=0 el=0 T:t D:d";
    }
    void rows()
    {
        QFETCH(Transition, transition);
        QFETCH(int, index);
        QFETCH(int, count);
        QFETCH(QString, before);
        QFETCH(QString, after);
        // Both sides go through describe, so a mismatch prints two word lists that differ only in
        // the fields the transition got wrong.
        QCOMPARE(describe(ApplyTransition(transition, parse(before), index, count)), describe(parse(after)));
    }

    void everyTransitionHasARow()
    {
        // Walks every enumerator by integer value from Showing to Restarted, so this relies on
        // those two being the first and last values and on the values between them being
        // contiguous.
        for (int t = int(Transition::Showing); t <= int(Transition::Restarted); ++t)
            QVERIFY(!TransitionName(Transition(t)).isEmpty());
        // Pins one name exactly, so the names must be more than just non-empty.
        QCOMPARE(TransitionName(Transition::Finished), QStringLiteral("Finished"));
    }

    // -1 is the expected answer whenever no move can be made: at either end, from an index outside
    // 0..count-1, or with nothing selected (-1).
    void targets_data()
    {
        QTest::addColumn<QString>("move");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("goingBack");
        QTest::addColumn<int>("target");
        QTest::newRow("previous from the first") << "prev" << 0 << 3 << false << -1;
        QTest::newRow("previous from the second") << "prev" << 1 << 3 << false << 0;
        QTest::newRow("previous from past the end") << "prev" << 3 << 3 << false << -1;
        QTest::newRow("next from the last") << "next" << 2 << 3 << false << -1;
        QTest::newRow("next from the first") << "next" << 0 << 3 << false << 1;
        QTest::newRow("next in a one-entry list") << "next" << 0 << 1 << false << -1;
        QTest::newRow("next from before the start") << "next" << -1 << 3 << false << -1;
        QTest::newRow("double-click, nothing selected") << "jump" << -1 << 3 << false << -1;
        QTest::newRow("double-click on the last") << "jump" << 2 << 3 << false << 2;
        QTest::newRow("double-click past the end") << "jump" << 3 << 3 << false << -1;
        // goingBack picks the skip direction: from entry 1 of 3, forwards gives 2 and backwards
        // gives 0. At an end the result is -1 rather than turning round or wrapping.
        QTest::newRow("skip forwards") << "skip" << 1 << 3 << false << 2;
        QTest::newRow("skip backwards") << "skip" << 1 << 3 << true << 0;
        QTest::newRow("skip backwards at the first: no turn") << "skip" << 0 << 3 << true << -1;
        QTest::newRow("skip forwards at the last: no wrap") << "skip" << 2 << 3 << false << -1;
    }
    void targets()
    {
        QFETCH(QString, move);
        QFETCH(int, from);
        QFETCH(int, count);
        QFETCH(bool, goingBack);
        QFETCH(int, target);
        int got = 0;
        // Any move word other than prev, next or jump falls through to SkipTarget, the only call
        // here that reads goingBack.
        if (move == QLatin1String("prev"))
            got = PreviousTarget(from, count);
        else if (move == QLatin1String("next"))
            got = NextTarget(from, count);
        else if (move == QLatin1String("jump"))
            got = JumpTarget(from, count);
        else
            got = SkipTarget(from, count, goingBack);
        QCOMPARE(got, target);
    }

    // The end of a file, with Tools -> Stop After This Song on or off: the
    // second to last entry is the last that has one below it.
    void fileEnd_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("stopAfter");
        QTest::addColumn<QString>("outcome"); // play, prepare or finish
        // With stopAfter set, an entry that still has one below it is prepared instead of played.
        // In these rows the last entry, the only entry, an index outside the list and an empty
        // list all finish, whatever stopAfter says.
        QTest::newRow("first of three, goes on") << 0 << 3 << false << "play";
        QTest::newRow("first of three, stops") << 0 << 3 << true << "prepare";
        QTest::newRow("second to last, goes on") << 1 << 3 << false << "play";
        QTest::newRow("second to last, stops") << 1 << 3 << true << "prepare";
        QTest::newRow("last, finishes") << 2 << 3 << false << "finish";
        QTest::newRow("last, stop after finishes too") << 2 << 3 << true << "finish";
        QTest::newRow("only entry") << 0 << 1 << true << "finish";
        QTest::newRow("past the end") << 3 << 3 << false << "finish";
        QTest::newRow("before the start") << -1 << 3 << true << "finish";
        QTest::newRow("empty playlist") << 0 << 0 << false << "finish";
    }
    void fileEnd()
    {
        QFETCH(int, current);
        QFETCH(int, count);
        QFETCH(bool, stopAfter);
        QFETCH(QString, outcome);
        // Any outcome word other than play or prepare is taken as Finish, so a misspelt word would
        // quietly expect Finish.
        const AtFileEnd expected = outcome == QLatin1String("play") ? AtFileEnd::PlayNext
            : outcome == QLatin1String("prepare")                   ? AtFileEnd::PrepareNext
                                                                    : AtFileEnd::Finish;
        QCOMPARE(FileEndOutcome(current, count, stopAfter), expected);
    }

    void volume_data()
    {
        QTest::addColumn<int>("slider");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("caption");
        // The slider runs from 0 at the top to 20 at the bottom, and each step takes 50 off 1000.
        // For example, slider 3 gives 1000 − 3 × 50 = 850, shown as 85%, the level divided by ten.
        QTest::newRow("top") << 0 << 1000 << "100%";
        QTest::newRow("one step") << 1 << 950 << "95%";
        QTest::newRow("three steps") << 3 << 850 << "85%";
        QTest::newRow("one above the bottom") << 19 << 50 << "5%";
        QTest::newRow("bottom") << 20 << 0 << "0%";
    }
    void volume()
    {
        QFETCH(int, slider);
        QFETCH(int, level);
        QFETCH(QString, caption);
        QCOMPARE(VolumeLevel(slider), level);
        // VolumeCaption takes the level, not the slider position, so the two calls are checked as
        // a chain.
        QCOMPARE(VolumeCaption(level), caption);
    }

    void clock_data()
    {
        QTest::addColumn<double>("elapsedBefore");
        QTest::addColumn<int>("listed");
        QTest::addColumn<double>("elapsed");
        QTest::addColumn<int>("whole");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("listedAfter");
        QTest::newRow("first tick") << 0.0 << 187 << 0.5 << 0 << "???" << 187;
        QTest::newRow("second tick: 1 s") << 0.5 << 187 << 1.0 << 1 << " 0' 01\"" << 187;
        QTest::newRow("a half second shows the whole") << 1.0 << 187 << 1.5 << 1 << " 0' 01\"" << 187;
        QTest::newRow("60 s") << 59.5 << 187 << 60.0 << 60 << " 1' 00\"" << 187;
        QTest::newRow("190 s: bar held at 187, caption counts on")
            << 189.5 << 187 << 190.0 << 187 << " 3' 10\"" << 187;
        // With no length listed (0), the bar's maximum and listedSeconds become 200 and whole is
        // held at 200. The caption follows the unheld time: 250.5 reads 4' 10".
        QTest::newRow("no length: bar of 200") << 9.5 << 0 << 10.0 << 10 << " 0' 10\"" << 200;
        QTest::newRow("past 200 without a length") << 250.0 << 0 << 250.5 << 200 << " 4' 10\"" << 200;
    }
    void clock()
    {
        QFETCH(double, elapsedBefore);
        QFETCH(int, listed);
        QFETCH(double, elapsed);
        QFETCH(int, whole);
        QFETCH(QString, caption);
        QFETCH(int, listedAfter);
        const ClockReading r = ClockTick(elapsedBefore, listed);
        QCOMPARE(r.elapsedSeconds, elapsed);
        QCOMPARE(r.elapsedWhole, whole);
        QCOMPARE(r.caption, caption);
        // listedSeconds and barMaximum are both expected to equal listedAfter, which is the listed
        // length or 200 when none was listed.
        QCOMPARE(r.listedSeconds, listedAfter);
        QCOMPARE(r.barMaximum, listedAfter);
    }

    // Where a seek lands: the clock's rules at that point, with no half
    // second added.
    void clockAt_data()
    {
        QTest::addColumn<double>("elapsed");
        QTest::addColumn<int>("listed");
        QTest::addColumn<int>("whole");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("bar");
        // ClockAt returns the elapsed time it is given unchanged, then applies the same holding as
        // a tick. At exactly 187 of 187 whole is 187; at 188 it stays 187 while the caption reads
        // 3' 08".
        QTest::newRow("the start") << 0.0 << 187 << 0 << "???" << 187;
        QTest::newRow("one second in") << 1.0 << 187 << 1 << " 0' 01\"" << 187;
        QTest::newRow("the middle") << 93.0 << 187 << 93 << " 1' 33\"" << 187;
        QTest::newRow("one before the end") << 186.0 << 187 << 186 << " 3' 06\"" << 187;
        QTest::newRow("exactly the end") << 187.0 << 187 << 187 << " 3' 07\"" << 187;
        QTest::newRow("past the end: bar held") << 188.0 << 187 << 187 << " 3' 08\"" << 187;
        QTest::newRow("no length: bar of 200") << 42.0 << 0 << 42 << " 0' 42\"" << 200;
    }
    void clockAt()
    {
        QFETCH(double, elapsed);
        QFETCH(int, listed);
        QFETCH(int, whole);
        QFETCH(QString, caption);
        QFETCH(int, bar);
        const ClockReading r = ClockAt(elapsed, listed);
        QCOMPARE(r.elapsedSeconds, elapsed);
        QCOMPARE(r.elapsedWhole, whole);
        QCOMPARE(r.caption, caption);
        QCOMPARE(r.barMaximum, bar);
    }
};

// QTEST_GUILESS_MAIN runs the cases under a QCoreApplication, which is enough because nothing in
// this file creates a widget.
QTEST_GUILESS_MAIN(TestTransitions)
#include "tst_transitions.moc"
