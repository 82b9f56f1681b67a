#include "launcher/DbgUnit.h"

#include "platform/LumoraError.h"
#include "platform/RegularFile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

const std::array<QString, 6> kDebugSwitches = {
    QStringLiteral("-Debug"), QStringLiteral("-debug"), QStringLiteral("-DEBUG"),
    QStringLiteral("/Debug"), QStringLiteral("/debug"), QStringLiteral("/DEBUG"),
};

const QByteArray kSeparatorLine = QByteArray(57, '-') + "\r\n";

[[noreturn]] void RaiseFileError(const QString& path, const QString& reason)
{
    throw LumoraError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, reason));
}

[[noreturn]] void RaiseFileError(const QString& path, int error)
{
    RaiseFileError(path, QString::fromLocal8Bit(std::strerror(error)));
}

// Writes `bytes` in one open-write-close; `flags` decide whether the file is created
// or must already exist. Bytes are written whole or not at all: when the disk fills up
// part-way, the file is cut back to the size it had, so no half entry is ever left.
// The log is a regular file of the package's folder, never a link out of it.
void WriteToFile(const QString& path, int flags, const QByteArray& bytes)
{
    QString reason;
    const int fd = OpenRegularFileForWriting(path, flags, reason);
    if (fd < 0)
        RaiseFileError(path, reason);
    const off_t start = ::lseek(fd, 0, SEEK_END);
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            if (start >= 0)
                (void)::ftruncate(fd, start);
            ::close(fd);
            RaiseFileError(path, error);
        }
        written += n;
    }
    if (::close(fd) != 0)
        RaiseFileError(path, errno);
}

} // namespace

QString GetDebugLogFileName(const QString& executablePath)
{
    return executablePath.left(executablePath.lastIndexOf('/')) + QStringLiteral("/Debug-0.log");
}

void InitDebugLog(const QStringList& arguments, const QString& executablePath)
{
    for (const QString& argument : arguments) {
        if (std::find(kDebugSwitches.begin(), kDebugSwitches.end(), argument) != kDebugSwitches.end()) {
            DebugEnabled = true;
            break;
        }
    }
    if (!DebugEnabled)
        return;
    DebugLogFile = GetDebugLogFileName(executablePath);
    WriteToFile(DebugLogFile, O_CREAT | O_TRUNC, kSeparatorLine);
}

void FinalizeDebugLog()
{
    DebugLogFile.clear();
}

void WriteDebugLog(const QString& message)
{
    if (!DebugEnabled)
        return;
    // Appending needs the file to exist: a log deleted while the program runs is an error.
    WriteToFile(DebugLogFile, O_APPEND, message.toUtf8() + "\r\n" + kSeparatorLine);
}
