/*
 * Adds candidates to the playlist, either one at a time from ListA or as a group from the Set
 * Group inputs, counted by entries or by minutes. Every addition ends in finishAddition, which
 * updates the count and totals and starts the first entry when the playlist was empty. A group by
 * minutes needs each candidate's duration, so pickByMinutes looks them up off the window's thread
 * under a token from m_groupLane, and the result is appended through the transport's scheduler
 * with that same token. The constructor cancels a pending group whenever the candidate or folder
 * model resets or the form unloads. The key handlers keep Add Group disabled until Enter confirms
 * a box.
 */
#include "routines/candidates.h"

#include "core/entries.h"
#include "core/folderregistry.h"
#include "core/groups.h"
#include "core/playlistrules.h"
#include "core/textconv.h"
#include "core/trackdetails.h"
#include "routines/offthread.h"
#include "routines/playlistediting.h"
#include "routines/transport.h"
#include "ui/controls.h"
#include "ui/form1.h"
#include "ui/keys.h"

#include <QLineEdit>
#include <QPushButton>

namespace tunvaro {

// Each connection uses m_context as its context object, so Qt drops it once this object and its
// m_context are destroyed.
Candidates::Candidates(Form1 &form, PlaylistEditing &editing, Transport &transport)
    : m_form(form)
    , m_editing(editing)
    , m_transport(transport)
{
    // New candidates, cleared folders or closing: a group being picked goes.
    for (QAbstractItemModel *model :
        std::initializer_list<QAbstractItemModel *> { &m_form.candidates, &m_form.folders })
        QObject::connect(
            model, &QAbstractItemModel::modelReset, &m_context, [this] { m_groupLane.cancel(); });
    QObject::connect(&m_form, &Form1::unloaded, &m_context, [this] { m_groupLane.cancel(); });
}

void Candidates::ListA_Click()
{
    // A negative row means no candidate is selected.
    const int row = m_form.selectedCandidate();
    if (row < 0)
        return;
    m_form.HideUsedFoldersIfShown();
    // Play/pause is only turned on when there is something in the playlist to play.
    if (m_form.playlist.count() > 0) {
        m_form.state.Controls.playPause = true;
        m_form.drawTransport();
    }
    // DaQui holds a 1-based start position, while rows are 0-based. Selecting the third candidate
    // (row 2) writes "3".
    m_form.DaQui->setText(PlainNumber(row + 1));
    if (m_form.candidates.count() > 0)
        m_form.GroupInputsOn();
}

void Candidates::ListA_DblClick()
{
    const int row = m_form.selectedCandidate();
    if (row < 0)
        return;
    addEntries({ m_form.candidates.at(row) });
}

void Candidates::addEntries(const EntryList &entries)
{
    m_form.HideUsedFoldersIfShown();
    if (entries.isEmpty())
        return;
    // The size is taken before appending so that finishAddition can tell whether the playlist was
    // empty.
    const int startSize = m_form.playlist.count();
    m_form.playlist.append(entries);
    finishAddition(startSize);
}

void Candidates::comAddG_Click()
{
    const int startSize = m_form.playlist.count();
    m_form.HideUsedFoldersIfShown();
    // Tempo is normalized and written back before it is read. Text that toLongLong cannot parse
    // gives 0, which sends the click down the count path.
    m_form.Tempo->setText(NormalizedMinutes(m_form.Tempo->text()));
    const qint64 minutes = m_form.Tempo->text().toLongLong();

    // A refused start position stops both paths before anything is picked.
    const std::optional<qint64> start = ParseStartPosition(m_form.DaQui->text());
    if (!start) {
        refuseEntry();
        return;
    }
    // Minutes take precedence over the count. That group arrives later, so startSize is not used
    // for it; the appended group measures the playlist again when it comes.
    if (minutes != 0) {
        pickByMinutes(*start, minutes);
        return;
    }
    const std::optional<qint64> count
        = ParseGroupCount(m_form.Quanti->text(), m_form.candidates.count(), *start);
    if (!count) {
        refuseEntry();
        return;
    }
    // PickByCount returns indexes into the candidate list. appendPicked copies them in the order
    // given.
    appendPicked(
        m_form.candidates.entries(), PickByCount(m_form.candidates.count(), *start, *count), startSize);
}

// Two passes over picked: the first sums the name lengths so reserve can size the storage once,
// and the second copies the folder, name and track of each index. An index that appears twice is
// appended twice.
void Candidates::appendPicked(const EntryList &candidates, const QList<qsizetype> &picked, int startSize)
{
    EntryList entries;
    qsizetype nameChars = 0;
    for (const qsizetype i : picked)
        nameChars += candidates.nameAt(i).size();
    entries.reserve(picked.size(), nameChars);
    for (const qsizetype i : picked)
        entries.append(candidates.folderAt(i), candidates.nameAt(i), candidates.trackAt(i));
    m_form.playlist.append(entries);
    finishAddition(startSize);
}

void Candidates::pickByMinutes(qint64 start, qint64 minutes)
{
    const FolderRegistry folders = m_form.folders.registry();
    const EntryList candidates = m_form.candidates.entries();
    // The candidates are looked up off the window's thread, one after the
    // other until the minutes are filled; the group is added when they are.
    // The lookups are not about the current file, so they leave
    // ListedSeconds and FileMissing, which the clock reads, alone.
    FileDetails *details = &m_form.details();
    // The same token is checked by the worker for each candidate and is handed to the scheduler,
    // so a cancelled group is neither finished nor appended.
    const CancelToken token = m_groupLane.start();
    runOffThread(
        &m_context, token,
        [candidates, folders, details, start, minutes](const CancelToken &token) {
            // Minutes become seconds here: 30 minutes gives a target of 1800. The callback returns
            // candidate i's listed seconds.
            return PickByMinutes(candidates.size(), start, minutes * 60, [&](qsizetype i) -> qint64 {
                // Once cancelled, each remaining candidate counts as 0 seconds and no more files
                // are looked up.
                if (token.cancelled())
                    return 0;
                const Entry &entry = candidates.at(i);
                // Each candidate is looked up in its own folder, whatever
                // Origine shows by now.
                const QString folder = folders.folderOf(entry);
                // A candidate whose folder number no longer resolves counts as 0 seconds, as a
                // missing file does.
                if (folder.isEmpty())
                    return 0;
                const FileInfo info = LookupEntry(*details, folder, entry);
                return info.exists ? ListedSecondsOf(info.duration) : 0;
            });
        },
        [this, candidates, token](const QList<qsizetype> &picked) {
            // Appended to the playlist as it stands when the group comes,
            // unless a new scan, a clear or closing cancelled it meanwhile.
            m_transport.scheduler().run(
                [this, candidates, picked] { appendPicked(candidates, picked, m_form.playlist.count()); },
                token);
        });
}

void Candidates::finishAddition(int startSize)
{
    m_form.ShowPlaylistCount();
    m_editing.RefreshPlaylistTotals();
    // An addition that appended nothing leaves an empty playlist without a
    // current entry to prepare.
    if (startSize == 0 && m_form.playlist.count() > 0) {
        m_form.selectPlaylistEntry(0);
        m_form.state.CurrentIndex = 0;
        m_transport.PlayCurrent();
    }
}

void Candidates::Quanti_KeyDown(int KeyCode, int Shift)
{
    Q_UNUSED(Shift);
    confirmBoxOnEnter(KeyCode, GroupBox::Count, m_form.Quanti, m_form.Tempo);
}

void Candidates::Tempo_KeyDown(int KeyCode, int Shift)
{
    Q_UNUSED(Shift);
    confirmBoxOnEnter(KeyCode, GroupBox::Minutes, m_form.Tempo, m_form.Quanti);
}

void Candidates::confirmBoxOnEnter(int KeyCode, GroupBox kind, QLineEdit *box, QLineEdit *other)
{
    // Every key in the box, Enter included, disables Add Group. Only an accepted entry turns it
    // back on.
    m_form.ComAddG->setEnabled(false);
    if (KeyCode != KeyEnter)
        return;
    const GroupEntry entry = ConfirmGroupEntry(kind, box->text());
    // ConfirmGroupEntry may rewrite the text; it is written back only when it differs.
    if (entry.text != box->text())
        box->setText(entry.text);
    if (!entry.accepted) {
        refuseEntry();
        return;
    }
    m_form.ComAddG->setEnabled(true);
    // Setting the other box to "0" leaves one way of choosing active. A "0" in Tempo makes
    // comAddG_Click take the count path.
    other->setText(QStringLiteral("0"));
}

void Candidates::refuseEntry()
{
    m_form.prompts().message(
        &m_form, QStringLiteral("Unvalid entry"), QStringLiteral("Error"), Prompts::Icon::Critical);
}

} // namespace tunvaro
