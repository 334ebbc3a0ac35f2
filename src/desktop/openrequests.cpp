#include "desktop/openrequests.h"

#include "routines/folders.h"
#include "routines/offthread.h"
#include "routines/playlistfile.h"
#include "routines/scheduler.h"
#include "ui/form1.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace tunvaro {

namespace {

// "Tunvaro takes at most 10000 files and folders at a time: 2 more were
// not opened"
QString pastBound(qsizetype bound, qsizetype rest)
{
    return QStringLiteral("Tunvaro takes at most %1 files and folders at a time: %2 more %3 not opened")
        .arg(bound)
        .arg(rest)
        .arg(rest == 1 ? QStringLiteral("was") : QStringLiteral("were"));
}

} // namespace

OpenRequests::OpenRequests(
    Form1 &form, Folders &folders, PlaylistFile &playlistFile, Scheduler &scheduler, QObject *parent)
    : QObject(parent)
    , m_form(form)
    , m_folders(folders)
    , m_playlistFile(playlistFile)
    , m_scheduler(scheduler)
    , m_check([](const QStringList &paths, const QString &workingDir, SoundTypes types,
                  const CancelToken &token) {
        return CheckArrivals(paths, workingDir, types, MaxFoldersPerCall, token);
    })
{
    connect(&m_form, &Form1::unloaded, this, [this] { close(); });
    connect(&m_scheduler, &Scheduler::idle, this, &OpenRequests::windowFreed);
}

void OpenRequests::openUrls(const QList<QUrl> &urls, qsizetype maxPaths)
{
    QStringList refused;
    const QStringList paths = LocalPathsOfUrls(urls, maxPaths, &refused);
    for (const QString &text : std::as_const(refused))
        qWarning("%s", qPrintable(text));
    if (paths.isEmpty()) {
        showRefusals(refused);
        return;
    }
    openTelling(paths, QString(), refused, [](const OpenOutcome &outcome) {
        for (const QString &text : outcome.refused)
            qWarning("%s", qPrintable(text));
    });
}

void OpenRequests::open(const QStringList &paths, const QString &workingDir, Answer answer)
{
    openTelling(paths, workingDir, {}, std::move(answer));
}

void OpenRequests::showRefusals(const QStringList &refused)
{
    if (refused.isEmpty() || m_closed)
        return;
    QStringList lines = refused.first(std::min(refused.size(), MaxRefusalsShown));
    if (refused.size() > MaxRefusalsShown)
        lines.append(QStringLiteral("... and %1 more").arg(refused.size() - MaxRefusalsShown));
    // Out of the step that queued the call's requests: the box holds the
    // window, and what is queued waits for it.
    QMetaObject::invokeMethod(
        this,
        [this, text = lines.join(QLatin1Char('\n'))] {
            if (!m_closed)
                m_form.prompts().message(
                    &m_form, text, QStringLiteral("Tunvaro"), Prompts::Icon::Information);
        },
        Qt::QueuedConnection);
}

void OpenRequests::openTelling(
    const QStringList &paths, const QString &workingDir, const QStringList &refusedBefore, Answer given)
{
    // Whoever handed the paths over gets the refusals; the window shows
    // them too, in one box, since a hand-over from a file manager or a
    // media client has no terminal to print them on.
    Answer answer = [this, refusedBefore, given = std::move(given)](const OpenOutcome &outcome) {
        given(outcome);
        if (!outcome.dropped)
            showRefusals(refusedBefore + outcome.refused);
    };
    if (m_closed) {
        answer(OpenOutcome { {}, true });
        return;
    }
    // Every path is looked at on the disk, some folders listed: a call is
    // bounded, and so is what waits for its check, including the paths of
    // calls checked already that wait behind a check stuck on a hung mount.
    const qsizetype looked = std::min({ paths.size(), MaxPathsPerCall, MaxWaiting - m_pending });
    if (looked == 0) {
        OpenOutcome outcome;
        if (!paths.isEmpty())
            outcome.refused.append(pastBound(MaxWaiting, paths.size()));
        answer(outcome);
        return;
    }
    const quint64 id = ++m_lastCall;
    m_calls.append(Call { id, paths.size(), looked, std::nullopt, std::move(answer) });
    m_pending += looked;
    runOffThread(
        this, m_open,
        [check = m_check, paths = paths.first(looked), workingDir, types = m_form.state.Types](
            const CancelToken &token) { return check(paths, workingDir, types, token); },
        [this, id](QList<CheckedPath> result) { checked(id, std::move(result)); });
}

