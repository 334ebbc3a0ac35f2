#include "routines/serialwriter.h"

namespace tunvaro {

void SerialWriter::whenDone(std::function<void()> then)
{
    if (!writing()) {
        then();
        return;
    }
    m_whenDone.push_back(std::move(then));
}

void SerialWriter::startNext()
{
    while (!m_running && !m_waiting.empty()) {
        Waiting next = std::move(m_waiting.front());
        m_waiting.pop_front();
        // Taken over by a newer write of a file that holds only its newest state.
        if (next.token.cancelled())
            continue;
        m_running = true;
        next.start();
    }
}

void SerialWriter::ended()
{
    m_running = false;
    startNext();
    while (!writing() && !m_whenDone.empty()) {
        const std::function<void()> then = std::move(m_whenDone.front());
        m_whenDone.pop_front();
        then();
    }
}

} // namespace tunvaro
