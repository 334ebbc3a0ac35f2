#include "routines/roundkeeper.h"

#include "core/playorder.h"
#include "core/resumepoints.h"
#include "core/rowchanges.h"
#include "core/trackdetails.h"
#include "routines/offthread.h"
#include "ui/form1.h"

#include <QMutex>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace tunvaro {

namespace {

// The songs the playlist's entries name, in their order, as the round's
// fingerprint takes them.
QStringList songsOf(const EntryList &entries, const FolderRegistry &folders)
{
    QStringList songs;
    songs.reserve(entries.size());
    for (const Entry &entry : entries)
        songs.append(SongPathOf(folders.folderOf(entry), entry));
    return songs;
}

} // namespace

// The rounds noted and not written yet, shared with the writer's worker: a
// write takes every change noted until it starts, so a newer write that
// takes the place of a waiting one loses none of them.
struct RoundStore {
    explicit RoundStore(QString path)
        : file(std::move(path))
    {
    }

    struct Noted {
        quint64 number = 0;
        QString playlist;
        RoundKeeper::Left left;
    };

    void note(Noted noted)
    {
        const QMutexLocker held(&lock);
        pending.removeIf([&noted](const Noted &n) { return n.playlist == noted.playlist; });
        noted.number = ++lastNumber;
        pending.append(std::move(noted));
    }

    // On the writer's worker: each noted round with its fingerprint, written
    // into the file; why nothing was written, empty when written.
    QString write()
    {
        QList<Noted> taken;
        quint64 upTo = 0;
        {
            const QMutexLocker held(&lock);
            taken = pending;
            upTo = lastNumber;
        }
        if (taken.isEmpty())
            return QString();
        QList<RoundChange> changes;
        for (const Noted &n : std::as_const(taken)) {
            const RoundKeeper::Left &left = n.left;
            RoundChange change { n.playlist, std::nullopt };
            if (left.shuffling) {
                change.round
                    = KeptRound { n.playlist, playlistFingerprint(songsOf(left.entries, left.folders)),
                          left.rows, left.played, left.at };
            }
            changes.append(std::move(change));
        }
        const QString failure = changeRoundsFile(file, changes);
        if (failure.isEmpty()) {
            const QMutexLocker held(&lock);
            pending.removeIf([upTo](const Noted &n) { return n.number <= upTo; });
        }
        return failure;
    }

    const QString file;
    QMutex lock;
    QList<Noted> pending;
    quint64 lastNumber = 0;
};

RoundKeeper::RoundKeeper(Form1 &form, const QString &roundsFile)
    : m_form(form)
    , m_store(roundsFile.isEmpty() ? std::shared_ptr<RoundStore>() : std::make_shared<RoundStore>(roundsFile))
{
    onRowChanges(&m_form.playlist, &m_context, [this](const RowChange &) { ++m_rowChanges; });
}

RoundKeeper::~RoundKeeper()
{
    m_lookUps.cancel();
}

void RoundKeeper::noteLeaving()
{
    m_left.reset();
    if (!m_store)
        return;
    const PlayOrder &order = m_form.order;
    Left left;
    left.shuffling = order.shuffle();
    if (left.shuffling) {
        left.rows = order.round().rows();
        left.played = order.round().playedRows();
        left.at = order.round().at();
        // Shared, not copied: the fingerprint is made from them off the
        // window's thread.
        left.entries = m_form.playlist.entries();
        left.folders = m_form.folders.registry();
    }
    m_left = std::move(left);
}

void RoundKeeper::recordLeaving()
{
    std::optional<Left> left = std::exchange(m_left, std::nullopt);
    const QString playlist = playlistKeyOf(m_form.state.PlaylistPath);
    if (!left || playlist.isEmpty())
        return;
    m_store->note({ 0, playlist, std::move(*left) });
    m_writer.write([store = m_store] { return store->write(); },
        [this](const QString &failure) {
            if (failure.isEmpty() || m_failureSaid)
                return;
            // Once a run: shuffling goes on, only the rounds are not kept.
            m_failureSaid = true;
            std::fprintf(stderr, "tunvaro: the shuffle rounds could not be kept in %s: %s\n",
                qUtf8Printable(m_store->file), qUtf8Printable(failure));
        });
}

void RoundKeeper::lookUp()
{
    const QString playlist = playlistKeyOf(m_form.state.PlaylistPath);
    if (!m_store || playlist.isEmpty())
        return;
    const quint64 seen = m_rowChanges;
    const int rows = m_form.playlist.count();
    runOffThread(
        &m_context, m_lookUps.start(),
        [store = m_store, playlist, rows, entries = m_form.playlist.entries(),
            folders = m_form.folders.registry()](const CancelToken &token) -> std::optional<ShuffleRound> {
            KeptRounds kept = readRoundsFile(store->file).value;
            // A change not written yet counts over the file.
            {
                const QMutexLocker held(&store->lock);
                for (const RoundStore::Noted &n : std::as_const(store->pending)) {
                    if (n.playlist == playlist)
                        return std::nullopt;
                }
            }
            if (token.cancelled() || !std::any_of(kept.cbegin(), kept.cend(), [&](const KeptRound &r) {
                    return r.playlist == playlist;
                }))
                return std::nullopt;
            const std::optional<KeptRound> round
                = roundOf(kept, playlist, playlistFingerprint(songsOf(entries, folders)), rows);
            if (!round)
                return std::nullopt;
            return ShuffleRound::restored(round->rows, round->played, round->at);
        },
        [this, seen](const std::optional<ShuffleRound> &round) {
            // Rows changed meanwhile: the round no longer fits them.
            if (!round || seen != m_rowChanges)
                return;
            m_form.order.offerKept(*round);
            // Where Previous and Next go, and the offer to go on to, follow.
            m_form.playlist.queueChanged();
            m_form.ApplyTransportNeighbours();
        });
}

void RoundKeeper::whenWritten(std::function<void()> then)
{
    m_writer.whenDone(std::move(then));
}

} // namespace tunvaro
