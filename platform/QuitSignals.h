#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into a call of `onQuit` on the GUI thread (through a pipe
// that the signal handler writes to), so logging out of the desktop or Ctrl+C closes
// the window the same way the user would. When the GUI thread is busy and has not
// answered 2 seconds after the signal, or when the object still exists 3 seconds after
// it answered, the process ends by the signal itself: a quit signal always ends the
// program within seconds, also where a loaded machine makes everything slow. One
// instance at a time.
class QuitSignals final : public QObject {
public:
    explicit QuitSignals(std::function<void()> onQuit);
    ~QuitSignals() override;

private:
    std::function<void()> m_onQuit;
    QSocketNotifier* m_notifier = nullptr;
};
