#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// The player's own folders and the files it keeps in them, named here and
// nowhere else; and how every such file is read and written.
//
// The convention of their readers and writers: a reader gives the value the
// file holds and what stood at its path (KeptRead: the value is the file's
// "nothing kept" unless the state is Ours); a writer gives why nothing was
// written, empty when the file was written or needed no change.
namespace tunvaro {

enum class PlayerFolder {
    State, // $XDG_STATE_HOME, else ~/.local/state: what a run leaves for the next
    Config, // $XDG_CONFIG_HOME, else ~/.config: what the user chose
    Cache, // $XDG_CACHE_HOME, else ~/.cache: what can be made again
};

// The folder by the XDG rule: xdgHome (the folder's variable) when it is an
// absolute path, else the folder's default under home; a relative value is
// ignored, as the XDG rule says. "tunvaro" is added. Empty when neither
// gives an absolute folder.
QString playerFolderOf(PlayerFolder folder, const QString &xdgHome, const QString &home);
// The same from this process's environment and home folder.
QString playerFolder(PlayerFolder folder);

enum class PlayerFile {
    Resume, // the state folder's resume.json: where each playlist's song was left
    Rounds, // the state folder's rounds: each playlist's shuffle round
    SoundOutput, // the config folder's soundoutput.json: the sound output chosen
};
// The file in the folder given (as playerFolder gives it); empty for none.
QString playerFileIn(PlayerFile file, const QString &folder);
// The file in this process's folder; empty when there is none.
QString playerFile(PlayerFile file);

// What stands at a kept file's path.
enum class KeptState {
    Missing, // nothing (or no path): a new file is written there
    Ours, // a file of ours, read
    Corrupt, // a regular file that is not one of ours (or is larger than any of
             // ours): moved aside to <name>.bad before a new one is written
    Newer, // ours, of a newer format version: left as it is
    Refused, // a symbolic link, a named pipe, a folder, or a file that could not
             // be read: never read through, never written over
};

// What a reader of a kept file gives.
template <class T> struct KeptRead {
    T value {};
    KeptState state = KeptState::Missing;
};

// The bytes at path (state Ours: for the file's own reader to judge), or
// what stood there instead: Missing, Refused (the reason says why), Corrupt
// (larger than maxBytes). A symbolic link is not followed; a named pipe is
// never waited on.
struct KeptBytes {
    KeptState state = KeptState::Missing;
    QByteArray bytes;
    QString reason;
};
KeptBytes readKeptBytes(const QString &path, qint64 maxBytes);

// One change of a kept file, made under its lock (a lock file beside it,
// "<name>.lock", waited for at most lockWaitMs): what stands at path is
// read (readKeptBytes), change tells what it was, as the file's own reader
// judges it, and what to write in its place (nullopt: nothing to write),
// and that is written. Newer and Refused files are left as they are; a
// Corrupt one is moved aside to "<name>.bad" first. The reason nothing was
// written; empty when written or when change gave nothing to write.
struct KeptChange {
    KeptState found = KeptState::Missing;
    std::optional<QByteArray> bytes;
};
QString changeKeptFile(const QString &path, qint64 maxBytes, int lockWaitMs,
    const std::function<KeptChange(const KeptBytes &read)> &change);

// How long a change waits for another player's change of the same file.
inline constexpr int KeptFileLockWaitMs = 1000;

} // namespace tunvaro
