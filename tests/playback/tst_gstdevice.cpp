#include "../support/namedpipe.h"
#include "../support/playbackfixtures.h"
#include "../support/stalledstream.h"
#include "core/textconv.h"
#include "playback/gstmcidevice.h"
#include "playback/mcicommand.h"
#include "playback/playbackpipeline.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

using namespace tunvaro;
using namespace tunvaro::test;

namespace {

using tunvaro::test::fixture;
using tunvaro::test::openCommand;

// The fixtures were made from 1.5 s of sound; these are their lengths as
// they decode, the encoders' delay and padding included.
constexpr qint64 FixtureMs = 1500;
constexpr qint64 Mp3FixtureMs = 1541;
constexpr qint64 WmaFixtureMs = 1532;

// The fixtures of the other types, made by make-more-types.sh, each with
// FixtureMs of sound to the sample, and where a move within each goes.
struct MoreType {
    const char *row;
    const char *file;
    qint64 target;
    bool pausedFirst;
};
constexpr MoreType MoreTypes[] = {
    { "FLAC", "tone.flac", 1000, false },
    { "Ogg Vorbis", "tone.ogg", 700, true },
    { "Opus", "tone.opus", 1200, false },
    { "M4A, AAC", "tone-aac.m4a", 900, true },
    { "M4A, ALAC", "tone-alac.m4a", 500, false },
    { "WavPack", "tone.wv", 1100, true },
    { "AIFF", "tone.aiff", 0, false },
};

} // namespace

class TestGstDevice : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    GstMciDevice m_device;

    // The fixture copied into the temporary folder under name.
    QString copy(const QString &fixtureName, const QString &name)
    {
        const QString target = m_dir.filePath(name);
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::remove(target);
        if (!QFile::copy(fixture(fixtureName), target))
            qFatal("cannot copy %s", qPrintable(fixtureName));
        return target;
    }

    QString status(const QString &item, const QString &alias = QStringLiteral("MP3Play"))
    {
        QString reply;
        m_device.sendString(QStringLiteral("status ") + alias + QLatin1Char(' ') + item, &reply);
        return reply;
    }
    qint64 position() { return status(QStringLiteral("position")).toLongLong(); }
    QString mode() { return status(QStringLiteral("mode")); }
    int send(const QString &command) { return m_device.sendString(command); }

