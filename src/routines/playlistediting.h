#pragma once

#include "core/entries.h"
#include "core/entrylist.h"
#include "core/filedetails.h"
#include "core/folderregistry.h"
#include "core/playlistrules.h"
#include "core/rowchanges.h"
#include "core/worklane.h"

#include <QHash>
#include <QList>
#include <QObject>

#include <memory>
#include <vector>

namespace tunvaro {

class Form1;
class DeviceRoutines;

// What is done to the playlist as a whole once entries are in it:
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
    // Label3. Leaves FolderTag and Origine holding the last
    // entry's values (untouched when the playlist is empty); ListedSeconds
    // and FileMissing still describe the current file.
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

    // Each entry's part of the total, row by row as in ListB.
    // Eight bytes: there is one for every entry of a million.
    struct Part {
        qint32 seconds = 0;
        bool noDuration = false;
        enum State : quint8 { Unknown, Asked, Known } state = Unknown;

        TotalPart part() const { return { seconds, noDuration }; }
    };
    // The parts of count entries about to be added to an empty playlist,
    // made off the window's thread: for a million entries that is memory the
    // window's thread would otherwise wait on, page after page.
    using PreparedParts = std::shared_ptr<std::vector<Part>>;
    static PreparedParts prepareParts(qsizetype count);
    // The next insertion takes parts when it fills an empty playlist with
    // exactly that many entries; any other change lets go of them.
    void offerParts(PreparedParts parts);

private:
    // Index of ListB's selected entry; -1 when none is selected.
    int selectedEntry() const;
    void moveSelected(bool upwards);

    // The parts follow the playlist's rows.
    void rowsChanged(const RowChange &change);
    // Looks up every entry not yet counted, off the window's thread.
    void lookUpNewEntries();
    // Rows first to last, both included: the entries asked for in one look
    // are mostly one run (those just added), so they travel as runs.
    struct RowRun {
        int first = 0;
        int last = 0;
    };
    // What the lookups found: the part of each row asked for, in the order
    // of the runs, and the part of each entry, for rows that moved meanwhile.
    struct LookedUp {
        QList<TotalPart> parts;
        QHash<Entry, TotalPart> byEntry;
    };
    static LookedUp lookUp(FileDetails &details, const EntryList &entries, const FolderRegistry &folders,
        const QList<RowRun> &runs, const CancelToken &token);
    // Counts what came back for the rows of runs, asked for when the rows
    // had changed rowChanges times.
    void counted(const QList<RowRun> &runs, quint64 rowChanges, const LookedUp &found);
    void showTotal();

    Form1 &m_form;
    DeviceRoutines &m_device;
    // A vector: a million parts are made or moved in one fill or one copy.
    std::vector<Part> m_parts;
    PreparedParts m_offered;
    // How many times entries were added, removed or moved.
    quint64 m_rowChanges = 0;
    RunningTotal m_total;
    // Lookups under way; a clear cancels them.
    WorkLane m_lookups;
    CancelToken m_lookupToken;
    QObject m_context;
};

} // namespace tunvaro
