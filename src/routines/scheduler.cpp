#include "routines/scheduler.h"

#include <utility>

namespace tunvaro {

Scheduler::Scheduler(QObject *parent)
    : QObject(parent)
{
}

// --- Holds and tasks ----------------------------------------------------------

int &Scheduler::countOf(Kind kind)
{
    return kind == Kind::Hold ? m_holds : m_tasks;
}

void Scheduler::began(Kind kind)
{
    ++countOf(kind);
}

void Scheduler::ended(Kind kind)
{
    --countOf(kind);
    // From the event loop, not from here: the code that held the window may
    // itself be half-way through a handler that goes on after.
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
