#pragma once

#include <QString>

namespace tunvaro {

class DeviceRoutines;
class Form1;

// The window's side of going on without a gap: the device is offered the
// file that follows the one playing, and the clock finds out when the
// device went on to it by itself.
//
// The offer is kept in line with what the clock would play next when the
// playing file ends: the entry below the current one while a file plays,
// nothing otherwise (stop, pause, the last entry, a missing file, a folder
// no longer listed, a hidden file, Tools -> Stop After This Song checked).
// An offer the device refuses (a missing file, another type, a stream)
// leaves the usual close and open at the file's end; one the device has
// taken can no longer be changed, and is checked against the playlist when
// the device goes on (the clock then stops it at once should Stop After
// This Song have been checked since).
class GaplessOffer {
public:
    GaplessOffer(Form1 &form, DeviceRoutines &device);

    // Offers the entry to go on to, or withdraws the offer; runs after
    // every step of the transport and every change to the playlist.
    void sync();
    // A file was opened: the open withdrew whatever was offered, and the
    // device counts the files it went on to afresh.
    void opened();

    // What the clock's tick finds.
    enum class WentOn {
        No, // the device did not go on by itself since the last look
        AsOffered, // it went on to the entry the clock picks now
        Elsewhere, // it went on, but the playlist changed after it took the offer
    };
    // Asks the device whether it went on to an offered file since the last
    // look. The offer it took is used up either way.
    WentOn look();

private:
    Form1 &m_form;
    DeviceRoutines &m_device;
    // The offer that stands with the device: the entry and its song's path.
    int m_offeredIndex = -1;
    QString m_offeredPath;
    int m_chainsSeen = 0; // the device's chained count at the last look
};

} // namespace tunvaro
