#pragma once

// The rig of the transport's tests: the whole player on fakes with a
// playlist in one folder, a device that can stall an open ahead and follow
// its jumps, and file details whose next lookup can be held at a gate.

#include "core/mciquote.h"
#include "devicecommands.h"
#include "listentries.h"
#include "playerrig.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QSemaphore>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>
#include <utility>

namespace tunvaro::test {

// File details from a table whose next lookup can be held at a gate: the
// point where the player reads the details of the entry it prepares, on a
// worker thread, while the window goes on.
class GatedDetails : public FakeDetails {
public:
    FileInfo lookup(const QString &folder, const QString &name) override
    {
        if (m_closed.exchange(false)) {
            m_waiting.release();
            // A test that fails before it opens the gate must not hang.
            m_gate.tryAcquire(1, 10000);
        }
        return FakeDetails::lookup(folder, name);
    }
    // The next lookup waits at the gate until open().
    void close() { m_closed = true; }
    // Lets events run until a lookup waits at the gate.
    bool waitForLookup()
    {
        return QTest::qWaitFor([this] { return m_waiting.tryAcquire(); }, 5000);
    }
    void open() { m_gate.release(); }

private:
    std::atomic<bool> m_closed { false };
    QSemaphore m_waiting;
    QSemaphore m_gate;
};

// The recording device of the transport's tests. Its files opened ahead can
// stall like a stream that does not answer: while stall is set, prepareOpen
// waits until its token is cancelled (at most 10 s, so that a failing test
// does not hang) and counts the cancels it saw. With followsPlayFrom set,
// its position goes where it was last told to play from ("play MP3Play"
// from 0), as a real device's does.
class TransportDevice : public FakeDevice {
public:
    int sendString(const QString &command, QString *reply = nullptr) override
    {
        if (followsPlayFrom && command.startsWith(PlayFrom))
            setReply(Position, command.mid(PlayFrom.size()).trimmed());
        else if (followsPlayFrom && command == QLatin1String("play MP3Play"))
            setReply(Position, QStringLiteral("0"));
        return FakeDevice::sendString(command, reply);
    }
    void prepareOpen(const QString &path, const CancelToken &cancel) override
    {
        FakeDevice::prepareOpen(path, cancel);
        if (!stall)
            return;
        m_stalled.release();
        QElapsedTimer waited;
        waited.start();
        while (!cancel.cancelled() && waited.elapsed() < 10000)
            QThread::msleep(1);
        if (cancel.cancelled())
            ++cancels;
        m_returned.release();
    }
    // Lets events run until a file opened ahead stalls.
    bool waitForStall()
    {
        return QTest::qWaitFor([this] { return m_stalled.tryAcquire(); }, 5000);
    }
    // Waits, without letting events run, until the stalled prepareOpen has
    // returned; false after timeout milliseconds.
    bool waitForReturn(int timeout) { return m_returned.tryAcquire(1, timeout); }

    std::atomic<bool> stall { false };
    std::atomic<int> cancels { 0 };
    bool followsPlayFrom = false;

private:
    QSemaphore m_stalled;
    QSemaphore m_returned;
};

// The whole player on fakes with a playlist in one folder. Every name is an
// entry of folder 01; a name starting with "m" is a missing file, every
// other one exists on disk and lists `listed` ("h.mm.ss", 3'07" unless
// given); the device reports deviceMs (187 s unless given) and "playing".
struct TransportRig {
    explicit TransportRig(const QStringList &names, const QString &listed = QStringLiteral("0.03.07"),
        const QString &deviceMs = QStringLiteral("187000"))
        : player(std::make_unique<TransportDevice>(), std::make_unique<GatedDetails>())
    {
        device = static_cast<TransportDevice *>(&player.form().device());
        details = static_cast<GatedDetails *>(&player.form().details());
        folder = dir.path() + QLatin1Char('/');
        Form1 &f = form();
        test::addFolders(f.folders, QStringLiteral("01-") + folder);
        for (const QString &name : names) {
            test::addEntries(f.playlist, QStringLiteral("01-") + name);
            if (name.startsWith(QLatin1Char('m')))
                continue;
            QFile file(folder + name);
            if (!file.open(QIODevice::WriteOnly))
                qFatal("cannot write %s", qPrintable(file.fileName()));
            file.write("x");
            details->add(folder + name, listed, QStringLiteral("Ann"), QStringLiteral("1999"));
        }
        // As after an addition: the playlist's totals, which turn Play on.
        player.player->playlistEditing().RefreshPlaylistTotals();
        f.ShowPlaylistCount();
        player.settle();
        device->setReply(Length, deviceMs);
        device->setReply(Mode, QStringLiteral("playing"));
    }

    Form1 &form() { return player.form(); }
    Transport &transport() { return player.player->transport(); }
    PlayerState &state() { return form().state; }

