#pragma once

#include <QFile>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tunvaro::test {

// Named pipes for tests of code that must never block on one. Opening a pipe
// for reading waits for a writer, and reading it waits for data, for ever;
// a test that got stuck there would only end by the test runner's timeout.

inline bool makeNamedPipe(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// Opens the pipe for writing and closes it at once: a reader waiting in open
// or in read wakes up with an end of file. False when no reader was waiting.
inline bool wakeReaders(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// Once `after` has passed, wakes every reader of the pipe every 50 ms until
// it goes away, and notes that it had to: the test then fails on fired()
// instead of hanging.
class PipeWatchdog {
public:
    PipeWatchdog(const QString &path, std::chrono::milliseconds after)
        : m_thread([this, path, after] {
            std::unique_lock lock(m_mutex);
            if (m_done.wait_for(lock, after, [this] { return m_stopping; }))
                return;
            while (!m_stopping) {
                if (wakeReaders(path))
                    m_fired = true;
                m_done.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_stopping; });
            }
        })
    {
    }
    ~PipeWatchdog()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_done.notify_all();
        m_thread.join();
    }
    PipeWatchdog(const PipeWatchdog &) = delete;
    PipeWatchdog &operator=(const PipeWatchdog &) = delete;

    bool fired()
    {
        const std::lock_guard lock(m_mutex);
        return m_fired;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_stopping = false;
    bool m_fired = false;
    std::thread m_thread; // last: starts once the members above exist
};

} // namespace tunvaro::test
