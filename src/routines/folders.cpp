#include "routines/folders.h"

#include "ui/form1.h"

namespace tunvaro {

Folders::Folders(Form1 &form, Candidates &candidates, PlaylistEditing &editing)
    : m_form(form)
    , m_candidates(candidates)
    , m_editing(editing)
{
}

void Folders::ComOpen_Click()
{
    // TODO(build): not built yet
}

void Folders::mLoad_Click()
{
    // TODO(build): not built yet
}

void Folders::mSoloU_Click()
{
    // TODO(build): not built yet
}

void Folders::mClearThis_Click()
{
    // TODO(build): not built yet
}

void Folders::mClearFold_Click()
{
    // TODO(build): not built yet
}

} // namespace tunvaro
