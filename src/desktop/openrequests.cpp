#include "desktop/openrequests.h"

#include "desktop/presetdialogs.h"
#include "routines/folders.h"
#include "routines/playlistfile.h"
#include "ui/form1.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>

namespace tunvaro {

namespace {

// How long a request waits before it looks again whether the window is
// still busy.
constexpr int BusyRetryMs = 50;

} // namespace

OpenRequests::OpenRequests(
    Form1 &form, Folders &folders, PlaylistFile &playlistFile, PresetDialogs &dialogs, QObject *parent)
    : QObject(parent)
    , m_form(form)
    , m_folders(folders)
    , m_playlistFile(playlistFile)
    , m_dialogs(dialogs)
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
    return m_form.isBusy() || m_folders.scanning() || QApplication::activeModalWidget() != nullptr
        || QApplication::overrideCursor() != nullptr || !m_form.PleaseWait->isHidden()
        || !m_form.ListB->isEnabled();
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
    if (m_running || m_queue.isEmpty())
        return;
    if (windowBusy()) {
        schedule(BusyRetryMs);
        return;
    }
    m_running = true;
    carryOut(m_queue.dequeue());
    m_running = false;
    if (m_queue.isEmpty())
        emit drained();
    else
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
    case ArrivalKind::SoundFile:
        m_dialogs.answerNextOpen(arrival.path);
        m_folders.mLoad_Click();
        break;
    case ArrivalKind::Folder:
        m_dialogs.answerNextOpen(arrival.firstFile);
        m_folders.ComOpen_Click();
        break;
    case ArrivalKind::Playlist:
        m_dialogs.answerNextOpen(arrival.path);
        m_playlistFile.mOpenPlist_Click();
        break;
    default: break;
    }
    // A command that ended before its dialog leaves no answer for a later one.
    m_dialogs.dropAnswer();
}

} // namespace tunvaro
