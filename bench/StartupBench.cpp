// Times three programs from just before each is spawned until its top-level window is
// mapped: a bare Qt window, the same with a line of text, and the launcher on the demo
// package, taking turns, each after one untimed warm-up run; at that moment it also reads
// each one's peak memory (VmHWM). Reports the medians and their ratios.
//
// Run it on an X display of its own without a window manager (xvfb-run): there the
// top-level windows are children of the root window, whose map notifications it watches.

#include "BenchResult.h"

#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kGoalRatio = 1.5;
constexpr double kMemoryGoalRatio = 1.5;
constexpr auto kTimeout = std::chrono::seconds(30);

// xcb's replies and events, which their receiver frees.
template <typename T>
using MallocPtr = std::unique_ptr<T, decltype(&std::free)>;

class Display {
public:
    Display()
    {
        int screenNumber = 0;
        m_connection = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(m_connection))
            throw std::runtime_error("Cannot open the X display; run under xvfb-run");
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        for (; screenNumber > 0; --screenNumber)
            xcb_screen_next(&screens);
        const uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, screens.data->root, XCB_CW_EVENT_MASK, &events);

        const char name[] = "_NET_WM_PID";
        const MallocPtr<xcb_intern_atom_reply_t> atom(
            xcb_intern_atom_reply(m_connection,
                                  xcb_intern_atom(m_connection, 0, sizeof name - 1, name), nullptr),
            &std::free);
        m_pidAtom = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    ~Display() { xcb_disconnect(m_connection); }

    // Waits until process `pid` maps a top-level window (menus and tool tips aside) and
    // returns when it was told; `title` receives the window's title.
    Clock::time_point WaitForWindow(pid_t pid, std::string& title)
    {
        const Clock::time_point deadline = Clock::now() + kTimeout;
        pollfd connection{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        for (;;) {
            while (xcb_generic_event_t* next = xcb_poll_for_event(m_connection)) {
                const Clock::time_point told = Clock::now();
                const MallocPtr<xcb_generic_event_t> event(next, &std::free);
                const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(next);
                if ((next->response_type & 0x7f) == XCB_MAP_NOTIFY && !map->override_redirect
                    && OwnedBy(map->window, pid)) {
                    title = Property(map->window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY);
                    return told;
                }
            }
            if (xcb_connection_has_error(m_connection))
                throw std::runtime_error("The X display closed");
            siginfo_t ended{};
            waitid(P_PID, pid, &ended, WEXITED | WNOHANG | WNOWAIT);
            if (ended.si_pid == pid)
                throw std::runtime_error("The program ended without showing a window");
            if (Clock::now() > deadline)
                throw std::runtime_error("No window within 30 s");
            poll(&connection, 1, 100);
        }
    }

private:
    bool OwnedBy(xcb_window_t window, pid_t pid)
    {
        const std::string value = Property(window, m_pidAtom, XCB_ATOM_CARDINAL);
        uint32_t owner = 0;
        if (value.size() != sizeof owner)
            return false;
        std::memcpy(&owner, value.data(), sizeof owner);
        return owner == static_cast<uint32_t>(pid);
    }

    // The raw bytes of a window property; empty when it is not set.
    std::string Property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
    {
        const MallocPtr<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(
                m_connection, xcb_get_property(m_connection, 0, window, property, type, 0, 256), nullptr),
            &std::free);
        if (!reply)
            return {};
        return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                           xcb_get_property_value_length(reply.get()));
    }

    xcb_connection_t* m_connection;
    xcb_atom_t m_pidAtom;
};

struct Program {
    const char* label;
    const char* path;
    const char* argument; // null for none
    std::vector<double> milliseconds;
    std::vector<double> peakMegabytes;
    std::string windowTitle;
};

// The peak resident memory of process `pid` so far (VmHWM), in MB; 0 when unknown.
double PeakMegabytes(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024;
    }
    return 0;
}

// One run: the program's start-up time in milliseconds is added to `program`, with its
// peak memory when its window was mapped. The program is killed once it has been
// measured: nothing it does afterwards matters here.
void TimeStartUp(Display& display, Program& program)
{
    char* const arguments[] = {const_cast<char*>(program.path), const_cast<char*>(program.argument), nullptr};
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.path, nullptr, nullptr, arguments, environ) != 0)
        throw std::runtime_error(std::string("Cannot start ") + program.path);
    struct Reaper {
        pid_t pid;
        ~Reaper()
        {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    } reaper{pid};
    const Clock::time_point shown = display.WaitForWindow(pid, program.windowTitle);
    program.peakMegabytes.push_back(PeakMegabytes(pid));
    program.milliseconds.push_back(std::chrono::duration<double, std::milli>(shown - start).count());
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

int main(int argc, char* argv[])
{
    const int runs = argc > 1 ? std::atoi(argv[1]) : 20;
    if (runs < 1) {
        std::fprintf(stderr, "usage: %s [runs, 20 unless given]\n", argv[0]);
        return 2;
    }
    Program bare{"bare Qt window", LUMORA_BENCH_BARE_WINDOW, nullptr, {}, {}, {}};
    Program text{"bare window with a line of text", LUMORA_BENCH_BARE_WINDOW, "--text", {}, {}, {}};
    Program lumora{"Lumora on the demo package", LUMORA_BENCH_DEMO_LAUNCHER, nullptr, {}, {}, {}};
    try {
        Display display;
        for (int run = 0; run <= runs; ++run) {
            for (Program* program : {&bare, &text, &lumora})
                TimeStartUp(display, *program);
        }
        for (Program* program : {&bare, &text, &lumora}) {  // the warm-up runs
            program->milliseconds.erase(program->milliseconds.begin());
            program->peakMegabytes.erase(program->peakMegabytes.begin());
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }

    std::printf("From spawn to window mapped, %d runs each:\n", runs);
    for (const Program* program : {&bare, &text, &lumora}) {
        const auto [min, max] = std::minmax_element(program->milliseconds.begin(),
                                                    program->milliseconds.end());
        std::printf("  %-32s median %7.1f ms (min %.1f, max %.1f), peak memory %.1f MB  window \"%s\"\n",
                    program->label, Median(program->milliseconds), *min, *max, Median(program->peakMegabytes),
                    program->windowTitle.c_str());
    }
    std::printf("\npeak memory, Lumora / bare window = %.2f (goal: at most %.1f)\n",
                Median(lumora.peakMegabytes) / Median(bare.peakMegabytes), kMemoryGoalRatio);
    std::printf("Lumora / bare window with a line of text = %.2f\n",
                Median(lumora.milliseconds) / Median(text.milliseconds));
    std::printf("Lumora / bare window = %.2f (goal: at most %.1f)\n",
                Median(lumora.milliseconds) / Median(bare.milliseconds), kGoalRatio);
    PrintResult("start-up to the mapped window", Median(lumora.milliseconds), "ms", "bare Qt window",
                Median(bare.milliseconds), "at most 1.5");
    PrintResult("start-up to the mapped window", Median(lumora.milliseconds), "ms", "bare window with text",
                Median(text.milliseconds), "no goal: what text costs");
    PrintResult("peak memory at start-up", Median(lumora.peakMegabytes), "MB", "bare Qt window",
                Median(bare.peakMegabytes), "at most 1.5");
    return 0;
}
