#include "playback/helperprocess.h"
#include "playback/playbackpipeline.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryFile>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

using namespace tunvaro;

namespace {

// What a copy of this test program does, chosen by the variable it was
// started with; each behaves like a helper that is healthy or not.
constexpr const char *Answers = "TUNVARO_TEST_HELPER_ANSWERS";
constexpr const char *AnswersNothing = "TUNVARO_TEST_HELPER_ANSWERS_NOTHING";
constexpr const char *Silent = "TUNVARO_TEST_HELPER_SILENT";
constexpr const char *NoToken = "TUNVARO_TEST_HELPER_NO_TOKEN";
constexpr const char *Fails = "TUNVARO_TEST_HELPER_FAILS";
constexpr const char *Hangs = "TUNVARO_TEST_HELPER_HANGS";
constexpr const char *ClosesAndHangs = "TUNVARO_TEST_HELPER_CLOSES_AND_HANGS";
constexpr const char *Unset = "TUNVARO_TEST_HELPER_NEVER_SET";
// The engine's own copy's variable (enginestartup.cpp).
constexpr const char *EngineProbe = "TUNVARO_PROBE_SOUND_OUTPUT";

// Longer than any timeout below: a copy that is not killed outlives the test.
constexpr auto Forever = std::chrono::seconds(30);

void writeOut(const char *text)
{
    if (::write(STDOUT_FILENO, text, std::strlen(text)) < 0)
        ::_exit(4);
}

void answer(const char *variable, const char *text)
{
    if (!writeHelperAnswer(variable, text))
        ::_exit(4);
}

struct HelperCopy {
    HelperCopy()
    {
        if (isHelperCopy(Answers)) {
            answer(Answers, "sink:pulsesink\n");
            ::_exit(0);
        }
        if (isHelperCopy(AnswersNothing)) {
            answer(AnswersNothing, "");
            ::_exit(0);
        }
        if (isHelperCopy(Silent))
            ::_exit(0);
        if (isHelperCopy(NoToken)) {
            writeOut("sink:pulsesink\n");
            ::_exit(0);
        }
        if (isHelperCopy(Fails)) {
            answer(Fails, "sink:half an ans");
            ::_exit(1);
        }
        if (isHelperCopy(Hangs)) {
            answer(Hangs, "sink:");
            std::this_thread::sleep_for(Forever);
            ::_exit(0);
        }
        if (isHelperCopy(ClosesAndHangs)) {
            answer(ClosesAndHangs, "sink:pulsesink\n");
            ::close(STDOUT_FILENO);
            std::this_thread::sleep_for(Forever);
            ::_exit(0);
        }
    }
} const helperCopy;

// "<device>.<inode>" of what fd is open on, as the marker names a pipe.
QByteArray identityOf(int fd)
{
    struct stat status { };
    if (::fstat(fd, &status) != 0)
        qFatal("cannot look at descriptor %d", fd);
    return QByteArray::number(quint64(status.st_dev)) + '.' + QByteArray::number(quint64(status.st_ino));
}

// Standard output put on another file for as long as it lives.
class StandardOutputOn {
public:
    explicit StandardOutputOn(int fd)
        : m_saved(::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0))
    {
        std::fflush(stdout);
        if (m_saved < 0 || ::dup2(fd, STDOUT_FILENO) < 0)
            qFatal("cannot redirect standard output");
    }
    ~StandardOutputOn()
    {
        std::fflush(stdout);
        ::dup2(m_saved, STDOUT_FILENO);
        ::close(m_saved);
    }
    StandardOutputOn(const StandardOutputOn &) = delete;
    StandardOutputOn &operator=(const StandardOutputOn &) = delete;

private:
    int m_saved;
};

const QByteArray Token = "0123456789abcdef0123456789abcdef";

// True when this process has no child left, running or unreaped.
bool noChildren()
{
    return ::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD;
}

} // namespace

class TestHelperProcess : public QObject {
    Q_OBJECT

private slots:
    // Looking at the engine here also links its copy that looks for the
    // sound output (enginestartup.cpp) into this program; a test of copies
    // never starts GStreamer.
    void initTestCase() { QVERIFY(!PlaybackPipeline::engineStarted()); }

