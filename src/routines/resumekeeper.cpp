#include "routines/resumekeeper.h"

#include "routines/deviceroutines.h"
#include "ui/form1.h"
#include "ui/form3.h"

#include <QList>
#include <QMutex>

#include <cstdio>
#include <utility>

namespace tunvaro {

// The changes this player noted and has not written yet, shared by the
// window's thread, which notes them, the readers of the playlists, which
// look points up, and the keeper's writer. Each is numbered, so that a
// write takes away only what it wrote.
struct ResumeStore {
    explicit ResumeStore(QString path)
        : file(std::move(path))
    {
    }

    // The window's thread: a newer change of a playlist replaces its older
    // one, which it would undo anyway.
    void note(const ResumeChange &change)
    {
        const QMutexLocker held(&lock);
        pending.removeIf([&change](const Noted &n) { return n.change.playlist == change.playlist; });
        pending.append({ ++lastNumber, change });
    }
    // The writer: the file with the changes noted until now applied; why
    // nothing was written, empty when written. What failed waits for the
    // next write.
    QString write()
    {
        QList<ResumeChange> changes;
        quint64 upTo = 0;
        {
            const QMutexLocker held(&lock);
            for (const Noted &n : std::as_const(pending))
                changes.append(n.change);
            upTo = lastNumber;
        }
        if (changes.isEmpty())
            return QString();
        const QString failure = changeResumeFile(file, changes);
        if (failure.isEmpty()) {
            const QMutexLocker held(&lock);
            pending.removeIf([upTo](const Noted &n) { return n.number <= upTo; });
        }
        return failure;
    }
    // Any thread but the window's: the point of playlist as the file holds
    // it, with the changes not written yet on top.
    std::optional<ResumePoint> find(const QString &playlist)
    {
        const ResumePoints onDisk = readResumeFile(file).value;
        QList<ResumeChange> changes;
        {
            const QMutexLocker held(&lock);
            for (const Noted &n : std::as_const(pending))
                changes.append(n.change);
        }
        return pointOf(withChanges(onDisk, changes), playlist);
    }

    struct Noted {
        quint64 number = 0;
        ResumeChange change;
    };
    const QString file;
    QMutex lock;
    QList<Noted> pending;
    quint64 lastNumber = 0;
};

ResumeKeeper::ResumeKeeper(Form1 &form, DeviceRoutines &device, const QString &resumeFile)
    : m_form(form)
    , m_device(device)
    , m_store(
          resumeFile.isEmpty() ? std::shared_ptr<ResumeStore>() : std::make_shared<ResumeStore>(resumeFile))
    , m_rounds(form, form.roundsFile())
{
}

ResumeKeeper::~ResumeKeeper() = default;

ResumeKeeper::Finder ResumeKeeper::finder() const
{
    return [store = m_store](const QString &playlistPath) -> std::optional<ResumePoint> {
        const QString key = playlistKeyOf(playlistPath);
        if (!store || key.isEmpty())
            return std::nullopt;
        return store->find(key);
    };
}

void ResumeKeeper::noteLeaving()
{
    m_rounds.noteLeaving();
    m_left.reset();
    if (!m_store || !m_form.options().values().restartLastSong)
        return;
    PlayerState &st = m_form.state;
    m_left = leftPoint(m_device.PlayedMs(), st.CurrentSong, st.StoppedAt, st.ResumeAt);
}

std::optional<ResumeKeeper::Left> ResumeKeeper::recordLeaving()
{
    m_rounds.recordLeaving();
    const std::optional<SongPoint> noted = std::exchange(m_left, std::nullopt);
    if (!noted)
        return std::nullopt;
    const Left left { playlistKeyOf(m_form.state.PlaylistPath), *noted };
    if (left.playlist.isEmpty())
        return std::nullopt;
    m_store->note({ left.playlist, left.point });
    m_writer.write([store = m_store] { return store->write(); },
        [this](const QString &failure) {
            if (failure.isEmpty() || m_failureSaid)
                return;
            // Once a run: playing goes on, only the points are not kept.
            m_failureSaid = true;
            std::fprintf(stderr, "tunvaro: where the songs were left could not be kept in %s: %s\n",
                qUtf8Printable(m_store->file), qUtf8Printable(failure));
        });
    return left;
}

void ResumeKeeper::whenWritten(std::function<void()> then)
{
    m_writer.whenDone([this, then = std::move(then)]() mutable { m_rounds.whenWritten(std::move(then)); });
}

SongPoint ResumeKeeper::resumeFor(const std::optional<ResumePoint> &kept, const QString &songPath)
{
    if (!kept || songPath.isEmpty() || kept->song != songPath)
        return {};
    return { kept->song, kept->ms };
}

} // namespace tunvaro
