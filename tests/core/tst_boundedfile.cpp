/*
 * Tests the bounded file reader in three forms: readBoundedFile on a path, openRegularFile
 * followed by readBounded on its descriptor, and the FileDescriptor holder that owns a descriptor.
 * The data rows build a target in a temporary folder, such as bytes, a folder, a named pipe, a
 * sparse file or symbolic links, and then check either the bytes read or the refusal's kind and
 * message. A watchdog and a one-second clock make a read that blocks on a pipe, or reads a huge
 * file whole, fail instead of hang. The other slots open a file and then change it, pass a size
 * hint, move descriptors, interrupt a read with a signal and stand in for descriptor 0. Together
 * they check that the bound holds on the bytes actually read and that a descriptor is closed when
 * its holder goes.
 */
#include "../support/namedpipe.h"
#include "core/boundedfile.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

using namespace tunvaro;
using namespace tunvaro::test;

using Kind = FileRefusal::Kind;
// Registers Kind with the meta-type system so it can be a QTest column type and be fetched with
// QFETCH.
Q_DECLARE_METATYPE(FileRefusal::Kind)

namespace {

// What a row puts at the path it reads.
enum class Setup { None, Bytes, Folder, NamedPipe, Sparse, LinkToBytes, LinkToPipe, LinkLoop };

// Bytes that differ from position to position, so a read that skips, repeats
// or reorders any of them shows.
QByteArray pattern(qint64 size)
{
    // Qt::Uninitialized skips zero-filling, because the loop below sets every byte.
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Fails when the open fails and also on a short write. The file is closed when the QFile
    // leaves scope.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// 4 × 2^30 = 4,294,967,296 does not fit in 32 bits, so the shift is done in long long.
constexpr qint64 FourGiB = 4LL << 30;

} // namespace

// Each *_data slot supplies the rows for the slot of the same name without the suffix.
class TestBoundedFile : public QObject {
    Q_OBJECT

private slots:
    // Each row makes "target" in a temporary folder (or uses a path of its
    // own), then reads name with the bound. refused is empty for success;
    // a refusal gives its kind and the reason a message shows.
    void readBoundedFile_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<qint64>("size"); // of the bytes written, for Bytes and Sparse
        QTest::addColumn<QString>("name"); // relative to the folder, or absolute
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("reason");

