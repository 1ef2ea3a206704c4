/*
 * Compiles the session's default keymap once, then answers two questions from it: which evdev code
 * types a named keysym, and whether a code is a usable key. Both lookups hand the keymap to
 * xkbcommon unchecked, so a caller must first see that keymap() is not null.
 */
#include "platform/linux/wayland/XkbKeymap.h"

#include <xkbcommon/xkbcommon.h>

namespace pm::wayland {

XkbKeymap::XkbKeymap()
    : m_context(xkb_context_new(XKB_CONTEXT_NO_FLAGS))
    , m_keymap(m_context ? xkb_keymap_new_from_names(m_context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr)
{
}

XkbKeymap::~XkbKeymap()
{
    if (m_keymap)
        xkb_keymap_unref(m_keymap);
    if (m_context)
        xkb_context_unref(m_context);
}

Result<int> XkbKeymap::codeForKeysym(const QString& name) const
{
    const xkb_keysym_t sym = xkb_keysym_from_name(name.toLatin1().constData(), XKB_KEYSYM_NO_FLAGS);
    if (sym == XKB_KEY_NoSymbol)
        return Result<int>::failure(QStringLiteral("Unknown key name \"%1\"").arg(name));
    const xkb_keycode_t first = xkb_keymap_min_keycode(m_keymap);
    const xkb_keycode_t last = xkb_keymap_max_keycode(m_keymap);
    // Levels are the outer loop so that a key typing the symbol unshifted wins over a
    // lower-numbered key that needs a modifier. A match at XKB keycode 38 comes back as evdev code
    // 30.
    for (xkb_level_index_t level = 0; level < 4; ++level) {
        for (xkb_keycode_t key = first; key <= last; ++key) {
            const xkb_keysym_t* syms = nullptr;
            const int n = xkb_keymap_key_get_syms_by_level(m_keymap, key, 0, level, &syms);
            for (int i = 0; i < n; ++i)
                if (syms[i] == sym)
                    return static_cast<int>(key) - evdevOffset;
        }
    }
    return Result<int>::failure(QStringLiteral("No key types \"%1\" on this keyboard layout").arg(name));
}

Status XkbKeymap::checkCode(int evdevCode) const
{
    const auto key = static_cast<xkb_keycode_t>(evdevCode + evdevOffset);
    // Zero is refused on the evdev code itself, since it would become keycode 8, which may lie
    // within the keymap's range.
    if (evdevCode <= 0 || key < xkb_keymap_min_keycode(m_keymap) || key > xkb_keymap_max_keycode(m_keymap))
        return failed(QStringLiteral("Key %1 is outside this keyboard's range").arg(evdevCode));
    const xkb_keysym_t* syms = nullptr;
    if (xkb_keymap_key_get_syms_by_level(m_keymap, key, 0, 0, &syms) <= 0)
        return failed(QStringLiteral("Key %1 has no symbol on this keyboard layout").arg(evdevCode));
    return succeeded();
}

} // namespace pm::wayland
