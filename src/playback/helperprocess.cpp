#include "playback/helperprocess.h"

#include <QRandomGenerator>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <vector>

extern char **environ;

namespace tunvaro {

namespace {

// Reads fd until its end or the deadline; false at the deadline.
bool readAll(int fd, std::chrono::steady_clock::time_point deadline, QByteArray &out)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd ready { fd, POLLIN, 0 };
        const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            return false;
        char buffer[512];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return true;
        out.append(buffer, got);
    }
}

constexpr qsizetype TokenDigits = 32;

// The marker's token: 128 random bits as lowercase hexadecimal digits.
QByteArray newToken()
{
    quint32 words[TokenDigits / 8];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex();
}

// "<device>.<inode>" of the file open on fd; empty when fd is not a pipe.
QByteArray pipeIdentity(int fd)
{
    struct stat status { };
    if (::fstat(fd, &status) != 0 || !S_ISFIFO(status.st_mode))
        return {};
    return QByteArray::number(quint64(status.st_dev)) + '.' + QByteArray::number(quint64(status.st_ino));
}

// The token of variable's marker when it is this copy's: the identity it
// names is that of standard output. Empty otherwise.
QByteArray tokenOfThisCopy(const char *variable)
{
    const char *value = std::getenv(variable);
    if (!value)
        return {};
    const QByteArray marker(value);
    const qsizetype dot = marker.lastIndexOf('.');
    if (dot < 0 || marker.size() - dot - 1 != TokenDigits)
        return {};
    const QByteArray token = marker.mid(dot + 1);
    for (const char c : token) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return {};
    }
    const QByteArray identity = pipeIdentity(STDOUT_FILENO);
    return !identity.isEmpty() && marker.first(dot) == identity ? token : QByteArray();
}

} // namespace

std::optional<QByteArray> outputOfHelperCopy(const char *variable, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    const QByteArray token = newToken();
    const QByteArray assignment = QByteArray(variable) + '=';
    const QByteArray marker = assignment + pipeIdentity(fds[1]) + '.' + token;
    // The copy sees our marker only: a value of the variable here (the
    // user's, or inherited) would be found first by getenv.
    std::vector<char *> environment;
    for (char **entry = environ; *entry; ++entry) {
        if (!QByteArrayView(*entry).startsWith(assignment))
            environment.push_back(*entry);
    }
    environment.push_back(const_cast<char *>(marker.constData()));
    environment.push_back(nullptr);
    char program[] = "/proc/self/exe";
    char *arguments[] = { program, nullptr };

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, program, &actions, nullptr, arguments, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        return std::nullopt;
    }
    QByteArray output;
    bool ended = readAll(fds[0], deadline, output);
    ::close(fds[0]);
    // Its output ends when it exits, unless it closed it early: then it gets
    // what is left of the time to do so.
    int status = 0;
    pid_t reaped = 0;
    while (ended && (reaped = ::waitpid(pid, &status, WNOHANG)) == 0) {
        if (std::chrono::steady_clock::now() >= deadline)
            ended = false;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!ended) {
        ::kill(pid, SIGKILL);
        while ((reaped = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) { }
        return std::nullopt;
    }
    if (reaped != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    const QByteArray expected = token + '\n';
    if (!output.startsWith(expected))
        return std::nullopt;
    return output.mid(expected.size());
}

bool isHelperCopy(const char *variable)
{
    return !tokenOfThisCopy(variable).isEmpty();
}

bool writeHelperAnswer(const char *variable, QByteArrayView answer)
{
    const QByteArray token = tokenOfThisCopy(variable);
    if (token.isEmpty())
        return false;
    const QByteArray all = token + '\n' + answer.toByteArray();
    qsizetype written = 0;
    while (written < all.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, all.constData() + written, size_t(all.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += n;
    }
    return true;
}

} // namespace tunvaro
