#pragma once

#include <QString>
#include <QTemporaryDir>

// A small tmpfs mounted at a temporary folder for the life of the object: a disk that
// can really be filled, or made read-only, to test what a write does then. Mounting
// needs root, or a user and mount namespace of one's own (`unshare -rm ctest ...`);
// where it is not possible, the test skips:
//
//     SmallDisk disk(64 * 1024);
//     SKIP_UNLESS_MOUNTED(disk);
//
// Root writes to files whatever their permissions, so only a read-only mount makes a
// file that root cannot change.
class SmallDisk {
public:
    explicit SmallDisk(qint64 sizeBytes);
    ~SmallDisk(); // unmounts, also while files on the disk are still open
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool isMounted() const { return m_mounted; }
    // Why the disk is not mounted, or why the last call failed.
    const QString& error() const { return m_error; }

    // The mount point, without a trailing "/".
    QString path() const { return m_mountPoint.path(); }
    QString filePath(const QString& name) const { return m_mountPoint.filePath(name); }

    // Takes all the room that is left with a file of its own ("filler"), so that the
    // next write that needs a block of its own fails with "No space left on device".
    bool fill();
    // Mounts the disk again, read-only; fails while a file on it is open for writing.
    bool makeReadOnly();

private:
    QTemporaryDir m_mountPoint;
    bool m_mounted = false;
    QString m_error;
};

#define SKIP_UNLESS_MOUNTED(disk)                                                          \
    do {                                                                                   \
        if (!(disk).isMounted())                                                           \
            QSKIP(qPrintable((disk).error()));                                             \
    } while (false)
