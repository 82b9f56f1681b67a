/*
 * Reads and opens files only after checking with fstat, on the descriptor just opened, that it is
 * a regular file, so the test applies to what was actually opened and not to whatever the path
 * names later. Failures come back as readable reasons, not errno values. IsRegularFile is only a
 * stat of the path.
 */
#include "platform/RegularFile.h"

#include "platform/FileDescriptor.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Gives whole mebibytes when the bound is at least 1 MiB, so 8 << 20 gives "8 MB" and any
// remainder of an uneven bound is dropped. Smaller bounds give the exact byte count.
QString TooLargeReason(qint64 maxBytes)
{
    return maxBytes >= (1 << 20)
        ? QStringLiteral("It is larger than %1 MB.").arg(maxBytes >> 20)
        : QStringLiteral("It is larger than %1 bytes.").arg(maxBytes);
}

} // namespace

FileContents ReadRegularFile(const QString& path, qint64 maxBytes)
{
    // Opening a FIFO without O_NONBLOCK waits for a writer; a terminal could become ours.
    const FileDescriptor file(::open(EncodeFileName(path).constData(),
                                     O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!file.isOpen())
        return {{}, SystemReason(errno)};
    struct stat status = {};
    if (::fstat(file.get(), &status) != 0)
        return {{}, SystemReason(errno)};
    if (!S_ISREG(status.st_mode))
        return {{}, NotRegularFileReason()};
    if (status.st_size > maxBytes)
        return {{}, TooLargeReason(maxBytes)};

    // The file may grow while it is read: never take more than the bound.
    QByteArray bytes(qsizetype(status.st_size), Qt::Uninitialized);
    qint64 used = 0;
    for (;;) {
        // The buffer starts at the size fstat reported. Each time it fills, it grows by 64 KiB but
        // never past maxBytes + 1, so a single byte beyond the bound is enough to reject the file.
        // For a 100-byte file the buffer of 100 fills, grows to 65636, the next read gives 0, and
        // the result is cut back to 100.
        if (used == bytes.size()) {
            if (used > maxBytes)
                return {{}, TooLargeReason(maxBytes)};
            bytes.resize(qsizetype(std::min(maxBytes + 1, used + 65536)));
        }
        const ssize_t got = ::read(file.get(), bytes.data() + used, size_t(bytes.size() - used));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return {{}, SystemReason(errno)};
        if (got == 0)
            break;
        used += got;
    }
    bytes.truncate(qsizetype(used));
    return {bytes, {}};
}

QString NotRegularFileReason()
{
    return QStringLiteral("It is not a regular file.");
}

// An empty path gives false without calling stat.
bool IsRegularFile(const QString& path)
{
    struct stat status = {};
    return !path.isEmpty() && ::stat(EncodeFileName(path).constData(), &status) == 0
        && S_ISREG(status.st_mode);
}

int OpenRegularFileForWriting(const QString& path, int flags, QString& error)
{
    const int fd = ::open(EncodeFileName(path).constData(),
                          (flags & ~O_TRUNC) | O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) {
        // A link (ELOOP), or a FIFO that no one reads (ENXIO).
        const int reason = errno;
        error = reason == ELOOP || reason == ENXIO ? NotRegularFileReason() : SystemReason(reason);
        return -1;
    }
    struct stat status = {};
    const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    if (!regular || ((flags & O_TRUNC) && ::ftruncate(fd, 0) != 0)) {
        error = regular ? SystemReason(errno) : NotRegularFileReason();
        ::close(fd);
        return -1;
    }
    return fd;
}
