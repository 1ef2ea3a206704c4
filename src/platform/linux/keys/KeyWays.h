#pragma once

#include "platform/Keyboard.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace pm::keys {

// The X display this process reaches.
enum class XServer {
    none, // no DISPLAY, or it does not open
    own, // an X server of its own: every window is an X11 one
    xwayland, // XWayland: X11 windows beside native Wayland ones
};

// One way of posting keys, tried: the injector when it works here, else null
// and `why` says what is missing.
using Attempt = std::function<std::unique_ptr<KeyInjector>(QString& why)>;

// Whether an X11 window has the keyboard focus; nullopt when that cannot be
// told.
using X11FocusProbe = std::function<std::optional<bool>()>;

// What the chooser asks of the session. An attempt left empty counts as not
// available.
struct SessionProbes {
    XServer xServer = XServer::none;
    bool waylandCompositor = false; // a Wayland display answered
    bool waylandSession = false; // XDG_SESSION_TYPE says the session is a Wayland one
    Attempt xtest;
    Attempt uinput;
    Attempt virtualKeyboard;
    Attempt kwinFakeInput;
    Attempt portal;
    X11FocusProbe x11WindowFocused;
};

struct Choice {
    std::unique_ptr<KeyInjector> injector; // never null
    QStringList notTaken; // "<way>: why", each way tried before the one taken
};

// Picks by what works: XTest on an X server of its own (uinput if XTest is
// missing), unless the session is a Wayland one and that X server a stray
// one beside it (Xvfb, Xephyr) whose XTest reaches none of its windows; on
// Wayland uinput, then the virtual-keyboard protocol, then KWin's fake input,
// then the RemoteDesktop portal (the one that asks the user), then XTest to
// XWayland only while an X11 window has the focus. When none works the
// injector cannot post and says what the user can do.
Choice choose(const SessionProbes& probes);

// XTest on XWayland reaches X11 windows only: this posts through `xtest` only
// while `focused` says an X11 window has the focus, and fails naming why
// otherwise, also when that cannot be told.
std::unique_ptr<KeyInjector> onlyWhileX11Focused(std::unique_ptr<KeyInjector> xtest, X11FocusProbe focused);

// An injector that posts nothing and gives `why` as its reason, `brief` as
// its few words.
std::unique_ptr<KeyInjector> unavailable(QString why, QString brief = {});

// How the user gets /dev/uinput, as a sentence.
QString uinputAdvice();

} // namespace pm::keys
