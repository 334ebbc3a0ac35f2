#include "routines/playlistediting.h"

#include "core/entries.h"
#include "core/playlistrules.h"
#include "routines/deviceroutines.h"
#include "ui/controls.h"
#include "ui/form1.h"
#include "ui/keys.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace tunvaro {

namespace {

// The hourglass over the window for as long as the totals are counted.
class BusyPointer {
public:
    BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { QApplication::restoreOverrideCursor(); }
    BusyPointer(const BusyPointer &) = delete;
    BusyPointer &operator=(const BusyPointer &) = delete;
};

} // namespace

PlaylistEditing::PlaylistEditing(Form1 &form, DeviceRoutines &device)
    : m_form(form)
    , m_device(device)
{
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
    {
        const BusyPointer busy;
        QStringList folders;
        folders.reserve(m_form.ListOrigini->count());
        for (int k = 0; k < m_form.ListOrigini->count(); ++k)
            folders.append(m_form.ListOrigini->item(k)->text());

        // Each entry is looked up as FaiDurata looks it up, but its seconds
        // go straight into the total: ListedSeconds and FileMissing keep
        // describing the file being played, which the clock reads on every
        // tick, and no text is built per entry.
        FileDetails &details = m_form.details();
        PlaylistTotal total;
        QString entry;
        QString folder;
        QString folderTag; // the entry before's, which is usually this one's too
        for (int i = 0; i < count; ++i) {
            entry = list->item(i)->text();
            const QStringView tag = QStringView(entry).left(2);
            if (i == 0 || tag != folderTag) {
                folderTag = tag.toString();
                folder = FolderPath(folders, EntryFolderNumber(entry));
            }
            if (folder.isEmpty()) {
                // An entry of a folder no longer listed: a look-up with no
                // folder would search the working directory instead.
                total.add(true, 0);
                continue;
            }
            const FileInfo info = details.lookup(folder, EntryName(entry));
            total.add(!info.exists, info.exists ? ListedSecondsOf(info.duration) : 0);
        }

        // The loop lets no events run, so only the last entry's values can
        // ever be seen: they are written once.
        if (count > 0) {
            st.PendingEntry = EntryName(entry);
            st.FolderTag = EntryFolderTag(entry);
            m_form.Origine->setText(folder);
        }
        m_form.DuPlist->setText(TotalTimeCaption(total.seconds(), total.noDuration()));
    }
    st.Controls.playPause = count > 0;
    m_form.drawTransport();
    m_form.comUp->setEnabled(false);
    m_form.comDw->setEnabled(false);
    setForeColor(m_form.Label3, count > 0 ? bgr(colours::Red) : buttonShadowColor());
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
    m_form.selectPlaylistEntry(move.to);
    const MoveButtons buttons = MoveButtonsFor(move.to, count);
    m_form.comUp->setEnabled(buttons.up);
    m_form.comDw->setEnabled(buttons.down);

    st.CurrentIndex = static_cast<qint16>(move.currentIndex);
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
    st.CurrentIndex = static_cast<qint16>(outcome.currentIndex);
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
    m_form.device().sendString(QStringLiteral("stop MP3Play"));
    m_form.device().sendString(QStringLiteral("close MP3Play"));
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
