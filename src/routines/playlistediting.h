#pragma once

namespace tunvaro {

class Form1;
class DeviceRoutines;

// What is done to the playlist (ListB) as a whole once entries are in it:
// its totals, moving entries up and down, deleting with the Delete key and
// clearing it. The rules themselves are plain functions in core; these
// handlers read the controls, call the rules and write the controls back.
class PlaylistEditing {
public:
    PlaylistEditing(Form1 &form, DeviceRoutines &device);

    // Totals every entry (180 s and "+x" for a present file without a
    // duration, nothing for a missing one) into DuPlist, and sets
    // ComPlayPause, comUp, comDw and Label3. Leaves PendingEntry, FolderTag
    // and Origine holding the last entry's values (untouched when the
    // playlist is empty), but ListedSeconds and FileMissing still describe
    // the current file.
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

    Form1 &m_form;
    DeviceRoutines &m_device;
};

} // namespace tunvaro
