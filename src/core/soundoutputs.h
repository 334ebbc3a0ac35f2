#pragma once

#include "core/playerfiles.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <utility>

namespace tunvaro {

// A sound output the system offers (Tools -> Sound Output lists them).
// id names the same output from one run to the next: its display name and
// the device's identifying properties (soundOutputId). The empty id is
// "Automatic": the engine's own choice of output.
struct SoundOutput {
    QString id;
    QString name; // as the menu shows it

    bool operator==(const SoundOutput &) const = default;
};

// The device properties that tell one output from another, in the order an
// id lists them.
inline constexpr const char *SoundOutputIdKeys[]
    = { "object.path", "device.name", "api.alsa.path", "node.name", "device.string" };

// The name a menu shows for an output: its display name; "?" for none.
QString soundOutputName(const QString &displayName);

// The id of an output: its name (soundOutputName), then "key=value" for each
// of the identifying properties given that has a value, in the order of
// SoundOutputIdKeys, one a line. Never empty.
QString soundOutputId(const QString &name, const QList<std::pair<QString, QString>> &properties);

// The output to play to after the outputs present were listed. A listing
// may be partial (outputs still being found, or plugged in later), so none
// is final:
//   waiting: the choice kept from an earlier run, until it is first listed
//            ("" once in use, or once the user chose);
//   inUse:   the output in use ("" Automatic).
// An output in use that is listed stays in use; one gone falls back to
// Automatic (""), and fellBack tells the user once; Automatic stays then,
// even should it come back. While Automatic is in use, the waiting choice
// is taken as soon as it is listed, with no message while it is missing.
struct OutputAfterListing {
    QString inUse;
    bool fellBack = false;

    bool operator==(const OutputAfterListing &) const = default;
};
OutputAfterListing outputOnListing(
    const QString &waiting, const QString &inUse, const QList<SoundOutput> &present);

// The config file that keeps the choice, and its bound: a file larger than
// MaxSoundOutputFile bytes is refused unread, like one that is not a JSON
// object with a string "output" (or holds a control character other than a
// line feed in it); each of those reads as Automatic.
inline constexpr qint64 MaxSoundOutputFile = 16 * 1024;
QString soundOutputOfBytes(const QByteArray &bytes);
QByteArray bytesOfSoundOutput(const QString &id);

// Reads the kept choice from path (readKeptBytes): "" (Automatic) unless
// the file is one of ours. Never follows a symbolic link nor waits on a
// named pipe.
KeptRead<QString> readSoundOutputFile(const QString &path);
// Writes id to path, making the folder (changeKeptFile: a corrupt file is
// moved aside first; a symbolic link or anything but a regular file is
// left as it is). Why nothing was written; empty when written or when the
// file holds id already.
QString writeSoundOutputFile(const QString &path, const QString &id);

// The window is told the outputs present through this signal, as values,
// from whatever thread the device notices a change on. Looking for outputs
// may load every sound library of the system into the process for good, so
// the device looks only once the window wants them (want(): the menu is
// opened, or an output was kept from an earlier run); it lists them from
// then on, and at least once.
class SoundOutputWatch : public QObject {
    Q_OBJECT

public:
    void want() { emit wanted(); }

signals:
    // serial grows by one with each listing, taken with the list itself:
    // listings told from several threads may arrive out of order, and one of
    // a lower serial than one already taken is older and is to be dropped.
    void listed(const QList<tunvaro::SoundOutput> &present, quint64 serial);
    // The output of id, chosen, failed while it was still listed (its sound
    // server refused it): the engine plays at its own choice from now on.
    void gaveUp(const QString &id);
    void wanted();
};

} // namespace tunvaro

Q_DECLARE_METATYPE(tunvaro::SoundOutput)
