#include "routines/playlistfile.h"

#include "ui/form1.h"

namespace tunvaro {

PlaylistFile::PlaylistFile(Form1 &form, PlaylistEditing &editing, Transport &transport)
    : m_form(form)
    , m_editing(editing)
    , m_transport(transport)
{
}

void PlaylistFile::mSavePlistok_Click()
{
    // TODO(build): not built yet
}

void PlaylistFile::mSavePlist_Click()
{
    // TODO(build): not built yet
}

void PlaylistFile::mOpenPlist_Click()
{
    // TODO(build): not built yet
}

} // namespace tunvaro
