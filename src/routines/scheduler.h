#pragma once

#include "core/worklane.h"

#include <QList>
#include <QObject>

#include <functional>
#include <utility>

namespace tunvaro {

// The one place where the window's handlers wait for each other. The
// transport holds the window (Hold) for a whole step: while its entry's
// details are read off the window's thread and while a message box it shows
// (an open the device refuses) lets events run. Whatever arrives meanwhile
// (a click, a key, a request from the desktop, a result of work off the
// window's thread) is handed to run or defer and waits in a queue; once the
// outermost hold has ended, the queue runs from the event loop, in order,
// and then idle() is emitted. Nothing here polls: code that waits for the
// window either queues its action or listens to idle().
//
// Besides holds, the scheduler counts tasks: work off the window's thread
// that holds nothing of the window, yet that requests from outside wait for
// (a folder scan, a playlist being read). The end of a task is followed by
// idle() too, once nothing holds the window.
//
// Used on the window's thread only.
class Scheduler : public QObject {
    Q_OBJECT

public:
    using Action = std::function<void()>;
    using Allowed = std::function<bool()>;

    explicit Scheduler(QObject *parent = nullptr);

private:
    enum class Kind { Hold, Task };
    // Counts as one of its kind from its construction until it is ended,
    // moved from, reassigned or destroyed. A default one counts as nothing.
    template <Kind K> class Counted {
    public:
        Counted() = default;
        explicit Counted(Scheduler &scheduler)
            : m_scheduler(&scheduler)
        {
            m_scheduler->began(K);
        }
        Counted(Counted &&other) noexcept
            : m_scheduler(std::exchange(other.m_scheduler, nullptr))
        {
        }
        Counted &operator=(Counted &&other) noexcept
        {
            if (this != &other) {
                end();
                m_scheduler = std::exchange(other.m_scheduler, nullptr);
            }
            return *this;
        }
        Counted(const Counted &) = delete;
        Counted &operator=(const Counted &) = delete;
        ~Counted() { end(); }

        bool running() const { return m_scheduler != nullptr; }
        void end()
        {
            if (Scheduler *scheduler = std::exchange(m_scheduler, nullptr))
                scheduler->ended(K);
        }

    private:
        Scheduler *m_scheduler = nullptr;
    };

public:
    // Holds the window. Holds nest; the queue runs once the last has ended.
    using Hold = Counted<Kind::Hold>;
    // Work that requests from outside wait for.
    using Task = Counted<Kind::Task>;

    // A hold is under way: the window is in the middle of a step.
    bool busy() const { return m_holds > 0; }
    // Tasks running.
    bool tasksRunning() const { return m_tasks > 0; }

    // While busy: queues action and returns true. It runs, in order with
    // the others, from the event loop once the outermost hold has ended;
    // never when token has been cancelled by then (a clear or a newer
    // command dropped the work it belongs to), nor when allowed (when
    // given) answers false by then (a button turned off meanwhile takes no
    // click). When not busy: returns false and does nothing.
    bool defer(Action action, const CancelToken &token = CancelToken(), Allowed allowed = {});
    // Runs action now when not busy, else queues it as defer does; not at
    // all when token is cancelled or allowed answers false, now or by then.
    void run(Action action, const CancelToken &token = CancelToken(), Allowed allowed = {});

    // The window has closed: what waits is dropped, and nothing queued from
    // now on runs (the device was stopped on the way out).
    void close();

signals:
    // Nothing holds the window and nothing waits in the queue: emitted from
    // the event loop after the last hold has ended and the queue has run,
    // and after a task has ended while nothing holds the window.
    void idle();

private:
    struct Waiting {
        Action action;
        CancelToken token;
        Allowed allowed;
    };
    int &countOf(Kind kind);
    void began(Kind kind);
    void ended(Kind kind);
    void postDrain();
    void drain();

    int m_holds = 0;
    int m_tasks = 0;
    QList<Waiting> m_waiting;
    bool m_drainPosted = false;
    bool m_closed = false;
};

} // namespace tunvaro
