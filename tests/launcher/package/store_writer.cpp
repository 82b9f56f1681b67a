// A launcher that writes to the per-user store in a loop, for the store's stress tests:
//
//   store-writer <store file> <writer name> [seconds]
//
// It writes the values of StressValues.h under its own key, going on from the last write
// found there, for the given seconds or until it is killed. It prints "writing" when it
// begins and the last write's number when it ends; a failed write ends it with its error
// and exit code 1.
#include "StressValues.h"

#include "platform/LumoraError.h"

#include <QDeadlineTimer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: store-writer <store file> <writer name> [seconds]\n");
        return 2;
    }
    RegistryStore store(QString::fromLocal8Bit(argv[1]));
    const QString writer = QString::fromLocal8Bit(argv[2]);
    const QDeadlineTimer deadline =
        argc == 4 ? QDeadlineTimer(std::chrono::seconds(std::atoi(argv[3]))) : QDeadlineTimer(QDeadlineTimer::Forever);
    const QString key = WriterKey(writer);
    int number = 0;
    try {
        number = LastWrite(store, writer);
        if (!store.createKey(key))
            throw LumoraError(QStringLiteral("Cannot create the key %1").arg(key));
        std::printf("writing\n");
        std::fflush(stdout);
        while (!deadline.hasExpired()) {
            ++number;
            store.writeString(key, QStringLiteral("Payload"), Payload(number));
            store.writeInteger(key, SlotName(number), number);
        }
    } catch (const LumoraError& error) {
        std::fprintf(stderr, "%s: write %d: %s\n", argv[2], number, qPrintable(error.message()));
        return 1;
    }
    std::printf("%d\n", number);
    return 0;
}
