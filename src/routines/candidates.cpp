#include "routines/candidates.h"

#include "ui/form1.h"

namespace tunvaro {

Candidates::Candidates(Form1 &form, DetailsLookup &details, PlaylistEditing &editing, Transport &transport)
    : m_form(form)
    , m_details(details)
    , m_editing(editing)
    , m_transport(transport)
{
}

void Candidates::ListA_Click()
{
    // TODO(build): not built yet
}

void Candidates::ListA_DblClick()
{
    // TODO(build): not built yet
}

void Candidates::comAddG_Click()
{
    // TODO(build): not built yet
}

void Candidates::Quanti_KeyDown(int KeyCode, int Shift)
{
    Q_UNUSED(KeyCode);
    Q_UNUSED(Shift);
    // TODO(build): not built yet
}

void Candidates::Tempo_KeyDown(int KeyCode, int Shift)
{
    Q_UNUSED(KeyCode);
    Q_UNUSED(Shift);
    // TODO(build): not built yet
}

} // namespace tunvaro
