// What tests and benchmarks read of a process in /proc: its status lines
// (memory, threads) and the peak resident memory, set back when a
// measurement starts.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <sys/types.h>

namespace tunvaro::test {

// The number after name on the line of a /proc text that starts with it:
// "VmHWM:\t  1234 kB" gives 1234 for "VmHWM:". -1 when no line does.
inline qint64 procFigure(const QByteArray &text, QByteArrayView name)
{
    for (const QByteArray &line : text.split('\n')) {
        if (line.startsWith(name))
            return line.mid(name.size()).simplified().split(' ').value(0).toLongLong();
    }
    return -1;
}

// The whole text of a file under /proc; empty when it cannot be read.
inline QByteArray procFileText(const QString &path)
{
    QFile in(path);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// The text of /proc/<pid>/<file> of another process; empty when it cannot
// be read (no process 0 among them).
inline QByteArray procText(const char *file, pid_t pid)
{
    return procFileText(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)));
}

// A figure of this process's status ("VmRSS:", "Threads:"); -1 when unknown.
inline qint64 ownStatus(QByteArrayView name)
{
    return procFigure(procFileText(QStringLiteral("/proc/self/status")), name);
}

// This process's peak resident memory in KiB since it started or since
// resetPeak; -1 when unknown.
inline qint64 peakKib()
{
    return ownStatus("VmHWM:");
}

// Starts a new peak from what the process holds now; false where the
// system does not let it.
inline bool resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

} // namespace tunvaro::test
