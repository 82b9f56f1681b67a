#pragma once

#include "platform/FileNames.h"

#include <QFileInfo>
#include <QString>

#include <fcntl.h>
#include <unistd.h>

// An open file descriptor, closed when the object goes.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }

private:
    int m_fd;
};

// Makes a rename into the folder holding `path` durable: a file written to a temporary
// name and renamed into place is then there after a crash or a power cut.
inline void SyncFolderOf(const QString& path)
{
    const FileDescriptor folder(::open(EncodeFileName(QFileInfo(path).absolutePath()).constData(),
                                       O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.isOpen())
        ::fsync(folder.get());
}
