#pragma once

#include "desktop/arrivals.h"

#include "core/worklane.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QStringList>

#include <functional>
#include <optional>

namespace tunvaro {

class Form1;
class Folders;
class PlaylistFile;
class Scheduler;

// What became of one call to OpenRequests::open.
struct OpenOutcome {
    // The refusal texts of the paths not taken, in their order, then the
    // line counting those too long to be files here (TooLongText), then
    // the text of a bound the call went past.
    QStringList refused;
    // The window was closed before the paths were checked: nothing was
    // taken, and refused is empty.
    bool dropped = false;
};

// Files and folders handed to the player from outside, carried out one at a
// time by the operations behind the window's own commands: a sound file is
// added as "Load a File to Playlist" adds it, a folder opened as the Open
// button opens it from its first sound file, a ".plt" file opened as "Open
// Playlist" opens it. Requests wait their turn: none starts while the
// window is busy (a step of the transport, a folder scan, a playlist being
// read: the scheduler's holds and tasks; a dialog or message box open) or
// while an earlier one runs. A request waiting for the window is started
// again by the scheduler's idle() or by the modal window's hiding, never by
// a timer.
class OpenRequests : public QObject {
    Q_OBJECT

public:
    OpenRequests(Form1 &form, Folders &folders, PlaylistFile &playlistFile, Scheduler &scheduler,
        QObject *parent = nullptr);

    using Answer = std::function<void(const OpenOutcome &)>;
    using Check = std::function<QList<CheckedPath>(
        const QStringList &, const QString &, SoundTypes, const CancelToken &)>;

    // Queues the paths that can be opened (relative ones are taken from
    // workingDir) and answers with the refusal texts of the others. The
    // paths are checked on a worker (CheckArrivals, with the sound types
    // taken when the call came), never on the window's
    // thread; answer runs on the window's thread once the call's requests
    // are queued, in one step, and never before those of an earlier call.
    // A call without a path to check is answered before open returns.
    // One call looks at no more than MaxPathsPerCall paths and lists no more
    // than MaxFoldersPerCall folders (a folder named again is taken once);
    // no more than MaxWaiting paths wait for their check (those of calls
    // checked but waiting behind an earlier call's check count too, until
    // they are queued), and no more than MaxWaiting requests wait to run.
    // What is past a bound is refused, in one line naming how many. A path
    // too long to be a file here (pathFitsHere) is left out and counted in
    // one line, not named.
    // Closing the window drops the checks running (answered as dropped)
    // and the requests waiting; a later call is dropped at once.
    // Besides the answer, the window shows the refusals of a call in one
    // message box (at most MaxRefusalsShown lines and one counting the
    // rest), once the call's requests are queued.
    void open(const QStringList &paths, const QString &workingDir, Answer answer);
    // Opens the local files of urls, at most maxPaths of them, as a drop and
    // a media client's OpenUri do: the address of another computer's file is
    // refused at once and other schemes are left out quietly
    // (LocalPathsOfUrls); each refusal, then and after the check, is one
    // line on standard error.
    void openUrls(const QList<QUrl> &urls, qsizetype maxPaths);

    static constexpr qsizetype MaxPathsPerCall = 10000;
    static constexpr qsizetype MaxFoldersPerCall = 32;
    static constexpr qsizetype MaxWaiting = 20000;
    static constexpr qsizetype MaxRefusalsShown = 20;

    // Nothing being checked, nothing queued and nothing running.
    bool idle() const { return m_calls.isEmpty() && m_queue.isEmpty() && !m_running; }

    // Puts check in the place of CheckArrivals for later calls (tests slow
    // it down with it).
    void checkWith(Check check) { m_check = std::move(check); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // The last queued request has been carried out.
    void drained();

private:
    // A call whose paths are being checked, or checked and waiting for an
    // earlier call's.
    struct Call {
        quint64 id = 0;
        qsizetype total = 0; // paths named
        qsizetype looked = 0; // paths handed to the check
        std::optional<QList<CheckedPath>> checked;
        Answer answer;
    };

    void openTelling(
        const QStringList &paths, const QString &workingDir, const QStringList &refusedBefore, Answer answer);
    void showRefusals(const QStringList &refused);
    void checked(quint64 id, QList<CheckedPath> checked);
    void take(const Call &call);
    void close();
    void schedule();
    void runNext();
    // True when the window is busy; runNext then runs again once it is free:
    // after the scheduler's idle(), or once the modal window has gone.
    bool waitForWindow();
    void watchModal(QWidget *modal);
    void unwatchModal();
    void windowFreed();
    void carryOut(const Arrival &arrival);
    void addSoundFiles(const QList<Arrival> &files);

    Form1 &m_form;
    Folders &m_folders;
    PlaylistFile &m_playlistFile;
    Scheduler &m_scheduler;
    Check m_check;
    CancelToken m_open; // cancelled when the window closes
    bool m_closed = false;
    QList<Call> m_calls; // in the order the calls came
    quint64 m_lastCall = 0;
    qsizetype m_pending = 0; // paths of m_calls: being checked, or checked and waiting their turn
    QQueue<Arrival> m_queue;
    bool m_running = false;
    bool m_scheduled = false;
    QPointer<QWidget> m_modal; // the modal window a request waits for
};

} // namespace tunvaro
