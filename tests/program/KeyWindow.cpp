// A test X client that takes the keyboard focus and reports every key press
// it receives, one line each, with the time it saw it:
//   press <keysym name> <modifier state> <CLOCK_MONOTONIC microseconds>
// The first line is "ready <window id>" once the window has the focus.
//   pm_key_window [--title TEXT]

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <time.h>

namespace {

long long monotonicMicros()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

} // namespace

int main(int argc, char** argv)
{
    std::string title = "pm key window";
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--title") == 0)
            title = argv[++i];
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return 2;
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 100, 100, 400, 300, 0, 0, 0x225522);
    XClassHint hint{const_cast<char*>("PmKeyWindow"), const_cast<char*>("PmKeyWindow")};
    XSetClassHint(d, w, &hint);
    XStoreName(d, w, title.c_str());
    XSelectInput(d, w, KeyPressMask | StructureNotifyMask | FocusChangeMask);
    XMapRaised(d, w);
    XFlush(d);

    bool ready = false;
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == MapNotify)
            XSetInputFocus(d, w, RevertToParent, CurrentTime);
        if (e.type == FocusIn && !ready) {
            ready = true;
            std::printf("ready %lu\n", w);
            std::fflush(stdout);
        }
        if (e.type == KeyPress) {
            const long long seen = monotonicMicros();
            const KeySym sym = XLookupKeysym(&e.xkey, 0);
            const char* name = XKeysymToString(sym);
            std::printf("press %s %u %lld\n", name ? name : "?", e.xkey.state, seen);
            std::fflush(stdout);
        }
    }
}
