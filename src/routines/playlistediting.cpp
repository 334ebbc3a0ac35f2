#include "routines/playlistediting.h"

#include "core/entries.h"
#include "core/folderregistry.h"
#include "core/playlistrules.h"
#include "core/trackdetails.h"
#include "routines/deviceroutines.h"
#include "routines/offthread.h"
#include "ui/controls.h"
#include "ui/form1.h"
#include "ui/keys.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QtConcurrent/QtConcurrentMap>

namespace tunvaro {

PlaylistEditing::PlaylistEditing(Form1 &form, DeviceRoutines &device)
    : m_form(form)
    , m_device(device)
    , m_lookupToken(m_lookups.start())
{
    // The parts follow the playlist however its rows change.
    onRowChanges(&m_form.playlist, &m_context, [this](const RowChange &change) { rowsChanged(change); });
    QObject::connect(&m_form, &Form1::unloaded, &m_context, [this] { m_lookups.cancel(); });
}

void PlaylistEditing::rowsChanged(const RowChange &change)
{
    ++m_rowChanges;
    // Parts offered are taken by the insertion that fills the empty playlist.
    const PreparedParts offered = std::exchange(m_offered, {});
    if (change.kind == RowChange::Inserted && m_parts.empty() && offered
        && offered->size() == std::size_t(change.count())) {
        m_parts = std::move(*offered);
        return;
    }
    if (change.kind == RowChange::Removed) {
        for (int i = change.first; i <= change.last; ++i) {
            if (m_parts[i].state == Part::Known)
                m_total.remove(m_parts[i].part());
        }
    }
    followRowChange(m_parts, change);
    // An emptied playlist starts again from nothing: lookups still under
    // way are for entries that are gone.
    if (change.kind == RowChange::Reset || m_parts.empty()) {
        m_total = RunningTotal {};
        m_lookupToken = m_lookups.start();
    }
}

PlaylistEditing::PreparedParts PlaylistEditing::prepareParts(qsizetype count)
{
    return std::make_shared<std::vector<Part>>(std::size_t(std::max<qsizetype>(count, 0)), Part {});
}

void PlaylistEditing::offerParts(PreparedParts parts)
{
    m_offered = std::move(parts);
}

int PlaylistEditing::selectedEntry() const
{
    return m_form.selectedPlaylistEntry();
}

void PlaylistEditing::RefreshPlaylistTotals()
{
    PlayerState &st = m_form.state;
    const EntryListModel &list = m_form.playlist;
    const int count = list.count();
    if (count > 0) {
        const Entry &entry = list.at(count - 1);
        st.FolderTag = FolderNumberText(entry.folder);
        m_form.Origine->setText(m_form.folders.registry().folderOf(entry));
    }
    lookUpNewEntries();
    showTotal();
    st.Controls.playPause = count > 0;
    m_form.drawTransport();
    m_form.comUp->setEnabled(false);
    m_form.comDw->setEnabled(false);
    setForeColor(m_form.Label3, count > 0 ? bgr(colours::Red) : buttonShadowColor());
}

void PlaylistEditing::showTotal()
{
    m_form.DuPlist->setText(TotalTimeCaption(m_total.seconds(), m_total.noDuration()));
}

void PlaylistEditing::lookUpNewEntries()
{
    // The window's thread only marks the entries not yet counted; which
    // files they name, each looked up once, is worked out on the worker.
    const int count = std::min(static_cast<int>(m_parts.size()), m_form.playlist.count());
    QList<RowRun> runs;
    for (int i = 0; i < count; ++i) {
        Part &p = m_parts[i];
        if (p.state != Part::Unknown)
            continue;
        p.state = Part::Asked;
        if (!runs.isEmpty() && runs.back().last == i - 1)
            runs.back().last = i;
        else
            runs.append(RowRun { i, i });
    }
    if (runs.isEmpty())
        return;

    FileDetails *details = &m_form.details();
    runOffThread(
        &m_context, m_lookupToken,
        [details, runs, entries = m_form.playlist.entries(), folders = m_form.folders.registry()](
            const CancelToken &token) { return lookUp(*details, entries, folders, runs, token); },
        [this, runs, rowChanges = m_rowChanges](const LookedUp &found) { counted(runs, rowChanges, found); });
}

PlaylistEditing::LookedUp PlaylistEditing::lookUp(FileDetails &details, const EntryList &entries,
    const FolderRegistry &folders, const QList<RowRun> &runs, const CancelToken &token)
{
    // Each entry once (the same file may be listed many times), with the
    // folder it names, in playlist order: files next to each other in a
    // folder are read one after the other, as the disk holds them. An entry
    // of a folder no longer listed counts as missing: a look-up with no
    // folder would search the working directory instead.
    struct Lookup {
        Entry entry;
        QString folder;
        TotalPart part;
    };
    QList<Lookup> lookups;
    QHash<Entry, qsizetype> lookupOf;
    QList<qsizetype> lookupOfRow;
    for (const RowRun &run : runs) {
        for (int row = run.first; row <= run.last; ++row) {
            if (token.cancelled())
                return {};
            const Entry &entry = entries.at(row);
            const auto known = lookupOf.constFind(entry);
            if (known != lookupOf.cend()) {
                lookupOfRow.append(*known);
                continue;
            }
            lookupOf.insert(entry, lookups.size());
            lookupOfRow.append(lookups.size());
            lookups.append(Lookup { entry, folders.folderOf(entry), TotalPart::of(true, 0) });
        }
    }
    // Every core at once: a lookup mostly waits for the disk.
    QtConcurrent::blockingMap(&lookupPool(), lookups, [&token, &details](Lookup &l) {
        if (token.cancelled() || l.folder.isEmpty())
            return;
        const FileInfo info = LookupEntry(details, l.folder, l.entry);
        l.part = TotalPart::of(!info.exists, info.exists ? ListedSecondsOf(info.duration) : 0);
    });
    LookedUp found;
    found.parts.reserve(lookupOfRow.size());
    for (const qsizetype i : std::as_const(lookupOfRow))
        found.parts.append(lookups.at(i).part);
    found.byEntry.reserve(lookups.size());
    for (const Lookup &l : std::as_const(lookups))
        found.byEntry.insert(l.entry, l.part);
    return found;
}

void PlaylistEditing::counted(const QList<RowRun> &runs, quint64 rowChanges, const LookedUp &found)
{
    const auto count = [this](int row, const TotalPart &part) {
        Part &p = m_parts[row];
        if (p.state != Part::Asked)
            return;
        p = Part { part.seconds, part.noDuration, Part::Known };
        m_total.add(part);
    };
    qsizetype asked = 0;
    for (const RowRun &run : runs)
        asked += run.last - run.first + 1;
    if (rowChanges == m_rowChanges && found.parts.size() == asked) {
        // No entry was added, removed or moved meanwhile: the rows still
        // hold the entries that were looked up.
        qsizetype i = 0;
        for (const RowRun &run : runs) {
            for (int row = run.first; row <= run.last; ++row)
                count(row, found.parts.at(i++));
        }
    } else {
        const EntryListModel &list = m_form.playlist;
        const int rows = std::min(static_cast<int>(m_parts.size()), list.count());
        for (int i = 0; i < rows; ++i) {
            const auto it = found.byEntry.constFind(list.at(i));
            if (it != found.byEntry.cend())
                count(i, *it);
        }
    }
    showTotal();
}

void PlaylistEditing::ListB_Click()
{
    const MoveButtons buttons = MoveButtonsFor(selectedEntry(), m_form.playlist.count());
    m_form.comUp->setEnabled(buttons.up);
    m_form.comDw->setEnabled(buttons.down);
}

void PlaylistEditing::comUp_Click()
{
    moveSelected(true);
}

void PlaylistEditing::comDw_Click()
{
    moveSelected(false);
}

void PlaylistEditing::moveSelected(bool upwards)
{
    PlayerState &st = m_form.state;
    const int count = m_form.playlist.count();
    const int selected = selectedEntry();
    const EntryMove move
        = upwards ? MoveUp(selected, count, st.CurrentIndex) : MoveDown(selected, count, st.CurrentIndex);
    if (!move.moves)
        return;

    m_form.comUp->setEnabled(false);
    m_form.comDw->setEnabled(false);
    // The current index first: what follows the move (the offer of the
    // entry to go on to) reads it with the rows as they are after it.
    st.CurrentIndex = move.currentIndex;
    m_form.playlist.move(move.from, move.to);
    m_form.selectPlaylistEntry(move.to);
    const MoveButtons buttons = MoveButtonsFor(move.to, count);
    m_form.comUp->setEnabled(buttons.up);
    m_form.comDw->setEnabled(buttons.down);

    m_form.ApplyTransportNeighbours();
    m_form.ShowCurrentFileCaption();
}

void PlaylistEditing::Form_KeyDown(int KeyCode, int Shift)
{
    Q_UNUSED(Shift); // Delete works whatever Shift, Ctrl or Alt are held
    if (KeyCode != KeyDelete && KeyCode != KeyKeypadDelete)
        return;
    const int selected = selectedEntry();
    if (selected < 0)
        return;

    PlayerState &st = m_form.state;
    EntryListModel &list = m_form.playlist;
    DeleteRequest request;
    request.selected = selected;
    request.count = list.count();
    request.currentIndex = st.CurrentIndex;
    request.playing = m_device.IsPlaying();
    request.selectedName = ShownName(list.at(selected));
    request.currentFile = st.CurrentFile;
    const DeleteOutcome outcome = DeleteSelected(request);
    st.CurrentIndex = outcome.currentIndex;
    if (outcome.removes)
        list.removeAt(selected);

    // Also after a refused removal, so the selection goes back to the
    // current entry.
    m_form.ApplyTransportNeighbours();
    m_form.ShowPlaylistCount();
    RefreshPlaylistTotals();
    if (list.count() > 0)
        m_form.selectPlaylistEntry(st.CurrentIndex);
}

void PlaylistEditing::ComClose_Click()
{
    PlayerState &st = m_form.state;
    TransportControls &c = st.Controls;
    c.clock = false;
    m_form.drawTransport();
    st.ElapsedSeconds = 0;
    // Nothing may be open: the answers do not matter.
    m_device.MP3Stop();
    m_device.MP3Close();
    c.showsPause = false;
    c.playPause = c.rewind = c.forward = c.previous = c.next = c.stop = false;
    c.clear = true;

    m_form.playlist.clear();
    c.progress = 0;
    st.CurrentIndex = 0;
    m_form.comUp->setEnabled(false);
    m_form.comDw->setEnabled(false);
    setForeColor(m_form.Label3, buttonShadowColor());

    m_form.inPList->setText(QStringLiteral("0 Files"));
    m_form.DuPlist->setText(ClearedTotalCaption());
    m_form.txtArtist->setText(QStringLiteral("Artist"));
    m_form.txtArtist->adjustSize();
    m_form.txtYear->setText(QStringLiteral("Year"));
    m_form.TxtFile->setText(QStringLiteral("No file"));
    m_form.TxtFile->setToolTip(QString());
    m_form.TxtFile->adjustSize();
    c.elapsedCaption = QStringLiteral("0");
    c.durationCaption = QStringLiteral("0'00\"");
    m_form.drawTransport();
}

void PlaylistEditing::mClearPlay_Click()
{
    ComClose_Click();
}

} // namespace tunvaro