    void answersOnlyWhenTheCopyExitsCleanInTime_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("timesOut"); // the caller is held the whole timeout
        QTest::newRow("writes and exits with 0")
            << QByteArray(Answers) << true << QByteArray("sink:pulsesink\n") << false;
        QTest::newRow("exits with 0, only its token written")
            << QByteArray(AnswersNothing) << true << QByteArray() << false;
        QTest::newRow("exits with 0, nothing written")
            << QByteArray(Silent) << false << QByteArray() << false;
        QTest::newRow("writes without its token, exits with 0")
            << QByteArray(NoToken) << false << QByteArray() << false;
        QTest::newRow("exits with 1 after part of it") << QByteArray(Fails) << false << QByteArray() << false;
        QTest::newRow("still writing at the timeout") << QByteArray(Hangs) << false << QByteArray() << true;
        QTest::newRow("answered, then lingers past the timeout")
            << QByteArray(ClosesAndHangs) << false << QByteArray() << true;
    }
    void answersOnlyWhenTheCopyExitsCleanInTime()
    {
        QFETCH(QByteArray, variable);
        QFETCH(bool, answered);
        QFETCH(QByteArray, answer);
        QFETCH(bool, timesOut);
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
        if (timesOut)
            QVERIFY2(took >= Timeout.count(), qPrintable(QString::number(took)));
        else
            QVERIFY2(took < Timeout.count(), qPrintable(QString::number(took)));
    }

    // A process is a copy only when the variable holds a marker naming the
    // pipe its standard output is on, with a token of 32 lowercase
    // hexadecimal digits. Standard output is put on a pipe (or a file) of
    // the row's for the look, and the marker built from what fstat says.
    void aCopyKnowsItselfByItsOwnPipe_data()
    {
        QTest::addColumn<QByteArray>("value"); // %OUT%: the identity of the pipe standard output is on
        QTest::addColumn<bool>("outputIsFile");
        QTest::addColumn<bool>("copy");
        QTest::newRow("its own pipe") << QByteArray("%OUT%.") + Token << false << true;
        QTest::newRow("1, as a user might set it") << QByteArray("1") << false << false;
        QTest::newRow("empty") << QByteArray("") << false << false;
        QTest::newRow("another pipe") << QByteArray("%OTHER%.") + Token << false << false;
        QTest::newRow("token one digit short") << QByteArray("%OUT%.") + Token.chopped(1) << false << false;
        QTest::newRow("token one digit long") << QByteArray("%OUT%.") + Token + '0' << false << false;
        QTest::newRow("token in capitals") << QByteArray("%OUT%.") + Token.toUpper() << false << false;
        QTest::newRow("no token") << QByteArray("%OUT%") << false << false;
        QTest::newRow("a space after it") << QByteArray("%OUT%.") + Token + ' ' << false << false;
        QTest::newRow("the identity of a file, not a pipe") << QByteArray("%OUT%.") + Token << true << false;
    }
    void aCopyKnowsItselfByItsOwnPipe()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, outputIsFile);
        QFETCH(bool, copy);
        int out[2];
        int other[2];
        QVERIFY(::pipe2(out, O_CLOEXEC) == 0 && ::pipe2(other, O_CLOEXEC) == 0);
        QTemporaryFile file;
        QVERIFY(file.open());
        const int target = outputIsFile ? file.handle() : out[1];
        value.replace("%OUT%", identityOf(target)).replace("%OTHER%", identityOf(other[1]));
        QVERIFY(!isHelperCopy(Unset));
        qputenv(Unset, value);
        bool seen = false;
        bool answered = false;
        {
            const StandardOutputOn redirected(target);
            seen = isHelperCopy(Unset);
            answered = writeHelperAnswer(Unset, "sink:x\n");
        }
        qunsetenv(Unset);
        QVERIFY(!isHelperCopy(Unset));
        QCOMPARE(seen, copy);
        QCOMPARE(answered, copy);
        // A copy's answer comes after its token; anything else writes nothing.
        ::close(out[1]);
        QByteArray written(128, '\0');
        const ssize_t got = ::read(out[0], written.data(), size_t(written.size()));
        written.truncate(qMax<ssize_t>(got, 0));
        QCOMPARE(written, copy ? Token + "\nsink:x\n" : QByteArray());
        for (const int fd : { out[0], other[0], other[1] })
            ::close(fd);
    }

    // This program started with a value of a copy's variable that it did
    // not get from outputOfHelperCopy runs as usual (here: lists its tests)
    // instead of doing a copy's job: the copies of this test, and the
    // engine's own copy that looks for the sound output.
    void aForeignValueStartsTheProgramAsUsual_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QByteArray>("value");
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            qFatal("no pipe");
        const QByteArray gone = identityOf(fds[1]) + '.' + Token;
        ::close(fds[0]);
        ::close(fds[1]);
        for (const char *variable : { Answers, EngineProbe }) {
            const QByteArray name(variable);
            QTest::addRow("%s=1", variable) << name << QByteArray("1");
            QTest::addRow("%s, the marker of a pipe that is gone", variable) << name << gone;
            QTest::addRow("%s, a marker naming nothing", variable) << name << QByteArray("1.2.") + Token;
        }
    }
    void aForeignValueStartsTheProgramAsUsual()
    {
        QFETCH(QByteArray, variable);
        QFETCH(QByteArray, value);
        QProcess copy;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(variable), QString::fromLatin1(value));
        copy.setProcessEnvironment(environment);
        copy.start(QCoreApplication::applicationFilePath(), { QStringLiteral("-functions") });
        QVERIFY(copy.waitForFinished(10000));
        QCOMPARE(copy.exitStatus(), QProcess::NormalExit);
        QCOMPARE(copy.exitCode(), 0);
        const QByteArray output = copy.readAllStandardOutput();
        QVERIFY2(output.contains("aForeignValueStartsTheProgramAsUsual()"), output.constData());
        QVERIFY2(!output.contains("sink:"), output.constData());
    }

    // A value of the variable here is not what the copy sees: it gets its
    // own marker alone, and answers.
    void aValueHereIsNotPassedOn()
    {
        qputenv(Answers, "1");
        const std::optional<QByteArray> output = outputOfHelperCopy(Answers, std::chrono::seconds(5));
        qunsetenv(Answers);
        QVERIFY(output.has_value());
        QCOMPARE(*output, QByteArray("sink:pulsesink\n"));
    }
};

QTEST_GUILESS_MAIN(TestHelperProcess)
#include "tst_helperprocess.moc"
