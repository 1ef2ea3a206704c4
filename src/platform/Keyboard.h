#pragma once

#include "base/Result.h"

#include <QString>

#include <memory>

namespace pm {

// A synthetic keyboard on this session, driven by Linux evdev key codes
// (linux/input-event-codes.h; on X11 the keycode is evdev + 8).
// Not thread-safe: use one injector from one thread at a time.
class KeyInjector {
public:
    virtual ~KeyInjector() = default;

    // Events can be posted: the way this session's keys go works (it may still
    // refuse a chord that would not reach the focused window).
    virtual bool canPostEvents() = 0;
    // Why events cannot be posted, in words the user can act on (empty when
    // they can).
    virtual QString unavailableReason() = 0;
    // The same in a few words the display can show whole ("No access to
    // /dev/uinput"); empty where there are none.
    virtual QString unavailableBrief() { return {}; }
    // Which way the keys go, as a phrase for the log and Settings ("the
    // kernel's uinput device").
    virtual QString way() { return {}; }
    // Where the desktop asks the user before keys may be posted and the answer
    // was no (or the desktop ended it), asks again; true when events can be
    // posted afterwards. May wait for the user's answer.
    virtual bool askAgain() { return canPostEvents(); }

    // The evdev code that types this X keysym name ("Print", "XF86AudioPlay",
    // "Super_L"), or a failure naming it.
    virtual Result<int> codeForKeysym(const QString& name) = 0;
    // Whether the code can be pressed on this session; checked for every key
    // before anything is pressed.
    virtual Status checkCode(int evdevCode) = 0;

    virtual Status press(int evdevCode) = 0;
    virtual Status release(int evdevCode) = 0;
    // Delivers what was pressed and released so far and reports any error
    // the server sent back for it.
    virtual Status flush() = 0;
    // Whether the server holds the key down now; a failure where the session
    // cannot tell.
    virtual Result<bool> isDown(int evdevCode)
    {
        (void)evdevCode;
        return Result<bool>::failure(QStringLiteral("This keyboard cannot tell which keys are down"));
    }
};

// The injector of this session, picked by what works here: XTest on an X11
// server of its own; on Wayland a uinput keyboard, else the compositor's
// virtual-keyboard protocol, else KWin's fake input, else the desktop's
// RemoteDesktop portal, else XTest to XWayland for X11 windows only; else one
// whose canPostEvents() is false and says why. Logs which way it picked and
// why.
std::unique_ptr<KeyInjector> makeKeyInjector();

} // namespace pm
