#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace tunvaro::test {

// Folders and files whose whole path is as long as a test needs, up to and
// past the 4,096 bytes the system opens by path.

// Makes folders under base (an absolute path in ASCII) so that the deepest
// one's path, with its final "/", is exactly `bytes` long, and returns that
// path; empty when it cannot be made (base too long, mkdir refused). Names
// are runs of "d", at most 200 bytes each.
inline QString makeFolderOfLength(const QString &base, qsizetype bytes)
{
    QString folder = base;
    while (folder.size() + 1 < bytes) {
        // What is left after "/" and the final "/".
        const qsizetype left = bytes - folder.size() - 2;
        if (left < 1)
            return {}; // one byte short of another name: the caller picks another length
        const qsizetype name = left > 200 ? (left - 200 >= 2 ? 200 : left - 2) : left;
        folder += QLatin1Char('/') + QString(name, QLatin1Char('d'));
        if (!QDir().mkdir(folder) && !QDir(folder).exists())
            return {};
    }
    folder += QLatin1Char('/');
    return folder.size() == bytes ? folder : QString();
}

// Creates the empty file `name` in folder through a descriptor of the
// folder, so that folder + name may be longer than the system opens by
// path.
inline bool touchAt(const QString &folder, const QString &name)
{
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false;
    const int fd = ::openat(dir, QFile::encodeName(name).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ::close(dir);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// Removes everything inside the folder open as dir, however long its
// paths, through descriptors of each folder (the system removes nothing by
// a path past 4,096 bytes, and so neither can QTemporaryDir); closes dir.
inline void removeContentsOf(int dir)
{
    DIR *listing = ::fdopendir(dir);
    if (!listing) {
        ::close(dir);
        return;
    }
    while (const dirent *entry = ::readdir(listing)) {
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        const int sub = ::openat(::dirfd(listing), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub >= 0) {
            removeContentsOf(sub);
            ::unlinkat(::dirfd(listing), name, AT_REMOVEDIR);
        } else {
            ::unlinkat(::dirfd(listing), name, 0);
        }
    }
    ::closedir(listing);
}

// A temporary folder for paths longer than the system opens by path:
// emptied through descriptors when it goes, then removed.
class LongPathsDir : public QTemporaryDir {
public:
    ~LongPathsDir()
    {
        if (!isValid())
            return;
        const int dir = ::open(QFile::encodeName(path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0)
            removeContentsOf(dir);
    }
};

} // namespace tunvaro::test
