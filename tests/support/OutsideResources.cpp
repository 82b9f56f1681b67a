#include "support/OutsideResources.h"

#include <QFile>
#include <QImage>
#include <QWidget>

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void WriteRedPicture(const QString& path)
{
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(Qt::red);
    picture.save(path, "PNG");
}

int RedPixels(QWidget* widget)
{
    const QImage image = widget->grab().toImage();
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
        }
    return red;
}

WatchedFifo::WatchedFifo(const QString& path) : m_path(path)
{
    const QByteArray name = QFile::encodeName(path);
    ::mkfifo(name.constData(), 0600);
    // Opening the writing end without waiting succeeds only while a reader has it open
    // or is waiting for a writer.
    m_watcher = std::thread([this, name] {
        while (!m_stopping) {
            const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                m_opened = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
}

WatchedFifo::~WatchedFifo()
{
    m_stopping = true;
    m_watcher.join();
    QFile::remove(m_path);
}
