#pragma once

#include "platform/Keyboard.h"

#include <QString>

#include <memory>

namespace pm::wayland {

// Whether a Wayland compositor answers on `display` (a socket name or path;
// empty: $WAYLAND_DISPLAY, else wayland-0, as every client looks).
bool compositorAnswers(const QString& display = {});

// Key events through the compositor's virtual-keyboard protocol
// (zwp_virtual_keyboard_manager_v1, which wlroots compositors offer): a
// keyboard of our own on the first seat, with the XKB keymap of the
// session's defaults ($XKB_DEFAULT_LAYOUT and the rest). The compositor
// passes its keys to the focused window like a real keyboard's. Null when the
// compositor does not answer or offers no such keyboard; `why` says which.
std::unique_ptr<KeyInjector> openVirtualKeyboard(QString& why, const QString& display = {});

// Key events through KWin's fake input (org_kde_kwin_fake_input, Plasma's
// compositor), which KWin offers only to a program whose installed desktop
// entry lists it in X-KDE-Wayland-Interfaces, as Parlomatic's does, and
// grants without asking. KWin passes the keys to the focused window like a
// real keyboard's. Null when the compositor does not answer or does not offer
// it to this program; `why` says which.
std::unique_ptr<KeyInjector> openKWinFakeInput(QString& why, const QString& display = {});

} // namespace pm::wayland
