#include "desktop/openrequests.h"

#include "routines/folders.h"
#include "routines/playlistfile.h"
#include "ui/form1.h"

#include "core/playlistformat.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>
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
    QSet<QString> foldersSeen;
    qsizetype looked = 0;
    for (const QString &path : paths) {
        // Every path is looked at on the disk here, so a call is bounded: so
        // many paths, so many folders (each is listed for its first sound
        // file), so many requests waiting.
        if (looked == MaxPathsPerCall || m_queue.size() >= MaxWaiting) {
            const qsizetype rest = paths.size() - looked;
            refused.append(
                QStringLiteral("Tunvaro takes at most %1 files and folders at a time: %2 more %3 not "
                               "opened")
                    .arg(looked == MaxPathsPerCall ? MaxPathsPerCall : MaxWaiting)
                    .arg(rest)
                    .arg(rest == 1 ? QStringLiteral("was") : QStringLiteral("were")));
            break;
        }
        ++looked;
        const QFileInfo info(workingDir.isEmpty() ? QDir::current() : QDir(workingDir), path);
        if (info.isDir()) {
            const QString folder = info.absoluteFilePath();
            // A folder named again opens the same candidates: once is enough.
            if (foldersSeen.contains(folder))
                continue;
            if (foldersSeen.size() == MaxFoldersPerCall) {
                refused.append(
                    QStringLiteral("Tunvaro cannot open \"%1\": at most %2 folders are opened at a time")
                        .arg(withControlsShown(QDir::toNativeSeparators(folder)))
                        .arg(MaxFoldersPerCall));
                continue;
            }
            foldersSeen.insert(folder);
        }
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
    // Sound files handed over together are added together: one addition,
    // one total, one message should their folders be past the limit.
    QList<Arrival> files;
    while (!m_queue.isEmpty() && m_queue.head().kind == ArrivalKind::SoundFile)
        files.append(m_queue.dequeue());
    if (files.isEmpty())
        carryOut(m_queue.dequeue());
    else
        addSoundFiles(files);
    schedule(0);
}

void OpenRequests::addSoundFiles(const QList<Arrival> &files)
{
    QStringList paths;
    paths.reserve(files.size());
    for (const Arrival &queued : files) {
        // The disk may have changed while the request waited.
        const Arrival arrival = ClassifyArrival(queued.path, QString());
        if (arrival.kind == ArrivalKind::SoundFile)
            paths.append(arrival.path);
        else if (!RefusalText(arrival).isEmpty())
            qWarning("%s", qPrintable(RefusalText(arrival)));
    }
    m_folders.addFiles(paths);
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
