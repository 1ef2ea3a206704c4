#pragma once

#include "base/Result.h"

#include <QString>

struct xkb_context;
struct xkb_keymap;

namespace pm::wayland {

inline constexpr int evdevOffset = 8; // XKB keycode = evdev code + 8

// The XKB keymap of the session's defaults ($XKB_DEFAULT_LAYOUT and the
// rest), the layout a compositor's keyboard has unless the user set another:
// which evdev code types a keysym, and whether a code is a key of it.
class XkbKeymap {
public:
    XkbKeymap();
    ~XkbKeymap();
    XkbKeymap(const XkbKeymap&) = delete;
    XkbKeymap& operator=(const XkbKeymap&) = delete;

    // Null when no keymap could be made (xkb-data missing).
    xkb_keymap* keymap() const { return m_keymap; }

    // The evdev code of the first key that types the keysym name ("Print",
    // "Super_L"), level by level over the first layout, as XTest's lookup does.
    Result<int> codeForKeysym(const QString& name) const;
    Status checkCode(int evdevCode) const;

private:
    xkb_context* m_context = nullptr;
    xkb_keymap* m_keymap = nullptr;
};

} // namespace pm::wayland
