#include "routines/transport.h"

#include "ui/form1.h"

namespace tunvaro {

Transport::Transport(Form1 &form, DeviceRoutines &device, DetailsLookup &details)
    : m_form(form)
    , m_device(device)
    , m_details(details)
{
}

void Transport::PlayCurrent()
{
    // TODO(build): not built yet
}

void Transport::ComPlayPause_Click()
{
    // TODO(build): not built yet
}

void Transport::comStop_Click()
{
    // TODO(build): not built yet
}

void Transport::comPrev_Click()
{
    // TODO(build): not built yet
}

void Transport::ComNext_Click()
{
    // TODO(build): not built yet
}

void Transport::ListB_DblClick()
{
    // TODO(build): not built yet
}

void Transport::ComFastB_Click()
{
    // TODO(build): not built yet
}

void Transport::ComFastF_Click()
{
    // TODO(build): not built yet
}

void Transport::RegVolume_MouseUp()
{
    // TODO(build): not built yet
}

void Transport::TimeMusic_Timer()
{
    // TODO(build): not built yet
}

} // namespace tunvaro
