#pragma once

namespace tunvaro {

class Form1;
class DeviceRoutines;
class DetailsLookup;

// The transport: preparing and playing the current entry, the buttons
// Play/Pause, Stop, Previous, Next, Rewind and Forward, the double-click on
// a playlist entry, the volume slider, and the half-second clock that moves
// on to the next entry by itself.
class Transport {
public:
    Transport(Form1 &form, DeviceRoutines &device, DetailsLookup &details);

    // Prepares the ListB entry at CurrentIndex and, in play mode, plays it;
    // in play mode missing entries are skipped forwards (backwards after
    // Previous). CurrentIndex must name an entry and no file may be open.
    void PlayCurrent();

    void ComPlayPause_Click();
    void comStop_Click();
    void comPrev_Click();
    void ComNext_Click();
    void ListB_DblClick();
    void ComFastB_Click();
    void ComFastF_Click();
    void RegVolume_MouseUp();
    void TimeMusic_Timer();

private:
    Form1 &m_form;
    DeviceRoutines &m_device;
    DetailsLookup &m_details;
};

} // namespace tunvaro
