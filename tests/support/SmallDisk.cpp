/*
 * Mounts a tmpfs of a given size at a temporary folder, and can fill it or remount it read-only,
 * recording in m_error why a step failed. The constructor's mount must succeed before fill() or
 * makeReadOnly() act on the tmpfs; the destructor unmounts only what it mounted.
 */
#include "support/SmallDisk.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

namespace {

QString SystemError(const QString& what)
{
    // Reads errno here, so it must be called right after the failing call, before anything else
    // can change it.
    return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

SmallDisk::SmallDisk(qint64 sizeBytes)
{
    if (!m_mountPoint.isValid()) {
        m_error = QStringLiteral("No temporary folder for the small disk");
        return;
    }
    // mode=0700 sets the permissions of the mount's root folder.
    const QByteArray options = "size=" + QByteArray::number(sizeBytes) + ",mode=0700";
    m_mounted = ::mount("tmpfs", QFile::encodeName(path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                        options.constData())
        == 0;
    if (!m_mounted)
        m_error = SystemError(QStringLiteral("Cannot mount a small tmpfs (run the test as root or under `unshare -rm`)"));
}

SmallDisk::~SmallDisk()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(path()).constData(), MNT_DETACH);
}

bool SmallDisk::fill()
{
    QFile filler(filePath(QStringLiteral("filler")));
    // Unbuffered, so each write reaches the disk at once and a full disk shows in the value it
    // returns.
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        m_error = filler.errorString();
        return false;
    }
    const QByteArray block(4096, 'f');
    // Whole blocks first, then the bytes that still fit.
    while (filler.write(block) == block.size()) {
    }
    // After the last whole block fails, single bytes fill the part of a block that is still free.
    while (filler.write("f", 1) == 1) {
    }
    return true;
}

bool SmallDisk::makeReadOnly()
{
    if (::mount(nullptr, QFile::encodeName(path()).constData(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                nullptr)
        != 0) {
        m_error = SystemError(QStringLiteral("Cannot make the small disk read-only"));
        return false;
    }
    return true;
}
