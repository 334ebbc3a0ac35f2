#include "routines/scheduler.h"

#include <utility>

namespace tunvaro {

Scheduler::Scheduler(QObject *parent)
    : QObject(parent)
{
}

// --- Holds and tasks ----------------------------------------------------------

Scheduler::Hold::Hold(Scheduler &scheduler)
    : m_scheduler(&scheduler)
{
    ++m_scheduler->m_holds;
}

Scheduler::Hold::Hold(Hold &&other) noexcept
    : m_scheduler(std::exchange(other.m_scheduler, nullptr))
{
}

Scheduler::Hold &Scheduler::Hold::operator=(Hold &&other) noexcept
{
    if (this != &other) {
        release();
        m_scheduler = std::exchange(other.m_scheduler, nullptr);
    }
    return *this;
}

Scheduler::Hold::~Hold()
{
    release();
}

void Scheduler::Hold::release()
{
    if (Scheduler *scheduler = std::exchange(m_scheduler, nullptr))
        scheduler->released();
}

Scheduler::Task::Task(Scheduler &scheduler)
    : m_scheduler(&scheduler)
{
    ++m_scheduler->m_tasks;
}

Scheduler::Task::Task(Task &&other) noexcept
    : m_scheduler(std::exchange(other.m_scheduler, nullptr))
{
}

Scheduler::Task &Scheduler::Task::operator=(Task &&other) noexcept
{
    if (this != &other) {
        end();
        m_scheduler = std::exchange(other.m_scheduler, nullptr);
    }
    return *this;
}

Scheduler::Task::~Task()
{
    end();
}

void Scheduler::Task::end()
{
    if (Scheduler *scheduler = std::exchange(m_scheduler, nullptr))
        scheduler->taskEnded();
}

void Scheduler::released()
{
    // From the event loop, not from here: the code that held the window may
    // itself be half-way through a handler that goes on after.
    if (--m_holds == 0)
        postDrain();
}

void Scheduler::taskEnded()
{
    --m_tasks;
    if (!busy())
        postDrain();
}

// --- What waits -----------------------------------------------------------------

bool Scheduler::defer(Action action, const CancelToken &token, Allowed allowed)
{
    if (!busy())
        return false;
    m_waiting.append(Waiting { std::move(action), token, std::move(allowed) });
    return true;
}

void Scheduler::run(Action action, const CancelToken &token, Allowed allowed)
{
    if (token.cancelled() || (allowed && !allowed()))
        return;
    if (!defer(action, token, std::move(allowed)))
        action();
}

void Scheduler::close()
{
    m_closed = true;
    m_waiting.clear();
}

void Scheduler::postDrain()
{
    if (m_drainPosted)
        return;
    m_drainPosted = true;
    QMetaObject::invokeMethod(this, &Scheduler::drain, Qt::QueuedConnection);
}

void Scheduler::drain()
{
    m_drainPosted = false;
    if (m_closed)
        m_waiting.clear();
    // An action that holds the window again may queue more; they run here
    // too, once it has ended, or from the drain its hold posts.
    while (!busy() && !m_waiting.isEmpty()) {
        const Waiting next = m_waiting.takeFirst();
        if (next.token.cancelled() || (next.allowed && !next.allowed()))
            continue;
        next.action();
    }
    if (!busy())
        emit idle();
}

} // namespace tunvaro
