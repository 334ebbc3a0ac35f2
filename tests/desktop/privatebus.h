#pragma once

// A session bus of the test's own (a dbus-daemon it starts and stops), and
// running outside programs (playerctl, a second tunvaro) against it while the
// test's event loop keeps answering on the bus.

#include <QDBusConnection>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <csignal>
#include <sys/prctl.h>

namespace tunvaro::test {

class PrivateBus {
public:
    // Starts dbus-daemon; on failure address() is empty and error() says why.
    PrivateBus()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) {
            m_error = QStringLiteral("dbus-daemon is not installed (scripts/install-deps.sh installs it)");
            return;
        }
        // The bus ends with the test, even one that crashes or is killed.
        m_daemon.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_daemon.start(daemon,
            { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                QStringLiteral("--print-address=1") });
        if (!m_daemon.waitForStarted(10000) || !m_daemon.waitForReadyRead(10000)) {
            m_error = QStringLiteral("dbus-daemon did not start: ") + m_daemon.errorString();
            return;
        }
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        m_connection = QDBusConnection::connectToBus(m_address, QStringLiteral("tunvaro-player"));
        m_client = QDBusConnection::connectToBus(m_address, QStringLiteral("tunvaro-client"));
        if (!m_connection.isConnected() || !m_client.isConnected())
            m_error = QStringLiteral("cannot connect to the private bus at ") + m_address;
    }
    ~PrivateBus()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("tunvaro-player"));
        QDBusConnection::disconnectFromBus(QStringLiteral("tunvaro-client"));
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            if (!m_daemon.waitForFinished(5000))
                m_daemon.kill();
            m_daemon.waitForFinished(5000);
        }
    }
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    QString address() const { return m_address; }
    // The player's connection, and a second one acting as a media client.
    QDBusConnection player() const { return m_connection; }
    QDBusConnection client() const { return m_client; }

private:
    QProcess m_daemon;
    QString m_address;
    QString m_error;
    QDBusConnection m_connection { QString() };
    QDBusConnection m_client { QString() };
};

struct ToolResult {
    int exitCode = -1;
    QString out, err;
};

// Runs program with args on the bus at address, keeping this thread's event
// loop going (the player answers on it) until the program ends or 20 s pass.
inline ToolResult runOnBus(const QString &address, const QString &program, const QStringList &args,
    const QString &workingDir = QString())
{
    QProcess process;
    if (!workingDir.isEmpty())
        process.setWorkingDirectory(workingDir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    process.setProcessEnvironment(env);
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    process.start(program, args);
    loop.exec();
    ToolResult r;
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
        r.err = QStringLiteral("timed out");
        return r;
    }
    r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    r.err += QString::fromUtf8(process.readAllStandardError()).trimmed();
    return r;
}

} // namespace tunvaro::test
