#pragma once

#include "core/worklane.h"

#include <QDeadlineTimer>
#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>
#include <QThreadPool>

#include <memory>
#include <type_traits>
#include <utility>

// The window's file work on worker threads. work(token) runs on a thread of
// workPool() and must touch nothing of the window: it gets copies of its
// inputs and the services that are safe from any thread (the file details).
// Its result comes back to the window's thread, where apply(result) runs
// from the event loop, in one step, unless the token was cancelled by then
// or context is gone.
namespace tunvaro {

// The threads of this work. Closing the player cancels the work and waits
// here, for a bounded time, for what is still running (waitForWork).
QThreadPool &workPool();
// The threads that look many files up at once, as many as workPool has:
// apart from it, since the work that spreads the lookups runs there and
// waits for them (in one pool it could wait for threads it holds itself),
// and apart from Qt's global pool, which the window's painting uses.
QThreadPool &lookupPool();

// Waits until no work runs or waits to run on either pool, or until
// deadline; true when the work has ended. A worker stuck in a call that
// does not return (a stat or a read on a hung mount) keeps it false.
bool waitForWork(QDeadlineTimer deadline);

// Work started and not yet applied or dropped, and memory still being let
// go of; tests and measurements wait for it to reach 0.
int pendingWork();

namespace detail {
// Hands the memory freed on every thread back to the system: a long
// playlist's reading leaves much of it behind in the allocator.
void trimFreedMemory();
void noteStarted();
void noteEnded();
} // namespace detail

// Lets go of value on a worker, so that the millions of strings of a long
// playlist's reading are freed there, not on the window's thread; then,
// with giveBack, hands what is free back to the system.
template <class T> void letGoOffThread(T &&value, bool giveBack = false)
{
    detail::noteStarted();
    workPool().start([held = std::forward<T>(value), giveBack]() mutable {
        {
            [[maybe_unused]] const auto gone = std::move(held);
        }
        if (giveBack)
            detail::trimFreedMemory();
        detail::noteEnded();
    });
}

template <class Work, class Apply>
void runOffThread(QObject *context, const CancelToken &token, Work work, Apply apply)
{
    using Result = std::invoke_result_t<Work &, const CancelToken &>;
    detail::noteStarted();
    auto *watcher = new QFutureWatcher<Result>(context);
    auto ended = std::make_shared<bool>(false);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
        [watcher, ended, token, apply = std::move(apply)]() mutable {
            watcher->deleteLater();
            *ended = true;
            detail::noteEnded();
            if (!token.cancelled())
                apply(watcher->future().takeResult());
        });
    // A context that goes away first takes the watcher, and the count with it.
    QObject::connect(watcher, &QObject::destroyed, [ended] {
        if (!*ended)
            detail::noteEnded();
    });
    watcher->setFuture(
        QtConcurrent::run(&workPool(), [token, work = std::move(work)]() mutable { return work(token); }));
}

} // namespace tunvaro
