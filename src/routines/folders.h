#pragma once

namespace tunvaro {

class Form1;
class Candidates;
class PlaylistEditing;

// The folder registry (ListOrigini), the folder dialog and scan that fill
// the candidates, single-file loading and the two clear commands.
class Folders {
public:
    Folders(Form1 &form, Candidates &candidates, PlaylistEditing &editing);

    void ComOpen_Click();
    void mLoad_Click();
    void mSoloU_Click();
    void mClearThis_Click();
    void mClearFold_Click();

private:
    Form1 &m_form;
    Candidates &m_candidates;
    PlaylistEditing &m_editing;
};

} // namespace tunvaro
