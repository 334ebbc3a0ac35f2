#include "core/boundedfile.h"

#include <QFile>
#include <QLocale>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tunvaro {

namespace {

FileRefusal refusal(FileRefusal::Kind kind, const QString &reason)
{
    return FileRefusal { kind, reason };
}

FileRefusal openFailure(int error)
{
    if (error == ENOENT || error == ENOTDIR)
        return refusal(FileRefusal::Kind::NoSuchFile, qt_error_string(error));
    return refusal(FileRefusal::Kind::ReadFailed, qt_error_string(error));
}

FileRefusal notRegular(mode_t mode)
{
    return refusal(FileRefusal::Kind::NotARegularFile,
        S_ISDIR(mode) ? QStringLiteral("It is a folder, not a file.")
                      : QStringLiteral("It is a named pipe, a device or a socket, not a file."));
}

FileRefusal tooLarge(qint64 maxBytes)
{
    return refusal(FileRefusal::Kind::TooLarge,
        QStringLiteral("The file is larger than %1, more than is ever read of it.")
            .arg(QLocale::c().formattedDataSize(maxBytes)));
}

} // namespace

FileDescriptor::~FileDescriptor()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

FileDescriptor::FileDescriptor(FileDescriptor &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
{
}

FileDescriptor &FileDescriptor::operator=(FileDescriptor &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

OpenedFile openRegularFile(const QString &path)
{
    OpenedFile opened;
    if (path.contains(QChar(u'\0'))) {
        opened.refusal = refusal(FileRefusal::Kind::NameHasNul,
            QStringLiteral("The file name holds a NUL character, which no file name can hold."));
        return opened;
    }
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty()) {
        opened.refusal = openFailure(ENOENT);
        return opened;
    }
    // O_NONBLOCK: opening a named pipe for reading would otherwise wait for a
    // writer, before fstat below could say what it is.
    FileDescriptor file(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!file.isOpen()) {
        opened.refusal = openFailure(errno);
        return opened;
    }
    struct stat status { };
    if (::fstat(file.get(), &status) != 0) {
        opened.refusal = refusal(FileRefusal::Kind::ReadFailed, qt_error_string(errno));
        return opened;
    }
    if (!S_ISREG(status.st_mode)) {
        opened.refusal = notRegular(status.st_mode);
        return opened;
    }
    // O_NONBLOCK stays set: reads of a regular file never wait on it, and
    // clearing it would cost two more calls for every file a scan opens.
    opened.descriptor = std::move(file);
    opened.size = status.st_size;
    opened.modifiedNs = status.st_mtim.tv_sec * 1'000'000'000LL + status.st_mtim.tv_nsec;
    return opened;
}

BoundedRead readBounded(const FileDescriptor &file, qint64 maxBytes, qint64 expectedSize)
{
    BoundedRead result;
    if (!file.isOpen()) {
        result.refusal = refusal(FileRefusal::Kind::ReadFailed, qt_error_string(EBADF));
        return result;
    }
    maxBytes = std::max<qint64>(maxBytes, 0);
    // One byte past the bound tells a file of exactly maxBytes from a larger
    // one; the buffer grows with what is read, not with what a status says.
    const qint64 limit = maxBytes + 1;
    constexpr qint64 Chunk = 64 * 1024;
    qint64 total = 0;
    while (total < limit) {
        // A file whose size is known is read in one call that asks for a
        // byte more; it ends there when that byte is not given.
        const qint64 want
            = std::min(total == 0 && expectedSize >= 0 ? expectedSize + 1 : Chunk, limit - total);
        result.bytes.resize(total + want);
        const ssize_t got = ::read(file.get(), result.bytes.data() + total, static_cast<size_t>(want));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int error = errno;
            result.bytes.clear();
            result.refusal = refusal(FileRefusal::Kind::ReadFailed, qt_error_string(error));
            return result;
        }
        if (got == 0)
            break;
        total += got;
        if (got < want && expectedSize >= 0 && total == expectedSize)
            break;
    }
    result.bytes.resize(total);
    // Grown a chunk at a time, the buffer may hold twice what was read; what
    // is read is often kept (another program's playlist, for writing back).
    result.bytes.squeeze();
    if (total > maxBytes) {
        result.bytes.clear();
        result.refusal = tooLarge(maxBytes);
    }
    return result;
}

BoundedRead readBoundedFile(const QString &path, qint64 maxBytes)
{
    OpenedFile opened = openRegularFile(path);
    if (opened.refusal)
        return BoundedRead { {}, opened.refusal };
    // Refused from the status alone when it is plainly too large, so a sparse
    // file of gigabytes is not read up to the bound first.
    if (opened.size > std::max<qint64>(maxBytes, 0))
        return BoundedRead { {}, tooLarge(std::max<qint64>(maxBytes, 0)) };
    return readBounded(opened.descriptor, maxBytes, opened.size);
}

QString writeWholeFile(const QString &path, const QByteArray &bytes, WriteOver over)
{
    if (over == WriteOver::RegularFileOnly) {
        struct stat status { };
        if (::lstat(QFile::encodeName(path).constData(), &status) == 0 && !S_ISREG(status.st_mode)) {
            return S_ISLNK(status.st_mode)
                ? QStringLiteral("It is a symbolic link, which is never written through.")
                : notRegular(status.st_mode).reason;
        }
    }
    // Written beside the target and renamed over it on commit.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    // Unbuffered and written until all is down: a buffered flush takes a
    // short write (a full disk) for success, and only the write after a
    // short one says why it fails.
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 now = file.write(bytes.constData() + written, bytes.size() - written);
        if (now <= 0)
            break;
        written += now;
    }
    if (written < bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return QString();
}

} // namespace tunvaro
