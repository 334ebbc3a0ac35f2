#include "playback/helperprocess.h"

#include <QElapsedTimer>
#include <QTest>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

using namespace tunvaro;

namespace {

// What a copy of this test program does, chosen by the variable it was
// started with; each behaves like a helper that is healthy or not.
constexpr const char *Answers = "TUNVARO_TEST_HELPER_ANSWERS";
constexpr const char *AnswersNothing = "TUNVARO_TEST_HELPER_ANSWERS_NOTHING";
constexpr const char *Fails = "TUNVARO_TEST_HELPER_FAILS";
constexpr const char *Hangs = "TUNVARO_TEST_HELPER_HANGS";
constexpr const char *ClosesAndHangs = "TUNVARO_TEST_HELPER_CLOSES_AND_HANGS";
constexpr const char *Unset = "TUNVARO_TEST_HELPER_NEVER_SET";

// Longer than any timeout below: a copy that is not killed outlives the test.
constexpr auto Forever = std::chrono::seconds(30);

void writeOut(const char *text)
{
    if (::write(STDOUT_FILENO, text, std::strlen(text)) < 0)
        ::_exit(4);
}

struct HelperCopy {
    HelperCopy()
    {
        if (isHelperCopy(Answers)) {
            writeOut("sink:pulsesink\n");
            ::_exit(0);
        }
        if (isHelperCopy(AnswersNothing))
            ::_exit(0);
        if (isHelperCopy(Fails)) {
            writeOut("sink:half an ans");
            ::_exit(1);
        }
        if (isHelperCopy(Hangs)) {
            writeOut("sink:");
            std::this_thread::sleep_for(Forever);
            ::_exit(0);
        }
        if (isHelperCopy(ClosesAndHangs)) {
            writeOut("sink:pulsesink\n");
            ::close(STDOUT_FILENO);
            std::this_thread::sleep_for(Forever);
            ::_exit(0);
        }
    }
} const helperCopy;

// True when this process has no child left, running or unreaped.
bool noChildren()
{
    return ::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD;
}

} // namespace

class TestHelperProcess : public QObject {
    Q_OBJECT

private slots:
    void answersOnlyWhenTheCopyExitsCleanInTime_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("writes and exits with 0")
            << QByteArray(Answers) << true << QByteArray("sink:pulsesink\n");
        QTest::newRow("exits with 0, nothing written") << QByteArray(AnswersNothing) << true << QByteArray();
        QTest::newRow("exits with 1 after part of it") << QByteArray(Fails) << false << QByteArray();
        QTest::newRow("still writing at the timeout") << QByteArray(Hangs) << false << QByteArray();
        QTest::newRow("answered, then lingers past the timeout")
            << QByteArray(ClosesAndHangs) << false << QByteArray();
    }
    void answersOnlyWhenTheCopyExitsCleanInTime()
    {
        QFETCH(QByteArray, variable);
        QFETCH(bool, answered);
        QFETCH(QByteArray, answer);
        constexpr std::chrono::milliseconds Timeout { 1500 };
        QElapsedTimer clock;
        clock.start();
        const std::optional<QByteArray> output = outputOfHelperCopy(variable.constData(), Timeout);
        const qint64 took = clock.elapsed();
        QCOMPARE(output.has_value(), answered);
        if (answered)
            QCOMPARE(*output, answer);
        // A copy is never left behind, and the caller is held no longer
        // than the timeout (with some slack for a busy machine).
        QVERIFY(noChildren());
        QVERIFY2(took < Timeout.count() + 500, qPrintable(QString::number(took)));
        if (!answered && variable != Fails)
            QVERIFY2(took >= Timeout.count(), qPrintable(QString::number(took)));
    }

    void aCopyIsOnlyWhatTheVariableSaysExactly_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("copy");
        QTest::newRow("1") << QByteArray("1") << true;
        QTest::newRow("0") << QByteArray("0") << false;
        QTest::newRow("empty") << QByteArray("") << false;
        QTest::newRow("11") << QByteArray("11") << false;
        QTest::newRow("1 and a space") << QByteArray("1 ") << false;
    }
    void aCopyIsOnlyWhatTheVariableSaysExactly()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, copy);
        QVERIFY(!isHelperCopy(Unset));
        qputenv(Unset, value);
        QCOMPARE(isHelperCopy(Unset), copy);
        qunsetenv(Unset);
        QVERIFY(!isHelperCopy(Unset));
    }
};

QTEST_GUILESS_MAIN(TestHelperProcess)
#include "tst_helperprocess.moc"
