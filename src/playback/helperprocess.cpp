#include "playback/helperprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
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

} // namespace

std::optional<QByteArray> outputOfHelperCopy(const char *variable, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    const std::string marker = std::string(variable) + "=1";
    std::vector<char *> environment;
    for (char **entry = environ; *entry; ++entry)
        environment.push_back(*entry);
    environment.push_back(const_cast<char *>(marker.c_str()));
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
    return output;
}

bool isHelperCopy(const char *variable)
{
    const char *value = std::getenv(variable);
    return value && std::strcmp(value, "1") == 0;
}

} // namespace tunvaro