        const QString target = QStringLiteral("target");
        // Rows made here succeed, so their kind and reason are never compared (see the refused
        // branch below).
        const auto ok = [&](const char *row, qint64 size, qint64 maxBytes) {
            QTest::newRow(row) << Setup::Bytes << size << target << maxBytes << false << Kind::ReadFailed
                               << QString();
        };
        const auto tooLarge = [](const char *bound) {
            return QStringLiteral("The file is larger than %1, more than is ever read of it.")
                .arg(QLatin1String(bound));
        };
        // strerror gives the system's text in the current locale, so the expected reason matches
        // what the reader reports for that errno.
        const auto system = [](int error) { return QString::fromLocal8Bit(::strerror(error)); };
        const QString folder = QStringLiteral("It is a folder, not a file.");
        const QString special = QStringLiteral("It is a named pipe, a device or a socket, not a file.");
        ok("exactly at the bound", 1000, 1000);
        ok("one under the bound", 999, 1000);
        ok("empty file, bound 0", 0, 0);
        ok("empty file, bound 10", 0, 10);
        // 200,000 bytes, as the row name says, are more than one read chunk, so the bytes must
        // join up across chunks without loss.
        ok("several read chunks, at the bound", 200'000, 200'000);
        // A bound below 0 reads as 0: only an empty file is whole.
        ok("empty file, bound -1", 0, -1);
        // The lowest qint64 must also come out as 0, not wrap around when negated or compared.
        ok("empty file, lowest bound", 0, std::numeric_limits<qint64>::min());
        QTest::newRow("one over the bound") << Setup::Bytes << qint64(1001) << target << qint64(1000) << true
                                            << Kind::TooLarge << tooLarge("1000 bytes");
        QTest::newRow("one byte, bound 0") << Setup::Bytes << qint64(1) << target << qint64(0) << true
                                           << Kind::TooLarge << tooLarge("0 bytes");
        // A negative bound is shown as "0 bytes" in the message, the value it is taken as.
        QTest::newRow("one byte, bound -1") << Setup::Bytes << qint64(1) << target << qint64(-1) << true
                                            << Kind::TooLarge << tooLarge("0 bytes");
        QTest::newRow("one byte, lowest bound")
            << Setup::Bytes << qint64(1) << target << std::numeric_limits<qint64>::min() << true
            << Kind::TooLarge << tooLarge("0 bytes");
        // 200,000 / 1024 = 195.3125, shown with two decimals as 195.31 KiB.
        QTest::newRow("several read chunks, one over")
            << Setup::Bytes << qint64(200'001) << target << qint64(200'000) << true << Kind::TooLarge
            << tooLarge("195.31 KiB");
        // resize makes a 4 GiB file with no bytes written. The refusal still has to come within
        // the one-second check in readBoundedFile. 1 << 20 = 1,048,576, shown as 1.00 MiB.
        QTest::newRow("sparse 4 GiB, bound 1 MiB") << Setup::Sparse << FourGiB << target << qint64(1 << 20)
                                                   << true << Kind::TooLarge << tooLarge("1.00 MiB");
        QTest::newRow("missing file") << Setup::None << qint64(0) << QStringLiteral("gone") << qint64(100)
                                      << true << Kind::NoSuchFile << system(ENOENT);
        QTest::newRow("missing folder") << Setup::None << qint64(0) << QStringLiteral("no/such/file")
                                        << qint64(100) << true << Kind::NoSuchFile << system(ENOENT);
        // "target" is a regular file, so a path through it fails with ENOTDIR, reported as
        // NoSuchFile.
        QTest::newRow("a file taken as a folder")
            << Setup::Bytes << qint64(3) << QStringLiteral("target/x") << qint64(100) << true
            << Kind::NoSuchFile << system(ENOTDIR);
        // An empty name stays empty (see path below), so the reader gets no path at all and fails
        // with ENOENT.
        QTest::newRow("empty name") << Setup::None << qint64(0) << QString() << qint64(100) << true
                                    << Kind::NoSuchFile << system(ENOENT);
        QTest::newRow("folder") << Setup::Folder << qint64(0) << target << qint64(100) << true
                                << Kind::NotARegularFile << folder;
        QTest::newRow("named pipe") << Setup::NamedPipe << qint64(0) << target << qint64(100) << true
                                    << Kind::NotARegularFile << special;
        // An absolute path, used as it stands; /dev/zero is a character device.
        QTest::newRow("device node") << Setup::None << qint64(0) << QStringLiteral("/dev/zero") << qint64(100)
                                     << true << Kind::NotARegularFile << special;
        // The link is followed: its target is read like any regular file, exactly at its bound of
        // 10.
        QTest::newRow("link to a file") << Setup::LinkToBytes << qint64(10) << QStringLiteral("link")
                                        << qint64(10) << false << Kind::ReadFailed << QString();
        QTest::newRow("link to a named pipe") << Setup::LinkToPipe << qint64(0) << QStringLiteral("link")
                                              << qint64(100) << true << Kind::NotARegularFile << special;
        // "link" and "other" point at each other. ELOOP is reported as ReadFailed, not as
        // NoSuchFile.
        QTest::newRow("links in a loop") << Setup::LinkLoop << qint64(0) << QStringLiteral("link")
                                         << qint64(100) << true << Kind::ReadFailed << system(ELOOP);
        // Cut at the NUL, the name would be "target", which exists.
        QTest::newRow("NUL inside the name")
            << Setup::Bytes << qint64(10) << target + QChar(u'\0') + QStringLiteral("/../other")
            << qint64(100) << true << Kind::NameHasNul
            << QStringLiteral("The file name holds a NUL character, which no file name can hold.");
    }
    void readBoundedFile()
    {
        QFETCH(Setup, setup);
        QFETCH(qint64, size);
        QFETCH(QString, name);
        QFETCH(qint64, maxBytes);
        QFETCH(bool, refused);
        QFETCH(Kind, kind);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString target = dir.filePath(QStringLiteral("target"));
        // A sparse row's bytes are never compared, so it writes none; for every other setup this
        // holds size pattern bytes (none when size is 0).
        const QByteArray written = setup == Setup::Sparse ? QByteArray() : pattern(size);
        switch (setup) {
        case Setup::None: break;
        case Setup::Bytes: QVERIFY(writeFile(target, written)); break;
        case Setup::Folder: QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("target"))); break;
        case Setup::NamedPipe: QVERIFY(makeNamedPipe(target)); break;
        // The braces give the QFile its own scope inside the case. resize extends the new file to
        // size without writing data.
        case Setup::Sparse: {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(size));
            break;
        }
        case Setup::LinkToBytes:
            QVERIFY(writeFile(target, written));
            // QFile::link makes a symbolic link named by its second argument that points at its
            // first.
            QVERIFY(QFile::link(target, dir.filePath(QStringLiteral("link"))));
            break;
        case Setup::LinkToPipe:
            QVERIFY(makeNamedPipe(target));
            QVERIFY(QFile::link(target, dir.filePath(QStringLiteral("link"))));
            break;
        case Setup::LinkLoop:
            // "link" is made pointing at "other" before "other" exists; the next line closes the
            // loop.
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("other")), dir.filePath(QStringLiteral("link"))));
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("link")), dir.filePath(QStringLiteral("other"))));
            break;
        }
        // dir.filePath of an empty name would give the folder's own path, so an empty name is kept
        // empty. Absolute names such as /dev/zero are also kept as they are.
        const QString path = name.isEmpty() || QDir::isAbsolutePath(name) ? name : dir.filePath(name);

        BoundedRead read;
        QElapsedTimer clock;
        clock.start();
        {
            // The watchdog is given the target path and one second. Its inner scope ends it before
            // the time is checked, and fired() tells whether it had to act during the read.
            PipeWatchdog watchdog(target, std::chrono::seconds(1));
            read = tunvaro::readBoundedFile(path, maxBytes);
            QVERIFY2(!watchdog.fired(), "the read blocked on a named pipe");
        }
        // The whole read, the sparse and pipe rows included, must take under a second.
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));

        QCOMPARE(read.refusal.has_value(), refused);
        // kind and reason are only compared for refused rows.
        if (refused) {
            QCOMPARE(read.refusal->kind, kind);
            QTEST(read.refusal->reason, "reason");
            // A refusal carries no partial bytes.
            QVERIFY(read.bytes.isEmpty());
        } else {
            QCOMPARE(read.bytes.size(), written.size());
            QVERIFY(read.bytes == written);
            // What is read is held in no more memory than it takes: a read
            // playlist stays in memory as long as it is open.
            QVERIFY2(read.bytes.capacity() <= written.size() + 64,
                qPrintable(QStringLiteral("%1 held for %2").arg(read.bytes.capacity()).arg(written.size())));
        }
    }

    // The bound holds on what is read, not only on the size seen at the
    // open: a file that grows afterwards is still refused past it.
    void growingFileIsCutAtTheBound()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("growing"));
        QVERIFY(writeFile(path, pattern(10)));
        // The size is taken at the open: 10 bytes.
        const OpenedFile opened = openRegularFile(path);
        QVERIFY(!opened.refusal);
        QCOMPARE(opened.size, 10);

        QFile more(path);
        QVERIFY(more.open(QIODevice::Append));
        // The file is now 10 + 91 = 101 bytes, one past the bound of 100 used below, although the
        // open saw only 10.
        QVERIFY(more.write(pattern(91)) == 91);
        more.close();

        // readBounded works on the already-open descriptor, so it sees what the file holds now,
        // not the size from the open.
        const BoundedRead read = readBounded(opened.descriptor, 100);
        QVERIFY(read.refusal);
        QCOMPARE(read.refusal->kind, Kind::TooLarge);
        QVERIFY(read.bytes.isEmpty());
    }

    // A size known from the status saves a read, but what the file holds
    // when it is read is what counts: one that grew since is read on to
    // its end, one that shrank up to its new end.
    void expectedSizeIsOnlyAHint_data()
    {
        QTest::addColumn<int>("written");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("bound");
        QTest::addColumn<int>("kept");
        // written is what the file holds, expected is the size hint passed to readBounded, and a
        // kept of -1 means a TooLarge refusal.
        QTest::newRow("as its status said") << 10 << 10 << 100 << 10;
        QTest::newRow("empty") << 0 << 0 << 100 << 0;
        QTest::newRow("grew since") << 70'000 << 10 << 100'000 << 70'000;
        // The hint of 5000 is over the bound of 100, but only the 10 bytes actually there count,
        // so the read is not refused.
        QTest::newRow("shrank since") << 10 << 5000 << 100 << 10;
        QTest::newRow("exactly the bound") << 100 << 100 << 100 << 100;
        // A hint of exactly the bound does not let the 101st byte through.
        QTest::newRow("grew past the bound") << 101 << 100 << 100 << -1;
    }

    void expectedSizeIsOnlyAHint()
    {
        QFETCH(int, written);
        QFETCH(int, expected);
        QFETCH(int, bound);
        QFETCH(int, kept);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("file"));
        QVERIFY(writeFile(path, pattern(written)));
        const OpenedFile opened = openRegularFile(path);
        QVERIFY(!opened.refusal);
        // The third argument is the size hint.
        const BoundedRead read = readBounded(opened.descriptor, bound, expected);
        if (kept < 0) {
            QVERIFY(read.refusal);
            QCOMPARE(read.refusal->kind, Kind::TooLarge);
            return;
        }
        QVERIFY(!read.refusal);
        // Compares the content, not only the length, so a read that stops at the hint would fail
        // the "grew since" row.
        QCOMPARE(read.bytes, pattern(kept));
    }

    // What the open gives besides the descriptor: the file's own status, and
    // a read-only descriptor that is not handed to child programs.
    void openedFileCarriesItsStatus()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("song.mp3"));
        QVERIFY(writeFile(path, pattern(1234)));
        // The 11 milliseconds check that sub-second time reaches modifiedNs.
        const QDateTime when(QDate(2021, 6, 7), QTime(8, 9, 10, 11), Qt::UTC);
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Sets the modification time that openRegularFile is expected to report.
            QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
        }

        const OpenedFile opened = openRegularFile(path);
        QVERIFY(!opened.refusal);
        QVERIFY(opened.descriptor.isOpen());
        QCOMPARE(opened.size, 1234);
        // modifiedNs is in nanoseconds: the milliseconds since the epoch times 1,000,000.
        QCOMPARE(opened.modifiedNs, when.toMSecsSinceEpoch() * 1'000'000LL);
        const int status = ::fcntl(opened.descriptor.get(), F_GETFL);
        QVERIFY(status >= 0);
        // O_ACCMODE masks out the access mode from the status flags.
        QCOMPARE(status & O_ACCMODE, O_RDONLY);
        // FD_CLOEXEC means the descriptor is closed in any program started with exec.
        QVERIFY(::fcntl(opened.descriptor.get(), F_GETFD) & FD_CLOEXEC);
    }

    void refusedOpenHoldsNoDescriptor()
    {
        QTemporaryDir dir;
        // Opening the temporary folder itself is refused as NotARegularFile, and the result then
        // holds no descriptor and a size of 0.
        const OpenedFile opened = openRegularFile(dir.path());
        QVERIFY(opened.refusal);
        QCOMPARE(opened.refusal->kind, Kind::NotARegularFile);
        QVERIFY(!opened.descriptor.isOpen());
        QCOMPARE(opened.size, 0);
    }

    void descriptorClosesOnceWhenMoved()
    {
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        {
            FileDescriptor first(fd);
            FileDescriptor second(std::move(first));
            // A moved-from holder is no longer open, so its destructor does not close the
            // descriptor.
            QVERIFY(!first.isOpen());
            QCOMPARE(second.get(), fd);
            FileDescriptor third;
            // Move assignment into an empty holder takes over the descriptor.
            third = std::move(second);
            QCOMPARE(third.get(), fd);
            // Still open here: none of the moves closed it.
            QVERIFY(::fcntl(fd, F_GETFD) >= 0);
        }
        // Once the holders are gone, fcntl on the number fails with EBADF, so the last holder
        // closed it on leaving scope.
        QCOMPARE(::fcntl(fd, F_GETFD), -1);
        QCOMPARE(errno, EBADF);
    }

    // A read interrupted by a signal goes on where it was: the bytes that
    // come after it are all there, none twice.
    void interruptedReadGoesOn()
    {
        int ends[2];
        QCOMPARE(::pipe(ends), 0);
        // readEnd owns the read end; the writer thread closes the write end itself.
        const FileDescriptor readEnd(ends[0]);
        struct sigaction quiet { };
        // A capture-less lambda converts to the plain function pointer that sa_handler needs.
        quiet.sa_handler = [](int) {};
        sigemptyset(&quiet.sa_mask);
        quiet.sa_flags = 0; // no SA_RESTART: the read returns EINTR
        struct sigaction before { };
        // The old action is kept so it can be put back once the test is done.
        QCOMPARE(::sigaction(SIGUSR1, &quiet, &before), 0);
        const pthread_t reader = ::pthread_self();
        // Timeline: at 50 ms a signal hits the reader blocked on the empty pipe; "abc" follows,
        // then a second signal, then "def". Closing the write end gives end of file, which ends
        // the read with six bytes.
        std::thread writer([reader, fd = ends[1]] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ::pthread_kill(reader, SIGUSR1);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            (void)!::write(fd, "abc", 3);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ::pthread_kill(reader, SIGUSR1);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            (void)!::write(fd, "def", 3);
            ::close(fd);
        });
        // Blocks in the main thread until the writer closes its end.
        const BoundedRead read = readBounded(readEnd, 100);
        // The join comes before the old action is restored, so both signals arrive while the quiet
        // handler is in place.
        writer.join();
        ::sigaction(SIGUSR1, &before, nullptr);
        QVERIFY(!read.refusal);
        QCOMPARE(read.bytes, QByteArray("abcdef"));
    }

    // Descriptor 0 is a descriptor like any other: held, read and closed.
    void descriptorZero()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("zero"));
        QVERIFY(writeFile(path, "in"));
        // Keeps a copy of standard input so it can be restored afterwards.
        const int savedInput = ::dup(0);
        QVERIFY(savedInput >= 0);
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        // fd must not be 0 here, since 0 is still open as standard input.
        QVERIFY(fd > 0);
        // Puts the file at descriptor 0; the extra number is closed so that only 0 refers to it.
        QCOMPARE(::dup2(fd, 0), 0);
        ::close(fd);
        {
            // 0 counts as an open descriptor and is not treated as "none".
            const FileDescriptor zero(0);
            QVERIFY(zero.isOpen());
            // The file is 2 bytes and the bound is 2, exactly at the bound.
            const BoundedRead read = readBounded(zero, 2);
            QVERIFY(!read.refusal);
            QCOMPARE(read.bytes, QByteArray("in"));
        }
        // Checked before dup2 reuses 0, and verified only after standard input is back, so a
        // failure does not leave it replaced.
        const bool closed = ::fcntl(0, F_GETFD) == -1;
        ::dup2(savedInput, 0);
        ::close(savedInput);
        QVERIFY(closed);
    }

    // Permissions do not hold for root, so the row only runs for others.
    void unreadableFileIsReadFailed()
    {
        if (::geteuid() == 0)
            QSKIP("root reads every file");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("locked"));
        QVERIFY(writeFile(path, pattern(5)));
        // Clears every permission bit, so the open fails for any user but root.
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
        const BoundedRead read = tunvaro::readBoundedFile(path, 100);
        QVERIFY(read.refusal);
        QCOMPARE(read.refusal->kind, Kind::ReadFailed);
        // The reason comes from the system, so only its presence is checked.
        QVERIFY(!read.refusal->reason.isEmpty());
    }
};

// Builds a main that runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestBoundedFile)
#include "tst_boundedfile.moc"
