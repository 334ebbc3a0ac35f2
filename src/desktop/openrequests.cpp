#include "desktop/openrequests.h"

#include "routines/folders.h"
#include "routines/playlistfile.h"
#include "ui/form1.h"

#include <QApplication>
#include <QTimer>

namespace tunvaro {

namespace {

// How long a request waits before it looks again whether the window is
// still busy.
constexpr int BusyRetryMs = 50;

} // namespace

OpenRequests::OpenRequests(Form1 &form, Folders &folders, PlaylistFile &playlistFile, QObject *parent)
    : QObject(parent)
    , m_form(form)
    , m_folders(folders)
    , m_playlistFile(playlistFile)
{
}

QStringList OpenRequests::open(const QStringList &paths, const QString &workingDir)
{
    QStringList refused;
    for (const QString &path : paths) {
        const Arrival arrival = ClassifyArrival(path, workingDir);
        const QString refusal = RefusalText(arrival);
        if (refusal.isEmpty())
            m_queue.enqueue(arrival);
        else
            refused.append(refusal);
    }
    if (!m_queue.isEmpty())
        schedule(0);
    return refused;
}

bool OpenRequests::windowBusy() const
{
    return m_form.isBusy() || m_folders.scanning() || m_playlistFile.reading()
        || QApplication::activeModalWidget() != nullptr;
}

void OpenRequests::schedule(int delayMs)
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QTimer::singleShot(delayMs, this, [this] {
        m_scheduled = false;
        runNext();
    });
}

void OpenRequests::runNext()
{
    // A request is done once the work it started (a folder scan, a playlist
    // being read) has ended too.
    if (m_running) {
        if (windowBusy()) {
            schedule(BusyRetryMs);
            return;
        }
        m_running = false;
        if (m_queue.isEmpty()) {
            emit drained();
            return;
        }
    }
    if (m_queue.isEmpty())
        return;
    if (windowBusy()) {
        schedule(BusyRetryMs);
        return;
    }
    m_running = true;
    carryOut(m_queue.dequeue());
    schedule(0);
}

void OpenRequests::carryOut(const Arrival &queued)
{
    // The disk may have changed while the request waited.
    const Arrival arrival = ClassifyArrival(queued.path, QString());
    if (!RefusalText(arrival).isEmpty()) {
        qWarning("%s", qPrintable(RefusalText(arrival)));
        return;
    }
    switch (arrival.kind) {
    case ArrivalKind::SoundFile: m_folders.addFiles({ arrival.path }); break;
    case ArrivalKind::Folder: m_folders.openFolder(arrival.firstFile); break;
    case ArrivalKind::Playlist: m_playlistFile.openPlaylist(arrival.path); break;
    default: break;
    }
}

} // namespace tunvaro
