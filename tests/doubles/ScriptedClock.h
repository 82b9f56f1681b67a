#pragma once

#include "platform/Clock.h"

#include <QList>

#include <algorithm>

// A clock that returns the scripted local readings one after the other (the last one
// again once the script has run out) in a zone with a fixed offset from UTC.
class ScriptedClock final : public Clock {
public:
    ScriptedClock(const QList<QDateTime>& readings, int utcOffsetSeconds)
        : m_readings(readings), m_utcOffsetSeconds(utcOffsetSeconds)
    {
    }

    QDateTime now() override
    {
        return m_readings.at(std::min(m_next++, m_readings.size() - 1));
    }
    int utcOffsetSeconds(const QDateTime&) override { return m_utcOffsetSeconds; }

private:
    QList<QDateTime> m_readings;
    qsizetype m_next = 0;
    int m_utcOffsetSeconds;
};