    // The commands that start a file of the playlist.
    QStringList started(const QString &name) const
    {
        return { QStringLiteral("open ") + quotedArgument(folder + name)
                + QStringLiteral(" type MPEGVideo Alias MP3Play Wait"),
            QStringLiteral("setaudio MP3Play volume to") + player.player->form().state.VolumeText,
            QStringLiteral("play MP3Play"), TimeFormat, Length };
    }

    // "close all|start:b.mp3" -> the command strings.
    QStringList expand(const QString &script) const
    {
        QStringList out;
        for (const QString &part : script.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
            if (part.startsWith(QLatin1String("start:")))
                out << started(part.mid(6));
            else
                out << part;
        }
        return out;
    }

    // Every step below waits until the entry it prepares has its details.
    void prepare(int index)
    {
        state().CurrentIndex = index;
        transport().PlayCurrent();
        player.settle();
    }
    void play(int index)
    {
        prepare(index);
        form().ComPlayPause->click();
        player.settle();
    }
    void tick()
    {
        transport().TimeMusic_Timer();
        player.settle();
    }

    // Puts the player in one of the states the transitions start from.
    void setUp(const QString &setup)
    {
        const QStringList parts = setup.split(QLatin1Char('@'));
        const int index = parts.value(1).toInt();
        if (parts[0] == QLatin1String("prepared")) {
            prepare(index);
        } else if (parts[0] == QLatin1String("playing")) {
            play(index);
        } else if (parts[0] == QLatin1String("paused")) {
            play(index);
            form().ComPlayPause->click();
            player.settle();
        } else if (parts[0] == QLatin1String("stopped")) {
            play(index);
            form().ComStop->click();
            player.settle();
        } else if (parts[0] == QLatin1String("finished")) {
            play(index);
            device->setReply(Mode, QStringLiteral("stopped"));
            tick();
            device->setReply(Mode, QStringLiteral("playing"));
        } else {
            qFatal("unknown setup %s", qPrintable(setup));
        }
    }

    // The user's action: play (the Play/Pause button), stop, prev, next,
    // dbl:N (double-click on entry N; dbl:- with nothing selected), fastb,
    // fastf, end (a tick that finds the device no longer playing); act
    // waits for the step to end, press does not.
    void act(const QString &action)
    {
        press(action);
        player.settle();
    }
    void press(const QString &action)
    {
        Form1 &f = form();
        if (action == QLatin1String("play")) {
            f.ComPlayPause->click();
        } else if (action == QLatin1String("stop")) {
            f.ComStop->click();
        } else if (action == QLatin1String("prev")) {
            f.ComPrev->click();
        } else if (action == QLatin1String("next")) {
            f.ComNext->click();
        } else if (action.startsWith(QLatin1String("dbl:"))) {
            const QString which = action.mid(4);
            f.selectPlaylistEntry(which == QLatin1String("-") ? -1 : which.toInt());
            transport().ListB_DblClick();
        } else if (action == QLatin1String("fastb")) {
            f.ComFastB->click();
        } else if (action == QLatin1String("fastf")) {
            f.ComFastF->click();
        } else if (action == QLatin1String("end")) {
            device->setReply(Mode, QStringLiteral("stopped"));
            transport().TimeMusic_Timer();
        } else {
            qFatal("unknown action %s", qPrintable(action));
        }
    }

    // The transport as words: pp (Play/Pause enabled), pause (it shows
    // Pause), stop, rew, fwd, prev, next, clear, vol, clock, mode (PlayMode),
    // paused (PauseState Paused), was (FastWasOn), i=N (CurrentIndex).
    QString describe()
    {
        Form1 &f = form();
        const PlayerState &st = state();
        QStringList w;
        const std::pair<bool, const char *> flags[] = {
            { f.ComPlayPause->isEnabled(), "pp" },
            { f.ComPlayPause->toolTip() != QLatin1String("Play"), "pause" },
            { f.ComStop->isEnabled(), "stop" },
            { f.ComFastB->isEnabled(), "rew" },
            { f.ComFastF->isEnabled(), "fwd" },
            { f.ComPrev->isEnabled(), "prev" },
            { f.ComNext->isEnabled(), "next" },
            { f.ComClose->isEnabled(), "clear" },
            { f.RegVolume->isEnabled(), "vol" },
            { f.TimeMusic->isActive(), "clock" },
            { st.PlayMode, "mode" },
            { st.PauseState == PauseMode::Paused, "paused" },
            { st.FastWasOn, "was" },
        };
        for (const auto &[on, word] : flags) {
            if (on)
                w << QLatin1String(word);
        }
        w << QStringLiteral("i=%1").arg(st.CurrentIndex);
        return w.join(QLatin1Char(' '));
    }

    QTemporaryDir dir;
    QString folder;
    PlayerRig player;
    TransportDevice *device = nullptr;
    GatedDetails *details = nullptr;
};

} // namespace tunvaro::test
