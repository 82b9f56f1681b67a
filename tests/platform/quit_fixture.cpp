// A program that takes the quit signals as the launcher does, says "ready", and then
// either waits in its event loop ("idle") or keeps its GUI thread busy without ever
// returning to the event loop ("busy"), as long work would.
#include "platform/QuitSignals.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QuitSignals quitSignals([] { QCoreApplication::quit(); });
    std::puts("ready");
    std::fflush(stdout);
    if (application.arguments().value(1) == "idle")
        return QCoreApplication::exec();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
    }
    return 0;
}
