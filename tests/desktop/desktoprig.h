#pragma once

// A player rig with three sound files on disk (the fake device opens only
// files that exist) and their details in the fake table.

#include "desktop/desktopsession.h"
#include "desktop/openrequests.h"
#include "playerrig.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

namespace tunvaro::test {

struct DesktopRig : PlayerRig {
    DesktopRig()
    {
        folder = tmp.path() + QStringLiteral("/music/");
        QDir().mkpath(folder);
        const QStringList names { QStringLiteral("a.mp3"), QStringLiteral("b.mp3"), QStringLiteral("c.mp3") };
        const QStringList artists { QStringLiteral("Ann"), QStringLiteral("Bo"), QStringLiteral("Cy") };
        for (int i = 0; i < names.size(); ++i) {
            touch(folder + names[i]);
            files.append(folder + names[i]);
            details->add(folder + names[i], QStringLiteral("0.03.20"), artists[i], QStringLiteral("2001"));
        }
        // The device agrees with the details on 200 s, so Rewind and
        // Forward come on; it says it is playing, 30 s in.
        device->setReply(QStringLiteral("status MP3Play length"), QStringLiteral("200000"));
        device->setReply(QStringLiteral("status MP3Play mode"), QStringLiteral("playing"));
        device->setReply(QStringLiteral("status MP3Play position"), QStringLiteral("30000"));
    }

    static void touch(const QString &path)
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write a fixture file");
    }

    DesktopSession &desktop() { return player->desktop(); }

    // Opens paths as the command line would; the outcome is filled in when
    // the call is answered (it may outlive the test's wait).
    std::shared_ptr<std::optional<OpenOutcome>> openFrom(const QString &workingDir, const QStringList &paths)
    {
        auto outcome = std::make_shared<std::optional<OpenOutcome>>();
        desktop().open(paths, workingDir, [outcome](const OpenOutcome &o) { *outcome = o; });
        return outcome;
    }

    // Opens paths and waits for the answer; returns the refusals.
    QStringList refusalsOf(const QStringList &paths)
    {
        const auto outcome = openFrom(tmp.path(), paths);
        if (!QTest::qWaitFor([&outcome] { return outcome->has_value(); }, 10000))
            return { QStringLiteral("no answer within 10 s") };
        return (*outcome)->refused;
    }

    // Opens paths as the command line would and waits until they are done.
    QStringList openAndWait(const QStringList &paths)
    {
        const QStringList refused = refusalsOf(paths);
        if (!QTest::qWaitFor([this] { return desktop().requests().idle(); }, 10000))
            qWarning("the open requests did not finish");
        return refused;
    }

    // The commands the device got since the last call, without the
    // questions the clock asks on each tick.
    QStringList newCommands()
    {
        QStringList fresh;
        for (const QString &c : device->commands.mid(m_seen)) {
            if (!c.startsWith(QLatin1String("status "))
                && c != QLatin1String("set MP3Play time format milliseconds"))
                fresh.append(c);
        }
        m_seen = device->commands.size();
        return fresh;
    }

    QTemporaryDir tmp;
    QString folder; // ends with "/"
    QStringList files;

private:
    int m_seen = 0;
};

} // namespace tunvaro::test
