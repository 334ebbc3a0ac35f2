#include "routines/offthread.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <climits>

#include <malloc.h>

namespace tunvaro {

namespace {

std::atomic<int> g_pending { 0 };

// One thread per core, at least two. Never destroyed: a worker stuck in a
// call that does not return may still be in it when the process ends.
QThreadPool *newPool()
{
    auto *pool = new QThreadPool;
    pool->setMaxThreadCount(qMax(2, QThread::idealThreadCount()));
    return pool;
}

} // namespace

QThreadPool &workPool()
{
    static QThreadPool *pool = newPool();
    return *pool;
}

QThreadPool &lookupPool()
{
    static QThreadPool *pool = newPool();
    return *pool;
}

void detail::trimFreedMemory()
{
    malloc_trim(0);
}

bool waitForWork(QDeadlineTimer deadline)
{
    for (QThreadPool *pool : { &workPool(), &lookupPool() }) {
        const qint64 left = deadline.remainingTime();
        if (!pool->waitForDone(left < 0 ? -1 : static_cast<int>(std::min<qint64>(left, INT_MAX))))
            return false;
    }
    return true;
}

int pendingWork()
{
    return g_pending.load();
}

namespace detail {

void noteStarted()
{
    ++g_pending;
}

void noteEnded()
{
    --g_pending;
}

} // namespace detail

} // namespace tunvaro
