#include "platform/Clock.h"

QDateTime SystemClock::now()
{
    return QDateTime::currentDateTime();
}

int SystemClock::utcOffsetSeconds(const QDateTime& local)
{
    return local.toLocalTime().offsetFromUtc();
}
