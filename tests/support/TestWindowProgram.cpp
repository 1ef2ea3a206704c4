// A minimal X client for tests: opens windows with a given WM_CLASS and
// title, says its PID, and closes a window on WM_DELETE_WINDOW (exiting when
// none is left). Options: --class NAME, --title TEXT, --windows N,
// --color RRGGBB, --no-pid (no _NET_WM_PID), --delay-ms N before mapping,
// --keys FILE (appends the keycode of every key press it receives, a line each).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv)
{
    std::string className = "PmTestWindow", title = "pm test window", keysFile;
    int count = 1, delayMs = 0;
    unsigned long color = 0x3366cc;
    bool withPid = true;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : "";
        if (a == "--class")
            className = next, ++i;
        else if (a == "--title")
            title = next, ++i;
        else if (a == "--windows")
            count = std::atoi(next), ++i;
        else if (a == "--color")
            color = std::strtoul(next, nullptr, 16), ++i;
        else if (a == "--delay-ms")
            delayMs = std::atoi(next), ++i;
        else if (a == "--keys")
            keysFile = next, ++i;
        else if (a == "--no-pid")
            withPid = false;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return 2;
    if (delayMs > 0)
        usleep(useconds_t(delayMs) * 1000);
    Atom wmDelete = XInternAtom(d, "WM_DELETE_WINDOW", False);
    Atom netPid = XInternAtom(d, "_NET_WM_PID", False);
    std::vector<Window> windows;
    for (int i = 0; i < count; ++i) {
        Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 40 * i, 40 * i, 320, 240, 0, 0, color);
        XClassHint hint{const_cast<char*>(className.c_str()), const_cast<char*>(className.c_str())};
        XSetClassHint(d, w, &hint);
        const std::string t = count > 1 ? title + " " + std::to_string(i + 1) : title;
        XStoreName(d, w, t.c_str());
        if (withPid) {
            long pid = getpid();
            XChangeProperty(d, w, netPid, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&pid), 1);
        }
        XSetWMProtocols(d, w, &wmDelete, 1);
        XSelectInput(d, w, StructureNotifyMask | (keysFile.empty() ? 0 : KeyPressMask));
        XMapWindow(d, w);
        windows.push_back(w);
    }
    XFlush(d);
    FILE* keys = keysFile.empty() ? nullptr : std::fopen(keysFile.c_str(), "a");
    std::printf("ready %d\n", int(getpid()));
    std::fflush(stdout);
    while (!windows.empty()) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == KeyPress && keys) {
            std::fprintf(keys, "%u\n", e.xkey.keycode);
            std::fflush(keys);
        }
        if (e.type == ClientMessage && Atom(e.xclient.data.l[0]) == wmDelete) {
            XDestroyWindow(d, e.xclient.window);
            std::erase(windows, e.xclient.window);
            XFlush(d);
        }
    }
    XCloseDisplay(d);
    return 0;
}
