#pragma once

#include <QDateTime>

// The system clock and the local time zone. Every reading is a new look at the clock,
// so two calls may return different moments.
class Clock {
public:
    virtual ~Clock() = default;

    // The current local date and time.
    virtual QDateTime now() = 0;

    // The local time zone's offset from Coordinated Universal Time at the local moment
    // `local`, in seconds (positive east of Greenwich).
    virtual int utcOffsetSeconds(const QDateTime& local) = 0;
};

class SystemClock final : public Clock {
public:
    QDateTime now() override;
    int utcOffsetSeconds(const QDateTime& local) override;
};
