#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into a call of `onQuit` on the GUI thread (through a pipe
// that the signal handler writes to), so logging out of the desktop or Ctrl+C closes
// the window the same way the user would. One instance at a time.
class QuitSignals final : public QObject {
public:
    explicit QuitSignals(std::function<void()> onQuit);
    ~QuitSignals() override;

private:
    std::function<void()> m_onQuit;
    QSocketNotifier* m_notifier = nullptr;
};
