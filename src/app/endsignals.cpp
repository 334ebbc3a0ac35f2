#include "app/endsignals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace tunvaro {

namespace {

constexpr std::array<int, 3> EndingSignals = { SIGTERM, SIGINT, SIGHUP };

// The pipe's ends, and the handlers the signals had before. The write end
// is read by the handler, so it is a plain int set before any handler is.
int pipeEnds[2] = { -1, -1 };
std::array<struct sigaction, EndingSignals.size()> before {};

extern "C" void onEndingSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a request that will be read.
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
    errno = saved;
}

void closePipe()
{
    for (int &end : pipeEnds) {
        if (end >= 0)
            ::close(end);
        end = -1;
    }
}

} // namespace

EndSignals::EndSignals(QObject *parent)
    : QObject(parent)
{
    if (pipeEnds[0] >= 0 || ::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action { };
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < EndingSignals.size(); ++i) {
        if (::sigaction(EndingSignals[i], &action, &before[i]) != 0) {
            while (i-- > 0)
                ::sigaction(EndingSignals[i], &before[i], nullptr);
            closePipe();
            return;
        }
    }
    m_notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &EndSignals::readPipe);
}

EndSignals::~EndSignals()
{
    if (!m_notifier)
        return;
    for (std::size_t i = 0; i < EndingSignals.size(); ++i)
        ::sigaction(EndingSignals[i], &before[i], nullptr);
    delete m_notifier;
    closePipe();
}

void EndSignals::readPipe()
{
    char bytes[16];
    ssize_t got = 0;
    while ((got = ::read(pipeEnds[0], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < got; ++i)
            emit received();
    }
}

} // namespace tunvaro
