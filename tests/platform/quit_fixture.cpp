// A program that takes the quit signals as the launcher does, says "ready" from its event
// loop, and then waits there ("idle"), waits for a web request that would take half a
// minute ("request <address>"), or keeps its GUI thread busy without ever returning to
// the event loop ("busy"), as long work would. Closing takes <milliseconds> when given
// ("idle 2500"), as saving the window's state may on a loaded machine.
#include "platform/HttpClient.h"
#include "platform/QuitSignals.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <thread>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const QuitSignals quitSignals([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(arguments.value(2).toInt()));
        QCoreApplication::quit();
    });
    QTimer::singleShot(0, [&] {
        std::puts("ready");
        std::fflush(stdout);
        if (arguments.value(1) == "request") {
            CurlHttpClient().get(arguments.value(2), std::chrono::seconds(30));
        } else if (arguments.value(1) == "busy") {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (std::chrono::steady_clock::now() < end) {
            }
        }
    });
    return QCoreApplication::exec();
}
