#include "routines/resumekeeper.h"

#include "core/mcidevice.h"
#include "routines/offthread.h"
#include "ui/form1.h"
#include "ui/form3.h"

#include <QList>
#include <QMutex>

#include <cstdio>
#include <utility>

namespace tunvaro {

// The points, shared by the window's thread and the workers. The window's
// thread only takes lock, briefly, to note a change; reading and writing the
// file happen on workers under fileLock, one at a time.
struct ResumeStore {
    struct Change {
        QString playlist;
        SongPoint point; // empty: forget the playlist
    };

    explicit ResumeStore(QString path)
        : file(std::move(path))
    {
    }

    // Reads the file unless it has been read; the changes noted before are
    // applied on top of it.
    void load()
    {
        const QMutexLocker io(&fileLock);
        {
            const QMutexLocker held(&lock);
            if (loaded)
                return;
        }
        const ResumePoints read = readResumeFile(file);
        const QMutexLocker held(&lock);
        points = read;
        loaded = true;
        for (const Change &change : std::exchange(early, {}))
            apply(change);
    }
    // Under lock.
    void apply(const Change &change)
    {
        ResumePoints changed = change.point.isEmpty()
            ? withoutPlaylist(points, change.playlist)
            : withPoint(points, { change.playlist, change.point.song, change.point.ms });
        if (changed != points) {
            points = std::move(changed);
            dirty = true;
        }
    }
    // The window's thread: true when a writer has to be started for it.
    bool note(const Change &change)
    {
        const QMutexLocker held(&lock);
        if (loaded)
            apply(change);
        else
            early.append(change);
        if (writing || (loaded && !dirty))
            return false;
        writing = true;
        return true;
    }
    // A worker: writes until no change waits.
    void write()
    {
        for (;;) {
            load();
            ResumePoints snapshot;
            {
                const QMutexLocker held(&lock);
                if (!dirty) {
                    writing = false;
                    return;
                }
                dirty = false;
                snapshot = points;
            }
            const QMutexLocker io(&fileLock);
            const QString failure = writeResumeFile(file, snapshot);
            if (!failure.isEmpty() && !failed) {
                // Once a run: playing goes on, only the points are not kept.
                failed = true;
                std::fprintf(stderr, "tunvaro: where the songs were left could not be kept in %s: %s\n",
                    qUtf8Printable(file), qUtf8Printable(failure));
            }
        }
    }
    std::optional<ResumePoint> find(const QString &playlist)
    {
        load();
        const QMutexLocker held(&lock);
        return pointOf(points, playlist);
    }

    const QString file;
    QMutex fileLock;
    QMutex lock;
    bool loaded = false;
    ResumePoints points;
    QList<Change> early; // noted before the file was read
    bool dirty = false; // points differ from what was last written
    bool writing = false; // a writer runs or is on its way
    bool failed = false; // a write failed (fileLock)
};

ResumeKeeper::ResumeKeeper(Form1 &form, const QString &resumeFile)
    : m_form(form)
    , m_store(
          resumeFile.isEmpty() ? std::shared_ptr<ResumeStore>() : std::make_shared<ResumeStore>(resumeFile))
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
    m_left.reset();
    if (!m_store || !m_form.options().values().restartLastSong)
        return;
    PlayerState &st = m_form.state;
    const qint64 played = m_form.device().positionOf(PlayerAlias);
    m_left = leftPoint(played, st.CurrentPath, st.StoppedAt, st.ResumeAt);
}

std::optional<ResumeKeeper::Left> ResumeKeeper::recordLeaving()
{
    const std::optional<SongPoint> noted = std::exchange(m_left, std::nullopt);
    if (!noted)
        return std::nullopt;
    const Left left { playlistKeyOf(m_form.state.PlaylistPath), *noted };
    if (left.playlist.isEmpty())
        return std::nullopt;
    if (!m_store->note({ left.playlist, left.point }))
        return left;
    runOffThread(
        &m_context, CancelToken(),
        [store = m_store](const CancelToken &) {
            store->write();
            return true;
        },
        [](bool) {});
    return left;
}

SongPoint ResumeKeeper::resumeFor(const std::optional<ResumePoint> &kept, const QString &songPath)
{
    if (!kept || songPath.isEmpty() || kept->song != songPath)
        return {};
    return { kept->song, kept->ms };
}

} // namespace tunvaro
