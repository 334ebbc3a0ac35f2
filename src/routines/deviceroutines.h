#pragma once

#include "core/resumepoints.h"

#include <QString>

namespace tunvaro {

class Form1;
struct SheetTrack;

// The main window's side of the playback device: every command string the
// player sends is built here. The device plays one file at a time under the
// alias MP3Play.
class DeviceRoutines {
public:
    explicit DeviceRoutines(Form1 &form);

    // Opens sFileName, sets the volume, starts it and the clock, and reads its
    // length into DeviceSeconds. A file that is not there is skipped without a
    // word; a file the device refuses shows the device's reason in a critical
    // box and nothing else happens. wndHandle is not used by any command.
    //
    // When ResumeAt names sFileName, the file plays on from its point if the
    // point fits (positionFits: short of the length the device gives and of
    // ListedSeconds), and the clock starts there; otherwise from the start.
    // Any open uses ResumeAt up and forgets StoppedAt.
    //
    // track: the part of the file a cue track names, or null for the whole
    // file. The device then plays that part as if it were the file: its
    // length, positions and moves are the track's, and the sheet's gain
    // serves Even Loudness.
    void MP3Play(qint32 wndHandle, const QString &sFileName, const SheetTrack *track = nullptr);

    // True exactly when the device's mode begins with "playing".
    bool IsPlaying();

    // The play position in whole seconds (halves to even); 0 when the device
    // gives no usable answer.
    qint32 GetPositionInSec();

    // Moves the position by Delta seconds, kept within 0 and the shorter of
    // the two known lengths; jumps only while playing. ElapsedSeconds follows
    // the device's position either way.
    void SeekTo(int Delta);

    void MP3Pause();
    void MP3Resume();
    // "stop MP3Play" and "close MP3Play"; with nothing open they fail
    // quietly, and their answers are not looked at.
    void MP3Stop();
    void MP3Close();
    // Where the open file stands in milliseconds; -1 when none is open. No
    // command string is sent for it.
    qint64 PlayedMs();
    // "close all": everything the device holds open is closed.
    void CloseAll();
    // Sends VolumeCommand(). With no file open it fails quietly; the level
    // is kept in VolumeText for the next file all the same.
    void SetVolume();

    // Going on without a gap (the device's own extension, no command
    // string). OfferNext asks the device to go straight on to path when the
    // open file ends; true when the offer stands (an empty path withdraws
    // it). ChainedCount says how often it has done so since the open.
    bool OfferNext(const QString &path, const SheetTrack *track = nullptr);
    int ChainedCount();
    // The device went on to the next file by itself: the clock starts for
    // it from the device's position, its length is read and the length rule
    // for Rewind and Forward applied, as after an open.
    void AdoptChainedFile();

    QString GetMCIErrorString(qint32 ErrorCode);

    // Tools -> Even Loudness: the device plays files at the track gain of
    // their tags exactly while the item is checked. No command string; the
    // file playing follows too, within half a second.
    void mEvenLoud_Toggled(bool checked);

    // "setaudio MP3Play volume to" followed directly by VolumeText.
    QString VolumeCommand() const;

private:
    int send(const QString &command, QString *reply = nullptr);
    // Where an open of sFileName plays from: resume's point when it names
    // that file and fits it, else 0.
    qint64 resumeFrom(const SongPoint &resume, const QString &song);
    // What follows the start of a file: the clock, its length, the length rule.
    void startClockAndReadLength();

    Form1 &m_form;
};

} // namespace tunvaro
