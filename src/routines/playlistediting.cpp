#include "routines/playlistediting.h"

#include "core/entries.h"
#include "core/playlistrules.h"
#include "routines/deviceroutines.h"
#include "routines/offthread.h"
#include "ui/controls.h"
#include "ui/form1.h"
#include "ui/keys.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QtConcurrent/QtConcurrentMap>

namespace tunvaro {

PlaylistEditing::PlaylistEditing(Form1 &form, DeviceRoutines &device)
    : m_form(form)
    , m_device(device)
    , m_lookupToken(m_lookups.start())
{
    // The parts follow the playlist however it changes.
    QAbstractItemModel *model = m_form.ListB->model();
    QObject::connect(model, &QAbstractItemModel::rowsInserted, &m_context,
        [this](const QModelIndex &, int first, int last) { entriesInserted(first, last); });
    QObject::connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, &m_context,
        [this](const QModelIndex &, int first, int last) { entriesRemoved(first, last); });
    QObject::connect(model, &QAbstractItemModel::modelReset, &m_context, [this] { entriesReset(); });
    QObject::connect(&m_form, &Form1::unloaded, &m_context, [this] { m_lookups.cancel(); });
}

void PlaylistEditing::entriesInserted(int first, int last)
{
    m_parts.insert(first, last - first + 1, Part {});
}

void PlaylistEditing::entriesRemoved(int first, int last)
{
    for (int i = first; i <= last && i < m_parts.size(); ++i) {
        if (m_parts.at(i).state == Part::Known)
            m_total.remove(m_parts.at(i).part);
    }
    m_parts.remove(first, qMin(last + 1, int(m_parts.size())) - first);
    // An emptied playlist starts again from nothing: lookups still under
    // way are for entries that are gone.
    if (m_parts.isEmpty()) {
        m_total = RunningTotal {};
        m_lookupToken = m_lookups.start();
    }
}

void PlaylistEditing::entriesReset()
{
    m_parts = QList<Part>(m_form.ListB->count());
    m_total = RunningTotal {};
    m_lookupToken = m_lookups.start();
}

int PlaylistEditing::selectedEntry() const
{
    const QList<QListWidgetItem *> selected = m_form.ListB->selectedItems();
    return selected.isEmpty() ? -1 : m_form.ListB->row(selected.first());
}

void PlaylistEditing::RefreshPlaylistTotals()
{
    PlayerState &st = m_form.state;
    QListWidget *list = m_form.ListB;
    const int count = list->count();
    if (count > 0) {
        const QString entry = list->item(count - 1)->text();
        st.FolderTag = EntryFolderTag(entry);
        m_form.Origine->setText(FolderPath(itemTexts(m_form.ListOrigini), EntryFolderNumber(entry)));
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
    const QListWidget *list = m_form.ListB;
    const QStringList folders = itemTexts(m_form.ListOrigini);
    // Each entry text once (the same file may be listed many times), with
    // the folder it names, in playlist order: files next to each other in a
    // folder are read one after the other, as the disk holds them.
    struct Lookup {
        QString entry, folder;
        TotalPart part;
    };
    QList<Lookup> lookups;
    QSet<QString> wanted;
    for (int i = 0; i < m_parts.size() && i < list->count(); ++i) {
        Part &p = m_parts[i];
        if (p.state != Part::Unknown)
            continue;
        const QString entry = list->item(i)->text();
        const QString folder = FolderPath(folders, EntryFolderNumber(entry));
        if (folder.isEmpty()) {
            // An entry of a folder no longer listed: a look-up with no
            // folder would search the working directory instead.
            p = Part { Part::Known, TotalPart::of(true, 0) };
            m_total.add(p.part);
            continue;
        }
        p.state = Part::Asked;
        if (!wanted.contains(entry)) {
            wanted.insert(entry);
            lookups.append(Lookup { entry, folder, {} });
        }
    }
    if (lookups.isEmpty())
        return;

    FileDetails *details = &m_form.details();
    runOffThread(
        &m_context, m_lookupToken,
        [details, lookups = std::move(lookups)](const CancelToken &token) mutable {
            // Every core at once: a lookup mostly waits for the disk.
            QtConcurrent::blockingMap(&lookupPool(), lookups, [&token, details](Lookup &l) {
                if (token.cancelled())
                    return;
                const FileInfo info = details->lookup(l.folder, EntryName(l.entry));
                l.part = TotalPart::of(!info.exists, info.exists ? ListedSecondsOf(info.duration) : 0);
            });
            QHash<QString, TotalPart> found;
            found.reserve(lookups.size());
            for (const Lookup &l : std::as_const(lookups))
                found.insert(l.entry, l.part);
            return found;
        },
        [this](const QHash<QString, TotalPart> &found) {
            const QListWidget *list = m_form.ListB;
            for (int i = 0; i < m_parts.size() && i < list->count(); ++i) {
                Part &p = m_parts[i];
                if (p.state != Part::Asked)
                    continue;
                const auto it = found.constFind(list->item(i)->text());
                if (it == found.cend())
                    continue;
                p = Part { Part::Known, *it };
                m_total.add(p.part);
            }
            showTotal();
        });
}

void PlaylistEditing::ListB_Click()
{
    const MoveButtons buttons = MoveButtonsFor(selectedEntry(), m_form.ListB->count());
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
    QListWidget *list = m_form.ListB;
    const int count = list->count();
    const int selected = selectedEntry();
    const EntryMove move
        = upwards ? MoveUp(selected, count, st.CurrentIndex) : MoveDown(selected, count, st.CurrentIndex);
    if (!move.moves)
        return;

    m_form.comUp->setEnabled(false);
    m_form.comDw->setEnabled(false);
    QListWidgetItem *from = list->item(move.from);
    QListWidgetItem *to = list->item(move.to);
    const QString moved = from->text();
    from->setText(to->text());
    to->setText(moved);
    m_parts.swapItemsAt(move.from, move.to);
    m_form.selectPlaylistEntry(move.to);
    const MoveButtons buttons = MoveButtonsFor(move.to, count);
    m_form.comUp->setEnabled(buttons.up);
    m_form.comDw->setEnabled(buttons.down);

    st.CurrentIndex = move.currentIndex;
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
    QListWidget *list = m_form.ListB;
    DeleteRequest request;
    request.selected = selected;
    request.count = list->count();
    request.currentIndex = st.CurrentIndex;
    request.playing = m_device.IsPlaying();
    request.selectedName = EntryName(list->item(selected)->text());
    request.currentFile = st.CurrentFile;
    const DeleteOutcome outcome = DeleteSelected(request);
    st.CurrentIndex = outcome.currentIndex;
    if (outcome.removes)
        delete list->takeItem(selected);

    // Also after a refused removal, so the selection goes back to the
    // current entry.
    m_form.ApplyTransportNeighbours();
    m_form.ShowPlaylistCount();
    RefreshPlaylistTotals();
    if (list->count() > 0)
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

    m_form.ListB->clear();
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
