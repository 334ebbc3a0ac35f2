#pragma once

#include <QString>

namespace tunvaro {

// The playback device, driven by command strings such as
//   open "/music/a.mp3" type MPEGVideo Alias MP3Play Wait
//   status MP3Play mode
// One call carries out one command and gives its result code: 0 when it was
// done, an error code otherwise. A "status" command puts its answer in
// *reply (left empty when the command fails or reply is null).
class MciDevice {
public:
    virtual ~MciDevice() = default;

    virtual int sendString(const QString &command, QString *reply = nullptr) = 0;

    // A clear text for an error code given by sendString; empty for 0.
    virtual QString errorString(int code) const = 0;
};

} // namespace tunvaro
