#include "routines/offthread.h"

#include <QThread>

#include <atomic>

namespace tunvaro {

namespace {

std::atomic<int> g_pending { 0 };

} // namespace

QThreadPool &workPool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(qMax(2, QThread::idealThreadCount()));
        return p;
    }();
    return *pool;
}

QThreadPool &lookupPool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(qMax(2, QThread::idealThreadCount()));
        return p;
    }();
    return *pool;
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
