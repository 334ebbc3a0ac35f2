// The one place where the window's handlers wait: holds, the queue of what
// waits with its cancel token, tasks, and idle().
#include "routines/scheduler.h"

#include <QSignalSpy>
#include <QStringList>
#include <QTest>

#include <optional>

using namespace tunvaro;

namespace {

// A scheduler with a log of what ran and of each idle(), in order.
struct Rig {
    Rig()
    {
        QObject::connect(&scheduler, &Scheduler::idle, [this] { log << QStringLiteral("idle"); });
    }
    Scheduler::Action note(const QString &what)
    {
        return [this, what] { log << what; };
    }
    // Lets the event loop run what it was handed so far.
    static void drain() { QCoreApplication::processEvents(); }

    Scheduler scheduler;
    QStringList log;
};

} // namespace

class TestScheduler : public QObject {
    Q_OBJECT

private slots:
    // Nothing holds the window: an action runs at once and nothing waits.
    void runsAtOnceWhenFree()
    {
        Rig rig;
        rig.scheduler.run(rig.note(QStringLiteral("a")));
        QCOMPARE(rig.log, QStringList { QStringLiteral("a") });
        QVERIFY(!rig.scheduler.defer(rig.note(QStringLiteral("b"))));
        Rig::drain();
        QCOMPARE(rig.log, QStringList { QStringLiteral("a") });
    }

    // What arrives while the window is held waits, in order, for the last
    // of the nested holds, and runs from the event loop, not from the end
    // of the hold; idle() follows once.
    void waitsForTheLastHold()
    {
        Rig rig;
        {
            const Scheduler::Hold outer(rig.scheduler);
            rig.scheduler.run(rig.note(QStringLiteral("a")));
            {
                const Scheduler::Hold inner(rig.scheduler);
                QVERIFY(rig.scheduler.defer(rig.note(QStringLiteral("b"))));
            }
            Rig::drain();
            QCOMPARE(rig.log, QStringList());
            QVERIFY(rig.scheduler.busy());
        }
        QVERIFY(!rig.scheduler.busy());
        QCOMPARE(rig.log, QStringList());
        Rig::drain();
        QCOMPARE(rig.log, (QStringList { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("idle") }));
    }

    // A waiting action carries its token and its condition to where it
    // runs: cancelled or refused by then, it never runs; cancelled or
    // refused already, it is not even queued.
    void tokenAndConditionAtTheEnd_data()
    {
        QTest::addColumn<QString>("when"); // now, meanwhile
        QTest::addColumn<QString>("what"); // cancelled, refused, neither
        QTest::addColumn<bool>("runs");
        for (const char *when : { "now", "meanwhile" }) {
            QTest::addRow("%s cancelled", when) << when << "cancelled" << false;
            QTest::addRow("%s refused", when) << when << "refused" << false;
            QTest::addRow("%s neither", when) << when << "neither" << true;
        }
    }
    void tokenAndConditionAtTheEnd()
    {
        QFETCH(QString, when);
        QFETCH(QString, what);
        QFETCH(bool, runs);
        Rig rig;
        CancelToken token;
        bool allowed = true;
        const auto change = [&] {
            if (what == QLatin1String("cancelled"))
                token.cancel();
            else if (what == QLatin1String("refused"))
                allowed = false;
        };
        {
            const Scheduler::Hold hold(rig.scheduler);
            if (when == QLatin1String("now"))
                change();
            rig.scheduler.run(rig.note(QStringLiteral("a")), token, [&allowed] { return allowed; });
            rig.scheduler.run(rig.note(QStringLiteral("b")));
            if (when == QLatin1String("meanwhile"))
                change();
        }
        Rig::drain();
        const QStringList expected = runs
            ? QStringList { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("idle") }
            : QStringList { QStringLiteral("b"), QStringLiteral("idle") };
        QCOMPARE(rig.log, expected);
    }

    // An action run from the queue may hold the window again: what waits
    // behind it, and what it queues, waits for the end of that hold.
    void actionThatHoldsAgain()
    {
        Rig rig;
        std::optional<Scheduler::Hold> again;
        {
            const Scheduler::Hold hold(rig.scheduler);
            rig.scheduler.run([&] {
                rig.log << QStringLiteral("a");
                again.emplace(rig.scheduler);
                rig.scheduler.run(rig.note(QStringLiteral("c")));
            });
            rig.scheduler.run(rig.note(QStringLiteral("b")));
        }
        Rig::drain();
        QCOMPARE(rig.log, QStringList { QStringLiteral("a") });
        again.reset();
        Rig::drain();
        QCOMPARE(rig.log,
            (QStringList {
                QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("idle") }));
    }

    // A hold moved from is released once, by the one it was moved to.
    void movedHold()
    {
        Rig rig;
        std::optional<Scheduler::Hold> to;
        {
            Scheduler::Hold from(rig.scheduler);
            to.emplace(std::move(from));
        }
        QVERIFY(rig.scheduler.busy());
        rig.scheduler.run(rig.note(QStringLiteral("a")));
        to.reset();
        QVERIFY(!rig.scheduler.busy());
        Rig::drain();
        QCOMPARE(rig.log, (QStringList { QStringLiteral("a"), QStringLiteral("idle") }));
    }

    // Tasks hold nothing: actions run at once meanwhile. Their end is
    // followed by idle(), at once when nothing holds the window, else after
    // the hold; a task ended twice, moved from or replaced counts once.
    void tasks()
    {
        Rig rig;
        Scheduler::Task scan(rig.scheduler);
        QVERIFY(scan.running());
        QVERIFY(rig.scheduler.tasksRunning());
        QVERIFY(!rig.scheduler.busy());
        rig.scheduler.run(rig.note(QStringLiteral("a")));
        QCOMPARE(rig.log, QStringList { QStringLiteral("a") });

        Scheduler::Task read(rig.scheduler);
        Scheduler::Task moved(std::move(read));
        QVERIFY(!read.running());
        scan = Scheduler::Task(rig.scheduler); // replaced: the old one ends
        scan.end();
        scan.end();
        QVERIFY(rig.scheduler.tasksRunning());
        Rig::drain();
        QCOMPARE(rig.log, (QStringList { QStringLiteral("a"), QStringLiteral("idle") }));

        {
            const Scheduler::Hold hold(rig.scheduler);
            moved.end();
            QVERIFY(!rig.scheduler.tasksRunning());
            Rig::drain();
            QCOMPARE(rig.log.size(), 2);
        }
        Rig::drain();
        QCOMPARE(
            rig.log, (QStringList { QStringLiteral("a"), QStringLiteral("idle"), QStringLiteral("idle") }));
    }

    // Once the window has closed, what waits is dropped, and so is what is
    // queued later.
    void closed()
    {
        Rig rig;
        {
            const Scheduler::Hold hold(rig.scheduler);
            rig.scheduler.run(rig.note(QStringLiteral("a")));
            rig.scheduler.close();
            rig.scheduler.run(rig.note(QStringLiteral("b")));
        }
        Rig::drain();
        QCOMPARE(rig.log, QStringList { QStringLiteral("idle") });
    }
};

QTEST_GUILESS_MAIN(TestScheduler)
#include "tst_scheduler.moc"
