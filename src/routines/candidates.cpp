#include "routines/candidates.h"

#include "core/entries.h"
#include "core/groups.h"
#include "core/textconv.h"
#include "routines/detailslookup.h"
#include "routines/playlistediting.h"
#include "routines/transport.h"
#include "ui/form1.h"
#include "ui/keys.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace tunvaro {

Candidates::Candidates(Form1 &form, DetailsLookup &details, PlaylistEditing &editing, Transport &transport)
    : m_form(form)
    , m_details(details)
    , m_editing(editing)
    , m_transport(transport)
{
}

int Candidates::selectedRow() const
{
    // The selection, not the current item: a keyboard move announces the
    // new selection before the new current item.
    const QList<QListWidgetItem *> selected = m_form.ListA->selectedItems();
    return selected.isEmpty() ? -1 : m_form.ListA->row(selected.constFirst());
}

void Candidates::ListA_Click()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    m_form.HideUsedFoldersIfShown();
    if (m_form.ListB->count() > 0) {
        m_form.state.Controls.playPause = true;
        m_form.drawTransport();
    }
    m_form.DaQui->setText(PlainNumber(row + 1));
    if (m_form.ListA->count() > 0)
        m_form.GroupInputsOn();
}

void Candidates::ListA_DblClick()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    addEntries({ m_form.ListA->item(row)->text() });
}

void Candidates::addEntries(const QStringList &entries)
{
    m_form.HideUsedFoldersIfShown();
    if (entries.isEmpty())
        return;
    const int startSize = m_form.ListB->count();
    m_form.state.PendingEntry = entries.constLast();
    m_form.ListB->addItems(entries);
    finishAddition(startSize);
}

void Candidates::comAddG_Click()
{
    PlayerState &st = m_form.state;
    const int startSize = m_form.ListB->count();
    m_form.HideUsedFoldersIfShown();
    m_form.Tempo->setText(NormalizedMinutes(m_form.Tempo->text()));
    const qint64 minutes = m_form.Tempo->text().toLongLong();

    const std::optional<qint64> start = ParseStartPosition(m_form.DaQui->text());
    if (!start) {
        refuseEntry();
        return;
    }
    QList<qsizetype> picked;
    if (minutes != 0) {
        picked = pickByMinutes(*start, minutes);
    } else {
        const std::optional<qint64> count
            = ParseGroupCount(m_form.Quanti->text(), m_form.ListA->count(), *start);
        if (!count) {
            refuseEntry();
            return;
        }
        picked = PickByCount(m_form.ListA->count(), *start, *count);
    }

    QStringList entries;
    entries.reserve(picked.size());
    for (const qsizetype i : std::as_const(picked))
        entries.append(m_form.ListA->item(static_cast<int>(i))->text());
    if (!entries.isEmpty()) {
        st.PendingEntry = entries.constLast();
        m_form.ListB->addItems(entries);
    }
    finishAddition(startSize);
}

QList<qsizetype> Candidates::pickByMinutes(qint64 start, qint64 minutes)
{
    QStringList folders;
    folders.reserve(m_form.ListOrigini->count());
    for (int i = 0; i < m_form.ListOrigini->count(); ++i)
        folders.append(m_form.ListOrigini->item(i)->text());
    // The lookups below are not about the current file, so they leave
    // ListedSeconds and FileMissing, which the clock reads, alone.
    return PickByMinutes(m_form.ListA->count(), start, minutes * 60, [&](qsizetype i) -> qint64 {
        const QString entry = m_form.ListA->item(static_cast<int>(i))->text();
        // Each candidate is looked up in its own folder, whatever
        // Origine shows by now.
        const QString folder = FolderPath(folders, EntryFolderNumber(entry));
        if (folder.isEmpty())
            return 0;
        return m_details.lookup(folder, EntryName(entry)).seconds;
    });
}

void Candidates::finishAddition(int startSize)
{
    m_form.ShowPlaylistCount();
    m_editing.RefreshPlaylistTotals();
    // An addition that appended nothing leaves an empty playlist without a
    // current entry to prepare.
    if (startSize == 0 && m_form.ListB->count() > 0) {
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
    m_form.ComAddG->setEnabled(false);
    if (KeyCode != KeyEnter)
        return;
    const GroupEntry entry = ConfirmGroupEntry(kind, box->text());
    if (entry.text != box->text())
        box->setText(entry.text);
    if (!entry.accepted) {
        refuseEntry();
        return;
    }
    m_form.ComAddG->setEnabled(true);
    other->setText(QStringLiteral("0"));
}

void Candidates::refuseEntry()
{
    m_form.prompts().message(
        &m_form, QStringLiteral("Unvalid entry"), QStringLiteral("Error"), Prompts::Icon::Critical);
}

} // namespace tunvaro