void OpenRequests::checked(quint64 id, QList<CheckedPath> result)
{
    const auto call
        = std::find_if(m_calls.begin(), m_calls.end(), [id](const Call &c) { return c.id == id; });
    if (call == m_calls.end())
        return;
    call->checked = std::move(result);
    // A call's requests go behind those of every call that came before it,
    // whichever check ends first; its paths wait until then.
    while (!m_calls.isEmpty() && m_calls.constFirst().checked) {
        const Call first = m_calls.takeFirst();
        m_pending -= first.looked;
        take(first);
    }
}

void OpenRequests::take(const Call &call)
{
    OpenOutcome outcome;
    qsizetype taken = 0;
    qsizetype tooLong = 0;
    for (const CheckedPath &path : *call.checked) {
        if (m_queue.size() >= MaxWaiting)
            break;
        ++taken;
        if (path.repeated)
            continue;
        if (path.arrival.kind == ArrivalKind::TooLong)
            ++tooLong; // counted, not named: such a text may be of any length
        else if (path.refusal.isEmpty())
            m_queue.enqueue(path.arrival);
        else
            outcome.refused.append(path.refusal);
    }
    if (tooLong > 0)
        outcome.refused.append(TooLongText(tooLong));
    if (taken < call.total)
        outcome.refused.append(
            pastBound(taken == MaxPathsPerCall ? MaxPathsPerCall : MaxWaiting, call.total - taken));
    if (!m_queue.isEmpty())
        schedule();
    call.answer(outcome);
}

void OpenRequests::close()
{
    m_closed = true;
    m_open.cancel();
    m_queue.clear();
    m_pending = 0;
    const QList<Call> dropped = std::exchange(m_calls, {});
    for (const Call &call : dropped)
        call.answer(OpenOutcome { {}, true });
}

void OpenRequests::schedule()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_scheduled = false;
            runNext();
        },
        Qt::QueuedConnection);
}

bool OpenRequests::waitForWindow()
{
    // The folder scan and the playlist being read are the scheduler's tasks.
    if (m_scheduler.busy() || m_scheduler.tasksRunning())
        return true;
    if (QWidget *modal = QApplication::activeModalWidget()) {
        watchModal(modal);
        return true;
    }
    return false;
}

void OpenRequests::watchModal(QWidget *modal)
{
    if (m_modal == modal)
        return;
    unwatchModal();
    m_modal = modal;
    modal->installEventFilter(this);
    connect(modal, &QObject::destroyed, this, &OpenRequests::windowFreed);
}

void OpenRequests::unwatchModal()
{
    if (!m_modal)
        return;
    m_modal->removeEventFilter(this);
    disconnect(m_modal, &QObject::destroyed, this, nullptr);
    m_modal = nullptr;
}

bool OpenRequests::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_modal && event->type() == QEvent::Hide) {
        unwatchModal();
        windowFreed();
    }
    return QObject::eventFilter(watched, event);
}

void OpenRequests::windowFreed()
{
    // Looked at again from the event loop: another modal window, a step or
    // a task may have come first.
    if (!m_queue.isEmpty() || m_running)
        schedule();
}

void OpenRequests::runNext()
{
    // A request is done once the work it started (a folder scan, a playlist
    // being read) has ended too.
    if (m_running) {
        if (waitForWindow())
            return;
        m_running = false;
        if (m_queue.isEmpty()) {
            emit drained();
            return;
        }
    }
    if (m_queue.isEmpty())
        return;
    if (waitForWindow())
        return;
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
    schedule();
}

void OpenRequests::addSoundFiles(const QList<Arrival> &files)
{
    QStringList paths;
    paths.reserve(files.size());
    for (const Arrival &arrival : files)
        paths.append(arrival.path);
    m_folders.addFiles(paths);
}

// The path was checked on a worker when it was handed over; should the disk
// have changed since, the command says so as it would for the user's own
// choice (a missing entry, an empty folder, a playlist that cannot be read).
void OpenRequests::carryOut(const Arrival &arrival)
{
    switch (arrival.kind) {
    case ArrivalKind::SoundFile: m_folders.addFiles({ arrival.path }); break;
    case ArrivalKind::Folder: m_folders.openFolder(arrival.firstFile); break;
    case ArrivalKind::Playlist: m_playlistFile.openPlaylist(arrival.path); break;
    default: break;
    }
}

} // namespace tunvaro
