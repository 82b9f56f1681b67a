#pragma once

#include <QString>

#include <atomic>
#include <thread>

class QWidget;

// Files that text from outside may name, and ways to see whether they were read.

// Writes a 64 x 64 picture in plain red, so that a grab shows whether it was drawn.
void WriteRedPicture(const QString& path);

// The pixels of a widget that are plainly red.
int RedPixels(QWidget* widget);

// A FIFO that notices whether anyone opens it for reading. Whoever does is let go at
// once (it reads an end of file), so a test that fails does not hang.
class WatchedFifo {
public:
    explicit WatchedFifo(const QString& path);
    ~WatchedFifo();
    WatchedFifo(const WatchedFifo&) = delete;
    WatchedFifo& operator=(const WatchedFifo&) = delete;

    bool opened() const { return m_opened; }

private:
    QString m_path;
    std::atomic<bool> m_opened{false};
    std::atomic<bool> m_stopping{false};
    std::thread m_watcher;
};
