#pragma once

#include <QFile>
#include <QString>
#include <QtTest>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tunvaro::test {

// A stream that never answers, for tests of what must not wait on one: an
// .asx names an address on a local socket whose connections the system
// takes (listen's backlog) and that never sends a byte, so a source that
// opens it waits for its reply up to the open timeout. The socket closes
// with the object.
class StalledStream {
public:
    StalledStream()
    {
        // A proxy would take the connection instead of the socket.
        for (const char *proxy : { "http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY" })
            qunsetenv(proxy);
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::listen(m_listener, 4) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            qFatal("no local socket for a stalled stream");
        m_port = ntohs(address.sin_port);
    }
    ~StalledStream()
    {
        if (m_peer >= 0)
            ::close(m_peer);
        ::close(m_listener);
    }
    StalledStream(const StalledStream &) = delete;
    StalledStream &operator=(const StalledStream &) = delete;

    // Writes an .asx at path that names the stream; false when it could not.
    bool writeAsx(const QString &path) const
    {
        QFile asx(path);
        return asx.open(QIODevice::WriteOnly | QIODevice::Truncate)
            && asx.write(QStringLiteral("[Reference]\r\nRef1=http://127.0.0.1:%1/live.mp3\r\n")
                             .arg(m_port)
                             .toUtf8())
            > 0;
    }
    // Whether a source has connected within timeoutMs (waiting for the
    // system to take its connection).
    bool connected(int timeoutMs) const
    {
        pollfd connection { m_listener, POLLIN, 0 };
        return ::poll(&connection, 1, timeoutMs) == 1;
    }
    // Takes the connection and waits for the source's request; true once
    // the source has sent it and waits for the reply.
    bool requested(int timeoutMs)
    {
        if (!connected(timeoutMs))
            return false;
        m_peer = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        pollfd request { m_peer, POLLIN, 0 };
        return m_peer >= 0 && ::poll(&request, 1, timeoutMs) == 1;
    }

private:
    int m_listener = -1;
    int m_peer = -1;
    quint16 m_port = 0;
};

} // namespace tunvaro::test
