#pragma once

#include "core/playlistrules.h"
#include "core/worklane.h"

#include <QList>
#include <QObject>

namespace tunvaro {

class Form1;
class DeviceRoutines;

// What is done to the playlist (ListB) as a whole once entries are in it:
// its totals, moving entries up and down, deleting with the Delete key and
// clearing it. The rules themselves are plain functions in core.
//
// The total is kept up to date entry by entry: every entry's part is
// remembered, an entry removed takes its part away, and an entry added is
// looked up off the window's thread (all cores at once for many entries)
// and counted when its details come back. Until then the caption shows the
// total of the entries already known.
class PlaylistEditing {
public:
    PlaylistEditing(Form1 &form, DeviceRoutines &device);

    // Shows the total of every entry (180 s and "+x" for a present file
    // without a duration, nothing for a missing one) in DuPlist, looking up
    // the entries not yet counted, and sets ComPlayPause, comUp, comDw and
    // Label3. Leaves FolderTag and Origine holding the last entry's values (untouched when the playlist is
    // empty); ListedSeconds and FileMissing still describe the current file.
    void RefreshPlaylistTotals();

    // Runs whenever ListB's selected entry changes, by the user or in code.
    void ListB_Click();
    void comUp_Click();
    void comDw_Click();
    // The main window's key handler hands every key here; Delete (46) and the
    // keypad's Del (110) remove the selected entry unless it is playing.
    void Form_KeyDown(int KeyCode, int Shift);
    // Empties the playlist and stops the device; PlayMode is left alone.
    void ComClose_Click();
    void mClearPlay_Click();

private:
    // Index of ListB's selected entry; -1 when none is selected.
    int selectedEntry() const;
    void moveSelected(bool upwards);

    // Each entry's part of the total, row by row as in ListB.
    struct Part {
        enum State : quint8 { Unknown, Asked, Known } state = Unknown;
        TotalPart part;
    };
    void entriesInserted(int first, int last);
    void entriesRemoved(int first, int last);
    void entriesReset();
    // Looks up every entry not yet counted, off the window's thread.
    void lookUpNewEntries();
    void showTotal();

    Form1 &m_form;
    DeviceRoutines &m_device;
    QList<Part> m_parts;
    RunningTotal m_total;
    // Lookups under way; a clear cancels them.
    WorkLane m_lookups;
    CancelToken m_lookupToken;
    QObject m_context;
};

} // namespace tunvaro
