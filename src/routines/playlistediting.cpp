#include "routines/playlistediting.h"

#include "ui/form1.h"

namespace tunvaro {

PlaylistEditing::PlaylistEditing(Form1 &form, DetailsLookup &details)
    : m_form(form)
    , m_details(details)
{
}

void PlaylistEditing::RefreshPlaylistTotals()
{
    // TODO(build): not built yet
}

void PlaylistEditing::ListB_Click()
{
    // TODO(build): not built yet
}

void PlaylistEditing::comUp_Click()
{
    // TODO(build): not built yet
}

void PlaylistEditing::comDw_Click()
{
    // TODO(build): not built yet
}

void PlaylistEditing::Form_KeyDown(int KeyCode, int Shift)
{
    Q_UNUSED(KeyCode);
    Q_UNUSED(Shift);
    // TODO(build): not built yet
}

void PlaylistEditing::ComClose_Click()
{
    // TODO(build): not built yet
}

void PlaylistEditing::mClearPlay_Click()
{
    // TODO(build): not built yet
}

} // namespace tunvaro