private slots:
    // Must stay the first test: nothing before it may have started GStreamer.
    void closingWithNothingOpenLeavesGStreamerAlone()
    {
        QVERIFY(!PlaybackPipeline::engineStarted());
        QCOMPARE(send(QStringLiteral("stop MP3Play")), toCode(MciError::AliasNotOpen));
        QCOMPARE(send(QStringLiteral("close MP3Play")), toCode(MciError::AliasNotOpen));
        QCOMPARE(send(QStringLiteral("close all")), 0);
        QString reply = QStringLiteral("stale");
        QCOMPARE(m_device.sendString(QStringLiteral("status MP3Play mode"), &reply),
            toCode(MciError::AliasNotOpen));
        QVERIFY(reply.isEmpty());
        QCOMPARE(
            send(openCommand(m_dir.filePath(QStringLiteral("absent.mp3")))), toCode(MciError::FileNotFound));
        QVERIFY(!PlaybackPipeline::engineStarted());
    }

    // Anything but a regular file is refused from its status alone: GStreamer
    // is not even started, so nothing read the file. Opening a named pipe
    // for reading would wait for a writer for ever; the watchdog gives such
    // a reader an end of file after a second, so a fault fails the test
    // instead of hanging it.
    void specialFilesAreRefusedUnread_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("named pipe song.mp3") << QStringLiteral("song.mp3");
        QTest::newRow("named pipe list.asx") << QStringLiteral("list.asx");
        QTest::newRow("socket") << QStringLiteral("socket.wav");
        QTest::newRow("device node") << QStringLiteral("/dev/zero");
    }
    void specialFilesAreRefusedUnread()
    {
        QFETCH(QString, kind);
        QString path = kind;
        int socketFd = -1;
        if (kind == QLatin1String("socket.wav")) {
            path = m_dir.filePath(kind);
            socketFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            const QByteArray name = QFile::encodeName(path);
            QVERIFY(socketFd >= 0 && name.size() < qsizetype(sizeof address.sun_path));
            std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
            QVERIFY(::bind(socketFd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0);
        } else if (!kind.startsWith(QLatin1Char('/'))) {
            path = m_dir.filePath(kind);
            QVERIFY(makeNamedPipe(path));
        }
        int code = 0;
        {
            PipeWatchdog watchdog(path, std::chrono::seconds(1));
            code = send(openCommand(path));
            QVERIFY2(!watchdog.fired(), "the open blocked on the file");
        }
        if (socketFd >= 0)
            ::close(socketFd);
        QCOMPARE(code, toCode(MciError::NotARegularFile));
        QCOMPARE(m_device.errorString(code),
            QStringLiteral(
                "The file could not be opened: it is a named pipe, a device or a socket, not a sound file"));
        QCOMPARE(send(QStringLiteral("status MP3Play mode")), toCode(MciError::AliasNotOpen));
        QVERIFY(!PlaybackPipeline::engineStarted());
    }

    // Without a sound card the first open falls back to a silent output and
    // says so once; the sound libraries' own complaints do not get through.
    void firstOpensWriteAtMostOneWarning()
    {
        QTemporaryFile captured;
        QVERIFY(captured.open());
        fflush(stderr);
        const int saved = dup(STDERR_FILENO);
        dup2(captured.handle(), STDERR_FILENO);
        const QString path = copy(QStringLiteral("tone.wav"), QStringLiteral("warn.wav"));
        int first = send(openCommand(path));
        int closed = send(QStringLiteral("close MP3Play"));
        int second = send(openCommand(path));
        send(QStringLiteral("close all"));
        fflush(stderr);
        dup2(saved, STDERR_FILENO);
        close(saved);
        QCOMPARE(first, 0);
        QCOMPARE(closed, 0);
        QCOMPARE(second, 0);
        QVERIFY(PlaybackPipeline::engineStarted());
        captured.seek(0);
        const QStringList lines
            = QString::fromUtf8(captured.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(lines.size() <= 1, qPrintable(lines.join(QLatin1Char('\n'))));
        if (!lines.isEmpty())
            QVERIFY2(lines.first().contains(QLatin1String("no sound output")), qPrintable(lines.first()));
    }

    void eachTypePlaysToTheEnd_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<qint64>("trueLength");
        QTest::newRow("mp3") << QStringLiteral("tone.mp3") << Mp3FixtureMs;
        QTest::newRow("wav") << QStringLiteral("tone.wav") << FixtureMs;
        QTest::newRow("wma") << QStringLiteral("tone.wma") << WmaFixtureMs;
        QTest::newRow("mid") << QStringLiteral("tune.mid") << FixtureMs;
        QTest::newRow("asx, xml form, to the mp3") << QStringLiteral("playlist.asx") << Mp3FixtureMs;
        QTest::newRow("asx, reference form, to the wav") << QStringLiteral("reference.asx") << FixtureMs;
        for (const MoreType &type : MoreTypes)
            QTest::newRow(type.row) << QString::fromUtf8(type.file) << FixtureMs;
    }
    void eachTypePlaysToTheEnd()
    {
        QFETCH(QString, file);
        QFETCH(qint64, trueLength);
        QCOMPARE(send(openCommand(fixture(file))), 0);
        QCOMPARE(mode(), QStringLiteral("stopped"));
        QCOMPARE(send(QStringLiteral("set MP3Play time format milliseconds")), 0);
        const qint64 length = status(QStringLiteral("length")).toLongLong();
        QVERIFY2(qAbs(length - trueLength) <= 50, qPrintable(QString::number(length)));
        QCOMPARE(send(QStringLiteral("setaudio MP3Play volume to 1000")), 0);
        QCOMPARE(send(QStringLiteral("play MP3Play")), 0);
        QCOMPARE(mode(), QStringLiteral("playing"));
        QTRY_VERIFY_WITH_TIMEOUT(position() >= 300, 3000);
        QTRY_COMPARE_WITH_TIMEOUT(mode(), QStringLiteral("stopped"), 5000);
        QCOMPARE(position(), length);
        QCOMPARE(send(QStringLiteral("close MP3Play")), 0);
        QCOMPARE(m_device.sendString(QStringLiteral("status MP3Play mode")), toCode(MciError::AliasNotOpen));
    }

    void pauseHoldsAndResumeGoesOn()
    {
        QCOMPARE(send(openCommand(fixture(QStringLiteral("tone.mp3")))), 0);
        send(QStringLiteral("play MP3Play"));
        QTRY_VERIFY_WITH_TIMEOUT(position() >= 200, 3000);
        QCOMPARE(send(QStringLiteral("pause MP3Play")), 0);
        QCOMPARE(mode(), QStringLiteral("paused"));
        const qint64 held = position();
        // For 300 ms; the first move ends the wait.
        const bool moved = QTest::qWaitFor([&] { return qAbs(position() - held) > 10; }, 300);
        QVERIFY2(!moved, qPrintable(QStringLiteral("%1 -> %2").arg(held).arg(position())));
        QCOMPARE(mode(), QStringLiteral("paused"));
        QCOMPARE(send(QStringLiteral("resume MP3Play")), 0);
        QCOMPARE(mode(), QStringLiteral("playing"));
        QTRY_VERIFY_WITH_TIMEOUT(position() >= held + 200, 3000);
        send(QStringLiteral("close all"));
    }

    void stopHoldsAndPlayGoesOn()
    {
        QCOMPARE(send(openCommand(fixture(QStringLiteral("tone.wav")))), 0);
        send(QStringLiteral("play MP3Play"));
        QTRY_VERIFY_WITH_TIMEOUT(position() >= 300, 3000);
        QCOMPARE(send(QStringLiteral("stop MP3Play")), 0);
        QCOMPARE(mode(), QStringLiteral("stopped"));
        const qint64 held = position();
        // For 200 ms; the first move ends the wait.
        QVERIFY(!QTest::qWaitFor([&] { return qAbs(position() - held) > 10; }, 200));
        send(QStringLiteral("play MP3Play"));
        QCOMPARE(mode(), QStringLiteral("playing"));
        QVERIFY(position() >= held - 10);
        QTRY_COMPARE_WITH_TIMEOUT(mode(), QStringLiteral("stopped"), 5000);
        // After the end, play starts again from the beginning.
        send(QStringLiteral("play MP3Play"));
        QCOMPARE(mode(), QStringLiteral("playing"));
        QVERIFY(position() < 300);
        send(QStringLiteral("close all"));
    }

    void playFromLandsNearTheTarget_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<qint64>("target");
        QTest::addColumn<bool>("pausedFirst");
        QTest::newRow("mp3 forward") << QStringLiteral("tone.mp3") << qint64(1000) << false;
        QTest::newRow("mp3 back to 0 while paused") << QStringLiteral("tone.mp3") << qint64(0) << true;
        QTest::newRow("wav") << QStringLiteral("tone.wav") << qint64(700) << false;
        QTest::newRow("wma") << QStringLiteral("tone.wma") << qint64(900) << true;
        QTest::newRow("mid") << QStringLiteral("tune.mid") << qint64(800) << false;
        for (const MoreType &type : MoreTypes)
            QTest::newRow(type.row) << QString::fromUtf8(type.file) << type.target << type.pausedFirst;
    }
    void playFromLandsNearTheTarget()
    {
        QFETCH(QString, file);
        QFETCH(qint64, target);
        QFETCH(bool, pausedFirst);
        QCOMPARE(send(openCommand(fixture(file))), 0);
        send(QStringLiteral("play MP3Play"));
        QTRY_VERIFY_WITH_TIMEOUT(position() >= 300, 3000);
        if (pausedFirst)
            send(QStringLiteral("pause MP3Play"));
        QCOMPARE(send(QStringLiteral("play MP3Play from") + SpacedNumber(target)), 0);
        const qint64 landed = position();
        QCOMPARE(mode(), QStringLiteral("playing"));
        QVERIFY2(qAbs(landed - target) <= 100, qPrintable(QString::number(landed)));
        send(QStringLiteral("close all"));
    }

    void playFromBeyondTheEndEnds()
    {
        QCOMPARE(send(openCommand(fixture(QStringLiteral("tone.mp3")))), 0);
        QCOMPARE(send(QStringLiteral("play MP3Play from 99999")), 0);
        QTRY_COMPARE_WITH_TIMEOUT(mode(), QStringLiteral("stopped"), 2000);
        send(QStringLiteral("close all"));
    }

    void refusedOpens_data()
    {
        QTest::addColumn<QString>("file"); // relative to the temporary folder
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("broken") << QStringLiteral("broken.mp3") << toCode(MciError::NotDecodable)
                                << QStringLiteral(
                                       "The file could not be opened: it is damaged or not a sound file");
        QTest::newRow("empty") << QStringLiteral("empty.mp3") << toCode(MciError::EmptyFile)
                               << QStringLiteral("The file could not be opened: it is empty");
        QTest::newRow("missing") << QStringLiteral("absent.wav") << toCode(MciError::FileNotFound)
                                 << QStringLiteral("The file does not exist");
        QTest::newRow("folder") << QStringLiteral("folder.mp3") << toCode(MciError::FileNotReadable)
                                << QStringLiteral("The file cannot be read");
        QTest::newRow("asx with nothing to play")
            << QStringLiteral("nothing.asx") << toCode(MciError::NoPlayableAsxEntry)
            << QStringLiteral("The .asx playlist has no entry that can be played");
        QTest::newRow("asx naming a broken file")
            << QStringLiteral("tobroken.asx") << toCode(MciError::NotDecodable)
            << QStringLiteral("The file could not be opened: it is damaged or not a sound file");
    }
    void refusedOpens()
    {
        QFETCH(QString, file);
        QFETCH(int, code);
        QFETCH(QString, text);
        copy(QStringLiteral("broken.mp3"), QStringLiteral("broken.mp3"));
        copy(QStringLiteral("empty.mp3"), QStringLiteral("empty.mp3"));
        QDir(m_dir.path()).mkpath(QStringLiteral("folder.mp3"));
        for (const auto &[name, content] :
            { std::pair { "nothing.asx", "<asx><entry><ref href=\"gone.mp3\"/></entry></asx>" },
                std::pair { "tobroken.asx", "[Reference]\r\nRef1=broken.mp3\r\n" } }) {
            QFile asx(m_dir.filePath(QString::fromUtf8(name)));
            QVERIFY(asx.open(QIODevice::WriteOnly));
            asx.write(content);
        }
        QCOMPARE(send(openCommand(m_dir.filePath(file))), code);
        QCOMPARE(m_device.errorString(code), text);
        // Nothing stays open under the alias, so the next file opens.
        QCOMPARE(send(QStringLiteral("status MP3Play mode")), toCode(MciError::AliasNotOpen));
        QCOMPARE(send(openCommand(fixture(QStringLiteral("tone.wav")))), 0);
        send(QStringLiteral("close MP3Play"));
    }

    // A file opened ahead (on another thread) is what the open of that path
    // takes: the .asx is read then, not at the open, so rewriting it in
    // between changes nothing. A close, or a newer file opened ahead, lets
    // it go, and the open reads the file as it is by then.
    void openAheadIsTakenByTheOpen_data()
    {
        QTest::addColumn<QString>("between"); // what happens after the file was opened ahead
        QTest::addColumn<int>("code"); // what the open of the rewritten .asx answers
        QTest::newRow("nothing: the open takes it") << QString() << 0;
        QTest::newRow("close all") << QStringLiteral("close all") << toCode(MciError::NoPlayableAsxEntry);
        QTest::newRow("close of the alias")
            << QStringLiteral("close MP3Play") << toCode(MciError::NoPlayableAsxEntry);
        QTest::newRow("another file opened ahead")
            << QStringLiteral("ahead") << toCode(MciError::NoPlayableAsxEntry);
    }
    void openAheadIsTakenByTheOpen()
    {
        QFETCH(QString, between);
        QFETCH(int, code);
        copy(QStringLiteral("tone.wav"), QStringLiteral("ahead/tone.wav"));
        const QString asx = m_dir.filePath(QStringLiteral("ahead/list.asx"));
        const auto write = [&asx](const QByteArray &content) {
            QFile file(asx);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(content);
        };
        write("[Reference]\r\nRef1=tone.wav\r\n");
        std::thread ahead([this, &asx] { m_device.prepareOpen(asx, CancelToken()); });
        ahead.join();
        write("[Reference]\r\nRef1=gone.wav\r\n");
        if (between == QLatin1String("ahead"))
            m_device.prepareOpen(fixture(QStringLiteral("tone.wav")), CancelToken());
        else if (!between.isEmpty())
            send(between);
        QCOMPARE(send(openCommand(asx)), code);
        if (code == 0) {
            QCOMPARE(send(QStringLiteral("play MP3Play")), 0);
            QString mode;
            QCOMPARE(m_device.sendString(QStringLiteral("status MP3Play mode"), &mode), 0);
            QCOMPARE(mode, QStringLiteral("playing"));
        }
        send(QStringLiteral("close all"));
    }

    // A file opened ahead that was refused is refused by the open of that
    // path in the same words; an open of another path ignores it.
    void refusedAheadIsRefusedByTheOpen()
    {
        const QString nothing = m_dir.filePath(QStringLiteral("ahead-nothing.asx"));
        {
            QFile file(nothing);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("<asx><entry><ref href=\"gone.mp3\"/></entry></asx>");
        }
        m_device.prepareOpen(nothing, CancelToken());
        const int code = send(openCommand(nothing));
        QCOMPARE(code, toCode(MciError::NoPlayableAsxEntry));
        QCOMPARE(
            m_device.errorString(code), QStringLiteral("The .asx playlist has no entry that can be played"));
        m_device.prepareOpen(nothing, CancelToken());
        QCOMPARE(send(openCommand(fixture(QStringLiteral("tone.wav")))), 0);
        send(QStringLiteral("close all"));
    }

    // A source that blocks, given to the pipeline directly (the device
    // refuses named pipes before this point): with nobody writing, opening
    // it blocks inside the state change; with a writer that stays silent the
    // pipeline starts but never prerolls. Either way the open gives up at its
    // bound, letting the pipeline go costs the caller nothing, and the
    // pipeline is released once its source gives way.
    //
    // Cancelled from another thread meanwhile, the open gives up within a
    // few milliseconds of the cancel instead, in either case.
    void stalledOpenIsGivenUpWithinItsBound_data()
    {
        QTest::addColumn<bool>("writerHeld");
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("no writer: opening the source blocks") << false << false;
        QTest::newRow("a silent writer: no preroll") << true << false;
        QTest::newRow("no writer, cancelled") << false << true;
        QTest::newRow("a silent writer, cancelled") << true << true;
    }
    void stalledOpenIsGivenUpWithinItsBound()
    {
        QFETCH(bool, writerHeld);
        QFETCH(bool, cancelled);
        const std::chrono::milliseconds bound = GstMciDevice::LocalOpenTimeout;
        const QString pipe = m_dir.filePath(QStringLiteral("stalled.mp3"));
        QFile::remove(pipe);
        QVERIFY(makeNamedPipe(pipe));
        // Opening a pipe for reading and writing never waits.
        const int writer = writerHeld ? ::open(QFile::encodeName(pipe).constData(), O_RDWR | O_CLOEXEC) : -1;
        QVERIFY(!writerHeld || writer >= 0);
        QCOMPARE(PlaybackPipeline::pendingTeardowns(), 0);

        PipeWatchdog watchdog(pipe, bound + std::chrono::seconds(3));
        CancelToken cancel;
        constexpr std::chrono::milliseconds CancelAfter { 300 };
        std::atomic<qint64> cancelledAt { -1 };
        QElapsedTimer clock;
        clock.start();
        std::thread canceller;
        if (cancelled) {
            canceller = std::thread([&] {
                std::this_thread::sleep_for(CancelAfter);
                cancelledAt = clock.elapsed();
                cancel.cancel();
            });
        }
        qint64 refusedAfter = 0;
        qint64 letGoAfter = 0;
        int error = 0;
        {
            PlaybackPipeline pipeline { QString() };
            error = toCode(pipeline.open(QUrl::fromLocalFile(pipe), bound, cancel).error);
            refusedAfter = clock.elapsed();
        }
        letGoAfter = clock.elapsed() - refusedAfter;
        if (canceller.joinable())
            canceller.join();
        if (cancelled) {
            QCOMPARE(error, toCode(MciError::OpenCancelled));
            const qint64 answeredIn = refusedAfter - cancelledAt;
            qInfo("cancelled open returned %lld ms after its cancel", answeredIn);
            QVERIFY2(answeredIn >= 0 && answeredIn < 1000, qPrintable(QString::number(answeredIn)));
        } else {
            QCOMPARE(error, toCode(MciError::OpenTimedOut));
            QVERIFY2(refusedAfter >= bound.count() - 5 && refusedAfter < bound.count() + 500,
                qPrintable(QString::number(refusedAfter)));
        }
        QVERIFY2(letGoAfter < 100, qPrintable(QString::number(letGoAfter)));
        QCOMPARE(PlaybackPipeline::pendingTeardowns(), 1);

        // The last writer gone, readers see the end; GStreamer opens the
        // source more than once, so each opening reader is woken in turn.
        if (writer >= 0)
            ::close(writer);
        const auto released = [&] {
            wakeReaders(pipe);
            return PlaybackPipeline::pendingTeardowns() == 0;
        };
        QTRY_VERIFY_WITH_TIMEOUT(released(), 5000);
        QVERIFY(!watchdog.fired());
        // The device goes on working.
        QCOMPARE(send(openCommand(fixture(QStringLiteral("tone.wav")))), 0);
    }

    // A stream that never answers: an .asx names an address on a local
    // socket whose connections the system takes (listen's backlog) and that
    // never sends a byte, so the source waits for its reply up to the open
    // timeout. The file opened ahead on another thread gives up as soon as
    // its token is cancelled, keeps nothing (the open of that .asx opens it
    // anew, and times out), and the device goes on as usual; the half-opened
    // pipeline is released on a helper thread.
    void cancelledOpenAheadReturnsAtOnce()
    {
        const QString asx = m_dir.filePath(QStringLiteral("stalled.asx"));
        QCOMPARE(PlaybackPipeline::pendingTeardowns(), 0);
        {
            StalledStream stream;
            QVERIFY(stream.writeAsx(asx));

            CancelToken cancel;
            std::atomic<qint64> returnedAt { -1 };
            QElapsedTimer clock;
            clock.start();
            std::thread ahead([&] {
                m_device.prepareOpen(asx, cancel);
                returnedAt = clock.elapsed();
            });
            // The source has connected and sent its request: the open waits
            // for the reply.
            const bool requested = stream.requested(10000);
            const qint64 cancelledAt = clock.elapsed();
            cancel.cancel();
            ahead.join();
            QVERIFY(requested);
            const qint64 answeredIn = returnedAt - cancelledAt;
            qInfo(
                "prepareOpen of a stalled stream returned %lld ms after its cancel (%lld ms after it began)",
                answeredIn, qint64(returnedAt));
            QVERIFY2(answeredIn >= 0 && answeredIn < 1000, qPrintable(QString::number(answeredIn)));

            m_device.setOpenTimeout(std::chrono::milliseconds(300));
            QCOMPARE(send(openCommand(asx)), toCode(MciError::OpenTimedOut));
            m_device.setOpenTimeout(std::chrono::seconds(15));
            QCOMPARE(send(openCommand(fixture(QStringLiteral("tone.wav")))), 0);
            QCOMPARE(send(QStringLiteral("play MP3Play")), 0);
            QCOMPARE(mode(), QStringLiteral("playing"));
            send(QStringLiteral("close all"));
            m_device.prepareOpen(fixture(QStringLiteral("tone.mp3")), CancelToken());
            QCOMPARE(send(openCommand(fixture(QStringLiteral("tone.mp3")))), 0);
            send(QStringLiteral("close all"));
        }
        QTRY_COMPARE_WITH_TIMEOUT(PlaybackPipeline::pendingTeardowns(), 0, 5000);
    }

    // A file that prerolled and then stopped giving data while it plays (a
    // share that stopped answering), made of the head of a wav written into
    // a named pipe whose writer stays silent: letting it go holds the caller
    // no longer than the teardown's bound, and it is released once its
    // source gives way.
    void closingAStuckPipelineIsBounded()
    {
        const QString pipe = m_dir.filePath(QStringLiteral("stuck.wav"));
        QFile::remove(pipe);
        QVERIFY(makeNamedPipe(pipe));
        const int writer = ::open(QFile::encodeName(pipe).constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(writer >= 0);
        QFile wav(fixture(QStringLiteral("tone.wav")));
        QVERIFY(wav.open(QIODevice::ReadOnly));
        const QByteArray head = wav.read(16 * 1024); // 0.5 s; the pipe holds 64 KiB unread
        QCOMPARE(::write(writer, head.constData(), size_t(head.size())), ssize_t(head.size()));
        QCOMPARE(PlaybackPipeline::pendingTeardowns(), 0);

        PipeWatchdog watchdog(pipe, std::chrono::seconds(10));
        QElapsedTimer clock;
        bool readAll = false;
        {
            PlaybackPipeline pipeline { QString() };
            QCOMPARE(
                toCode(pipeline.open(QUrl::fromLocalFile(pipe), GstMciDevice::LocalOpenTimeout).error), 0);
            pipeline.play();
            // The source has read all that was written: it waits in a read
            // for more.
            readAll = QTest::qWaitFor(
                [writer] {
                    int unread = -1;
                    return ::ioctl(writer, FIONREAD, &unread) == 0 && unread == 0;
                },
                5000);
            QCOMPARE(pipeline.mode(), PlaybackPipeline::Mode::Playing);
            clock.start();
        }
        const qint64 letGoAfter = clock.elapsed();
        const int pendingAfter = PlaybackPipeline::pendingTeardowns();
        ::close(writer);
        QTRY_COMPARE_WITH_TIMEOUT(PlaybackPipeline::pendingTeardowns(), 0, 5000);
        QVERIFY(readAll);
        QVERIFY2(letGoAfter < 2500, qPrintable(QString::number(letGoAfter)));
        QCOMPARE(pendingAfter, 1);
        QVERIFY(!watchdog.fired());
    }

    void midiWithoutSoundfontIsRefused()
    {
        GstMciDevice device;
        device.setSoundfontPaths({ m_dir.filePath(QStringLiteral("none.sf2")) });
        const int code = device.sendString(openCommand(fixture(QStringLiteral("tune.mid"))));
        QCOMPARE(code, toCode(MciError::NoSoundfont));
        QCOMPARE(device.errorString(code), QStringLiteral("No soundfont for MIDI playback was found"));
        QCOMPARE(device.sendString(openCommand(fixture(QStringLiteral("tone.mp3")))), 0);
    }

    void secondOpenOfAnAliasIsRefused()
    {
        QCOMPARE(send(openCommand(fixture(QStringLiteral("tone.mp3")))), 0);
        const int code = send(openCommand(fixture(QStringLiteral("tone.wav")), QStringLiteral("mp3play")));
        QCOMPARE(code, toCode(MciError::AliasInUse));
        QCOMPARE(m_device.errorString(code), QStringLiteral("The alias mp3play is already in use"));
        send(QStringLiteral("play MP3Play"));
        QCOMPARE(mode(), QStringLiteral("playing"));
        // Another alias opens beside it; close all closes both.
        QCOMPARE(send(openCommand(fixture(QStringLiteral("tone.wav")), QStringLiteral("Other"))), 0);
        QCOMPARE(status(QStringLiteral("mode"), QStringLiteral("other")), QStringLiteral("stopped"));
        QCOMPARE(send(QStringLiteral("close all")), 0);
        QCOMPARE(send(QStringLiteral("status MP3Play mode")), toCode(MciError::AliasNotOpen));
        QCOMPARE(send(QStringLiteral("status Other mode")), toCode(MciError::AliasNotOpen));
    }

    void trickyNamesOpenThatVeryFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("keywords in the name") << QStringLiteral("a type waveaudio alias x wait.mp3");
        QTest::newRow("blanks") << QStringLiteral("two  blanks and   more.mp3");
        QTest::newRow("quotes and backslashes") << QStringLiteral("say \"hi\" \\ \\\" end\\.mp3");
        QTest::newRow("non-ASCII") << QStringLiteral("Ünïcødé ♪ 日本語.mp3");
        QTest::newRow("longer than 255") << QString(10, QLatin1Char('d')) + QStringLiteral("/")
                + QString(200, QLatin1Char('e')) + QStringLiteral("/") + QString(200, QLatin1Char('f'))
                + QStringLiteral(" x.mp3");
    }
    void trickyNamesOpenThatVeryFile()
    {
        QFETCH(QString, name);
        const QString path = copy(QStringLiteral("tone.mp3"), name);
        // What a parser cutting at the first blank or quote would open instead.
        copy(QStringLiteral("broken.mp3"), QStringLiteral("a"));
        copy(QStringLiteral("broken.mp3"), QStringLiteral("say"));
        const int code = send(openCommand(path));
        QCOMPARE(code, 0);
        QCOMPARE(send(QStringLiteral("status x mode")), toCode(MciError::AliasNotOpen));
        QVERIFY(qAbs(status(QStringLiteral("length")).toLongLong() - Mp3FixtureMs) <= 50);
        send(QStringLiteral("play MP3Play"));
        QCOMPARE(mode(), QStringLiteral("playing"));
        send(QStringLiteral("close all"));
    }

    void badCommandsGiveErrors_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("code");
        QTest::newRow("unknown command")
            << QStringLiteral("eject MP3Play") << toCode(MciError::UnknownCommand);
        QTest::newRow("unknown alias") << QStringLiteral("play Nobody") << toCode(MciError::AliasNotOpen);
        QTest::newRow("status of unknown alias")
            << QStringLiteral("status Nobody length") << toCode(MciError::AliasNotOpen);
        QTest::newRow("no closing quote")
            << QStringLiteral("open \"/tmp/x.mp3 alias y") << toCode(MciError::BadQuoting);
        QTest::newRow("empty") << QString() << toCode(MciError::UnknownCommand);
        QTest::newRow("volume out of range")
            << QStringLiteral("setaudio MP3Play volume to 5000") << toCode(MciError::VolumeOutOfRange);
        QTest::newRow("unknown status item")
            << QStringLiteral("status MP3Play tempo") << toCode(MciError::UnknownKeyword);
    }
    void badCommandsGiveErrors()
    {
        QFETCH(QString, command);
        QFETCH(int, code);
        QCOMPARE(send(openCommand(fixture(QStringLiteral("tone.wav")))), 0);
        QString reply = QStringLiteral("stale");
        QCOMPARE(m_device.sendString(command, &reply), code);
        QVERIFY(reply.isEmpty());
        QVERIFY(!m_device.errorString(code).isEmpty());
        // The open file is untouched.
        QCOMPARE(mode(), QStringLiteral("stopped"));
        send(QStringLiteral("close all"));
    }

    void keywordsInAnyLetterCase()
    {
        const QString path = quotedArgument(fixture(QStringLiteral("tone.wav")));
        QCOMPARE(
            send(QStringLiteral("OPEN ") + path + QStringLiteral(" TYPE mpegvideo ALIAS Mp3Play WAIT")), 0);
        QCOMPARE(send(QStringLiteral("SETAUDIO MP3PLAY VOLUME TO 500")), 0);
        QCOMPARE(send(QStringLiteral("Set mp3play Time Format Milliseconds")), 0);
        QCOMPARE(send(QStringLiteral("PLAY mp3PLAY")), 0);
        QString reply;
        QCOMPARE(m_device.sendString(QStringLiteral("STATUS mp3play MODE"), &reply), 0);
        QCOMPARE(reply, QStringLiteral("playing"));
        QCOMPARE(send(QStringLiteral("Pause MP3PLAY")), 0);
        QCOMPARE(mode(), QStringLiteral("paused"));
        QCOMPARE(send(QStringLiteral("CLOSE MP3PLAY")), 0);
        QCOMPARE(send(QStringLiteral("status MP3Play mode")), toCode(MciError::AliasNotOpen));
    }

    // Every pipeline holds descriptors (its bus, its threads' wake-ups); a
    // close that forgot one would show after a few files.
    void closingReleasesDescriptors()
    {
        const auto descriptors = [] {
            return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size();
        };
        const QString open = openCommand(fixture(QStringLiteral("tone.mp3")));
        QCOMPARE(send(open), 0);
        send(QStringLiteral("close MP3Play"));
        const qsizetype before = descriptors();
        for (int i = 0; i < 20; ++i) {
            QCOMPARE(send(open), 0);
            send(QStringLiteral("play MP3Play"));
            QCOMPARE(mode(), QStringLiteral("playing"));
            send(QStringLiteral("close all"));
        }
        QCOMPARE(descriptors(), before);
    }

    // A pipeline opened ahead and let go of unused is released on a helper
    // thread that nobody waits for; every one is gone shortly after.
    void cleanup()
    {
        m_device.sendString(QStringLiteral("close all"));
        QTRY_COMPARE_WITH_TIMEOUT(PlaybackPipeline::pendingTeardowns(), 0, 5000);
    }
};

QTEST_GUILESS_MAIN(TestGstDevice)
#include "tst_gstdevice.moc"
