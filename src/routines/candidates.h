#pragma once

#include "core/entries.h"
#include "core/entrylist.h"
#include "core/groups.h"
#include "core/worklane.h"

#include <QObject>

#include <QList>
#include <QStringList>

class QLineEdit;

namespace tunvaro {

class Form1;
class PlaylistEditing;
class Transport;

// The candidates (ListA) and the "Set Group" inputs: adding one candidate or
// a group of them, by count or by minutes, to the playlist.
class Candidates {
public:
    Candidates(Form1 &form, PlaylistEditing &editing, Transport &transport);

    // A candidate became selected; with none selected nothing happens.
    void ListA_Click();
    // Appends the selected candidate; with none selected nothing happens.
    void ListA_DblClick();
    // Appends entries to the playlist, totals it and, when it was empty,
    // prepares its first entry. Hides the used folders even when entries is
    // empty.
    void addEntries(const EntryList &entries);
    // Appends a group: by minutes when Tempo holds a number other than 0,
    // else by count. A start position that is not a whole number of at
    // least 1, or a count that is neither a whole number nor "all", is
    // refused with "Unvalid entry" and nothing is added.
    void comAddG_Click();
    // Every key pressed in Quanti or Tempo, before it takes effect.
    void Quanti_KeyDown(int KeyCode, int Shift);
    void Tempo_KeyDown(int KeyCode, int Shift);

private:
    // Adds the group that fills minutes from start on, once its candidates
    // are looked up off the window's thread; a new scan, a clear or closing
    // cancels it.
    void pickByMinutes(qint64 start, qint64 minutes);
    void appendPicked(const EntryList &candidates, const QList<qsizetype> &picked, int startSize);
    // The common end of every addition; startSize is ListB's size before it.
    void finishAddition(int startSize);
    void refuseEntry();
    // Every key in box turns Add Group off; Enter confirms box's text, which
    // on success turns it on again and sets the other box to "0".
    void confirmBoxOnEnter(int KeyCode, GroupBox kind, QLineEdit *box, QLineEdit *other);

    Form1 &m_form;
    PlaylistEditing &m_editing;
    Transport &m_transport;
    WorkLane m_groupLane;
    QObject m_context;
};

} // namespace tunvaro
