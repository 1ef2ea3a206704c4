#pragma once

#include "platform/Result.h"

#include <QString>

#include <memory>

namespace pm {

// A synthetic keyboard on this session, driven by Linux evdev key codes
// (linux/input-event-codes.h; on X11 the keycode is evdev + 8).
// Not thread-safe: use one injector from one thread at a time.
class KeyInjector {
public:
    virtual ~KeyInjector() = default;

    // Events can be posted: XTest on X11, a writable /dev/uinput on Wayland.
    virtual bool canPostEvents() = 0;
    // Why events cannot be posted (empty when they can).
    virtual QString unavailableReason() = 0;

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

// The injector of this session: uinput on Wayland when /dev/uinput is
// writable, XTest on X11, else one whose canPostEvents() is false.
std::unique_ptr<KeyInjector> makeKeyInjector();

} // namespace pm
