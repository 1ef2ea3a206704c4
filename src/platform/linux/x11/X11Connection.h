#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <string>
#include <unordered_map>

// X headers last: they define plain words as macros.
#include "platform/linux/x11/Xlib.h"

namespace pm::x11 {

// One Xlib display connection of our own. Xlib is not safe across threads on
// one connection, so every user holds its own and uses it from one thread at
// a time; Qt's connection is never touched. A lost server does not end the
// process from the thread that noticed: the connection only reports itself
// lost (and tells endProgramWhenDisplayLost()).
class Connection {
public:
    // Opens $DISPLAY; none (with the reason in *why) when it cannot.
    static std::unique_ptr<Connection> open(QString* why = nullptr);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Display* display() const { return m_display; }
    Window root() const { return DefaultRootWindow(m_display); }
    bool lost() const { return m_lost; }
    Atom atom(const char* name);

private:
    explicit Connection(Display* display);
    static void onLost(Display* display, void* self);

    Display* m_display;
    bool m_lost = false;
    std::unordered_map<std::string, Atom> m_atoms;
};

// While alive, X errors of the connection are recorded; sync() waits until
// the server has handled every request so far and answers the first error's
// text. Errors on our connections outside a trap are dropped, never handed
// to Xlib's default handler, which would end the process.
class ErrorTrap {
public:
    explicit ErrorTrap(Connection& connection);
    ~ErrorTrap();
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // Empty when no error came back.
    QString sync();
    bool failed() const;

private:
    Connection& m_connection;
    bool m_outerActive = false;
    bool m_outerHadError = false;
};

// Ends the program once when the X server goes away, with one log line and
// exit status 1. A connection of ours that finds the server gone (on any
// thread) asks the main event loop to exit; an exit() that Qt's xcb platform
// or Xlib make on a lost display ends the process at once instead of running
// the static teardown under the threads still at work. Call in main() once
// the QGuiApplication exists.
void endProgramWhenDisplayLost();

// Whether a compositing manager runs on the display's default screen (it
// owns the _NET_WM_CM_S<screen> selection), so that translucent windows show
// what lies under them. False without a display.
bool compositingManagerRunning();

// Tells the desktop that the start with this startup-notification ID
// ($DESKTOP_STARTUP_ID, which Qt clears when it connects) is over, so a
// launcher stops showing it as starting: what a start that hands its request
// to the running program and exits, showing no window, owes the launcher.
// Nothing when `startupId` is empty or there is no display.
void endStartupNotification(const QByteArray& startupId);

} // namespace pm::x11
