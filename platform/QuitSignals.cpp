#include "platform/QuitSignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace {

// How long the GUI thread has to answer a quit signal, and then the window to close
// (saving its state may wait for the per-user store's lock), before the process ends anyway.
constexpr timespec kAnswerGrace{2, 0};
constexpr timespec kClosingGrace{3, 0};

int g_pipe[2] = {-1, -1};
volatile std::sig_atomic_t g_quitSignal = 0;
timer_t g_graceTimer;
bool g_haveGraceTimer = false;

// Async-signal-safe.
void ArmGraceTimer(const timespec& grace)
{
    if (g_haveGraceTimer) {
        itimerspec expiry = {};
        expiry.it_value = grace;
        ::timer_settime(g_graceTimer, 0, &expiry, nullptr);
    }
}

void OnSignal(int signal)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    if (g_quitSignal == 0) {
        g_quitSignal = signal;
        ArmGraceTimer(kAnswerGrace);
    }
}

// The GUI thread is busy, or the window did not close in time: the process ends as the
// quit signal asked, by the signal itself. Files are always written to a temporary file
// and renamed into place, so none is left half-written.
void OnGraceOver(int)
{
    ::signal(g_quitSignal, SIG_DFL);
    ::raise(g_quitSignal);
}

void Install(int signal, void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

} // namespace

QuitSignals::QuitSignals(std::function<void()> onQuit) : m_onQuit(std::move(onQuit))
{
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        while (::read(g_pipe[0], buffer, sizeof buffer) > 0) {
        }
        if (g_quitSignal != 0)
            ArmGraceTimer(kClosingGrace);   // the GUI thread has answered
        m_onQuit();
    });
    sigevent expiry = {};
    expiry.sigev_notify = SIGEV_SIGNAL;
    expiry.sigev_signo = SIGALRM;
    g_haveGraceTimer = ::timer_create(CLOCK_MONOTONIC, &expiry, &g_graceTimer) == 0;
    Install(SIGALRM, OnGraceOver);
    Install(SIGTERM, OnSignal);
    Install(SIGINT, OnSignal);
}

QuitSignals::~QuitSignals()
{
    if (!m_notifier)
        return;
    Install(SIGTERM, SIG_DFL);
    Install(SIGINT, SIG_DFL);
    if (g_haveGraceTimer)
        ::timer_delete(g_graceTimer);
    g_haveGraceTimer = false;
    Install(SIGALRM, SIG_DFL);
    g_quitSignal = 0;
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}
