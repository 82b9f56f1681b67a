#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

// Deals with each modal window as a user would while it exists: every 10 ms, `act` gets
// the active modal window, if there is one.
class ModalDriver {
public:
    explicit ModalDriver(const std::function<void(QWidget* modal)>& act)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [act] {
            if (QWidget* modal = QApplication::activeModalWidget())
                act(modal);
        });
        m_timer.start(10);
    }

private:
    QTimer m_timer;
};
