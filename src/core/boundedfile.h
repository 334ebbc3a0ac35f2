#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tunvaro {

// Opening and reading files whose names come from outside (a playlist, a
// folder scan, the command line) without ever blocking or reading without
// end. A name is checked on the descriptor it opened, never by a status
// taken before the open, so a regular file swapped for a named pipe in
// between is still refused; the open itself never waits for a pipe's writer.

// Owns one descriptor and closes it when it goes; -1 holds none.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd)
        : m_fd(fd)
    {
    }
    ~FileDescriptor();
    FileDescriptor(FileDescriptor &&other) noexcept;
    FileDescriptor &operator=(FileDescriptor &&other) noexcept;
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;

    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Why a file was not opened or read. reason is a sentence for a message
// box, the system's own words where the system gave the refusal.
struct FileRefusal {
    enum class Kind { NoSuchFile, NotARegularFile, TooLarge, NameHasNul, ReadFailed };
    Kind kind;
    QString reason;
};

// A regular file opened read-only, with its status taken from the open
// descriptor. With a refusal the descriptor is closed and the rest is 0.
struct OpenedFile {
    FileDescriptor descriptor;
    qint64 size = 0;
    qint64 modifiedNs = 0; // nanoseconds since the epoch
    std::optional<FileRefusal> refusal;
};

// Opens path read-only, without becoming its controlling terminal and
// without waiting (O_NONBLOCK, which reads of a regular file ignore).
// Refused: a name holding a NUL (NameHasNul: the system would read a shorter
// name), an empty or missing name (NoSuchFile), anything but a regular file
// after the open (NotARegularFile), any other failure of the open
// (ReadFailed, e.g. no permission).
OpenedFile openRegularFile(const QString &path);

// The bytes of a file, or why there are none.
struct BoundedRead {
    QByteArray bytes;
    std::optional<FileRefusal> refusal;
};

// The whole of the regular file at path, refused as openRegularFile refuses
// and, when it holds more than maxBytes (exactly maxBytes is read), as
// TooLarge. A file that grows while it is read is still cut off at
// maxBytes + 1, so no more than that is ever held.
BoundedRead readBoundedFile(const QString &path, qint64 maxBytes);

// The rest of an open descriptor from where it stands, with the same bound:
// more than maxBytes is TooLarge, a failing read ReadFailed. expectedSize,
// when not -1, is what its status says is left: a read that stops short
// exactly there ends the file without one more call.
BoundedRead readBounded(const FileDescriptor &file, qint64 maxBytes, qint64 expectedSize = -1);

// What writeWholeFile may write over.
enum class WriteOver {
    // A user's file (a playlist): a symbolic link is written through to
    // its target, which stays where the user keeps it.
    UsersFile,
    // One of the player's own files: a symbolic link, a named pipe or
    // anything else but a regular file standing at path is refused, never
    // written through nor replaced.
    RegularFileOnly,
};

// Writes bytes as the whole of the file at path, into a folder that is
// there: written beside it and renamed over it, so that a failure at any
// point leaves what was there before. Unbuffered and written until all is
// down, so that a short write (a full disk) is a failure, with the reason
// the system gave for it. The reason of a failure; empty when written.
QString writeWholeFile(const QString &path, const QByteArray &bytes, WriteOver over);

} // namespace tunvaro
