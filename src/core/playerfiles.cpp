/*
 * Finds the player's folders by the XDG rule, names the files kept in them, and reads and rewrites
 * those files. Two lookup tables, keyed by folder and by file, give the variable, the default
 * under home and the file name. An empty folder flows through playerFileIn as an empty path, which
 * readKeptBytes treats as Missing and changeKeptFile refuses. readKeptBytes checks the path with
 * lstat before reading it, so a link is reported rather than followed. changeKeptFile locks,
 * reads, lets the caller decide what to write, moves a corrupt file aside and writes the whole
 * file.
 */
#include "core/playerfiles.h"

#include "core/boundedfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <cerrno>
#include <cstdio>

#include <sys/stat.h>

namespace tunvaro {

namespace {

const QString PlayerName = QStringLiteral("tunvaro");

// Empty and relative values such as "music" do not start with '/', so playerFolderOf passes over
// them.
bool isAbsolute(const QString &path)
{
    return path.startsWith(QLatin1Char('/'));
}

struct FolderRule {
    const char *variable;
    const char *underHome;
};

FolderRule ruleOf(PlayerFolder folder)
{
    switch (folder) {
    case PlayerFolder::State: return { "XDG_STATE_HOME", "/.local/state" };
    case PlayerFolder::Config: return { "XDG_CONFIG_HOME", "/.config" };
    case PlayerFolder::Cache: return { "XDG_CACHE_HOME", "/.cache" };
    }
    Q_UNREACHABLE();
}

struct FileRule {
    PlayerFolder folder;
    QLatin1String name;
};

FileRule ruleOf(PlayerFile file)
{
    switch (file) {
    case PlayerFile::Resume: return { PlayerFolder::State, QLatin1String("resume.json") };
    case PlayerFile::Rounds: return { PlayerFolder::State, QLatin1String("rounds") };
    case PlayerFile::SoundOutput: return { PlayerFolder::Config, QLatin1String("soundoutput.json") };
    }
    Q_UNREACHABLE();
}

} // namespace

// For State, an empty xdgHome and a home of "/home/u" give "/home/u/.local/state/tunvaro"; an
// xdgHome of "/x/" gives "/x/tunvaro", because cleanPath folds the doubled slash.
QString playerFolderOf(PlayerFolder folder, const QString &xdgHome, const QString &home)
{
    QString base;
    if (isAbsolute(xdgHome))
        base = xdgHome;
    else if (isAbsolute(home))
        base = home + QLatin1String(ruleOf(folder).underHome);
    else
        return QString();
    return QDir::cleanPath(base + QLatin1Char('/') + PlayerName);
}

QString playerFolder(PlayerFolder folder)
{
    return playerFolderOf(folder, qEnvironmentVariable(ruleOf(folder).variable), QDir::homePath());
}

QString playerFileIn(PlayerFile file, const QString &folder)
{
    if (folder.isEmpty())
        return QString();
    return folder + QLatin1Char('/') + ruleOf(file).name;
}

QString playerFile(PlayerFile file)
{
    return playerFileIn(file, playerFolder(ruleOf(file).folder));
}

// lstat looks at the link itself, so a symbolic link is refused before readBoundedFile could open
// what it points to. A path that does not exist (ENOENT) stays Missing with no reason.
KeptBytes readKeptBytes(const QString &path, qint64 maxBytes)
{
    KeptBytes kept;
    if (path.isEmpty())
        return kept;
    struct stat status { };
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) {
        const int error = errno;
        if (error == ENOENT)
            return kept;
        kept.state = KeptState::Refused;
        kept.reason = qt_error_string(error);
        return kept;
    }
    if (S_ISLNK(status.st_mode)) {
        kept.state = KeptState::Refused;
        kept.reason = QStringLiteral("It is a symbolic link, which is never read or written through.");
        return kept;
    }
    BoundedRead read = readBoundedFile(path, maxBytes);
    if (!read.refusal) {
        kept.state = KeptState::Ours;
        kept.bytes = std::move(read.bytes);
        return kept;
    }
    switch (read.refusal->kind) {
    // The file passed lstat but was gone by the time it was read, so it is reported like a path
    // that never existed.
    case FileRefusal::Kind::NoSuchFile: return KeptBytes {}; // gone since
    case FileRefusal::Kind::TooLarge: kept.state = KeptState::Corrupt; break;
    default: kept.state = KeptState::Refused; break;
    }
    kept.reason = read.refusal->reason;
    return kept;
}

QString changeKeptFile(const QString &path, qint64 maxBytes, int lockWaitMs,
    const std::function<KeptChange(const KeptBytes &read)> &change)
{
    if (path.isEmpty())
        return QStringLiteral("No folder is known for it.");
    const QString folder = QFileInfo(path).absolutePath();
    // When the folder does not exist, change is called once with empty bytes, and again under the
    // lock if it asks for a write. So change must give the same answer when it is called twice. A
    // folder is made only when something will be written into it.
    if (!QFileInfo(folder).isDir()) {
        // Nothing is made for a change that writes nothing into no file.
        if (!change(KeptBytes {}).bytes)
            return QString();
        if (!QDir().mkpath(folder))
            return QStringLiteral("The folder %1 could not be made.").arg(folder);
    }
    // Another player may be changing the same file: each reads what the
    // other wrote and changes only its own part of it.
    QLockFile lock(path + QStringLiteral(".lock"));
    // LockFailedError means another holder kept the lock for the whole wait. Any other error means
    // the lock file itself could not be made.
    if (!lock.tryLock(lockWaitMs)) {
        return lock.error() == QLockFile::LockFailedError
            ? QStringLiteral("Another player held it for more than %1 ms.").arg(lockWaitMs)
            : QStringLiteral("Its lock file %1.lock could not be made.").arg(path);
    }
    const KeptBytes read = readKeptBytes(path, maxBytes);
    const KeptChange next = change(read);
    // Newer and Refused return before anything is moved or written. The message for Refused
    // carries the reason from the read.
    switch (next.found) {
    case KeptState::Newer:
        return QStringLiteral("It was written by a newer version of the player, and is left as it is.");
    case KeptState::Refused: return read.reason + QStringLiteral(" It is left as it is.");
    case KeptState::Missing:
    case KeptState::Ours:
    case KeptState::Corrupt: break;
    }
    if (!next.bytes)
        return QString();
    if (next.found == KeptState::Corrupt) {
        // Kept for whoever wants to look at it, never silently replaced.
        const QString aside = path + QStringLiteral(".bad");
        // rename works on the path itself, so the corrupt file is kept under "<name>.bad". Any
        // file that already stands at that name is replaced.
        if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0)
            return QStringLiteral(
                "It is not one of the player's files, and could not be moved aside to %1: %2")
                .arg(aside, qt_error_string(errno));
    }
    return writeWholeFile(path, *next.bytes, WriteOver::RegularFileOnly);
}

} // namespace tunvaro
