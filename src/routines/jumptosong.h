#pragma once

#include "core/rowchanges.h"
#include "core/worklane.h"
#include "ui/jumpwindow.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace tunvaro {

class Form1;
class Transport;

// "Jump to Song" (Tools menu, Ctrl+J): a small window, at most one and
// never modal, that lists the playlist entries whose name or artist holds
// every word typed (core/songmatch.h), and makes the one chosen the current
// entry as a double-click on it in the playlist does.
//
// While the window is open every playlist row has its key (name and artist
// folded, SongKey), kept in step with the playlist's changes; the window's
// thread then only compares keys, and a query that narrows the last one
// looks among the last matches alone. The keys of many rows at once (at the
// opening, a playlist opened or a group added meanwhile) are made on a
// worker; until they are back the window shows no matches and an Enter
// waits for them. The artist is what the file details have read already
// (FileDetails::known) when a row's key is made; the disk is never looked
// at for it. A key is at most about twice the size of the name and artist it
// is made of (SongKey). Closing the window lets the keys go, on a worker
// that hands their memory back to the system.
class JumpToSong {
public:
    JumpToSong(Form1 &form, Transport &transport);
    ~JumpToSong();
    JumpToSong(const JumpToSong &) = delete;
    JumpToSong &operator=(const JumpToSong &) = delete;

    // Opens the window, or brings the open one to the front with what it
    // shows. Returns the window.
    JumpWindow *mJump_Click();
    // The open window, or nullptr.
    JumpWindow *window() const { return m_window; }
    // Makes playlist row the current entry as a double-click on it in the
    // playlist does: the row is selected, then the playlist's double-click
    // handler runs (while playing, the entry plays). A row outside the
    // playlist changes nothing.
    void jumpTo(int row);

    // The key of every playlist row while the window is open (a null key is
    // one still to be made); none once it has closed.
    const QList<QByteArray> &keys() const { return m_keys; }

    // Keys of this many rows or fewer are made at once on the window's
    // thread; more go to a worker.
    static constexpr int KeysMadeAtOnce = 2000;

private:
    void opened();
    void closed();
    void queryChanged(const QString &text);
    void enterPressed();
    // The keys follow the playlist's rows.
    void rowsChanged(const RowChange &change);
    // After a change to the rows that left missing of them without a key:
    // makes those keys at once when few and no worker is making keys, else
    // on a worker (starting it again when one is), and shows the matches
    // anew.
    void makeMissingKeysAndMatch(qsizetype missing);
    void startMakingKeys();
    // Shows the matches of the query typed, when every key is there.
    void match();

    Form1 &m_form;
    Transport &m_transport;
    QPointer<JumpWindow> m_window;
    // One key per playlist row while the window is open; a null key is one
    // still to be made.
    QList<QByteArray> m_keys;
    bool m_keysComing = false; // a worker is making keys
    WorkLane m_keysLane;
    // How many times the playlist's rows changed.
    quint64 m_rowChanges = 0;
    // What the window shows: the words typed and their matches, when the
    // rows had changed m_shownRowChanges times.
    QString m_query;
    QStringList m_shownWords;
    QList<int> m_shownRows;
    quint64 m_shownRowChanges = 0;
    bool m_shown = false;
    // Enter was pressed while keys were being made, and nothing typed since.
    bool m_enterWaiting = false;
    QObject m_context;
};

} // namespace tunvaro
