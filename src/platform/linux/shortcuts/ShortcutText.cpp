/*
 * Turns a stored key combination into the spellings that different desktops expect. shortcutText()
 * maps the stored key code to an evdev code through the caller's table, asks xkbcommon for that
 * key's keysym name and copies the modifier flags. The portal, GTK, sway and Qt forms are then
 * derived from those fields alone. When either lookup fails there is no result, so a ShortcutText
 * it returns has a non-empty keysym.
 */
#include "platform/linux/shortcuts/ShortcutText.h"

#include <QKeySequence>
#include <QStringList>

#include <memory>
#include <xkbcommon/xkbcommon.h>

namespace pm::shortcuts {
namespace {

// The keysym of an evdev key on the default layout ($XKB_DEFAULT_LAYOUT, else
// us), unshifted.
QString keysymOf(int evdevCode)
{
    struct Keyboard {
        xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        xkb_keymap* keymap
            = context ? xkb_keymap_new_from_names(context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
        xkb_state* state = keymap ? xkb_state_new(keymap) : nullptr;
        ~Keyboard()
        {
            xkb_state_unref(state);
            xkb_keymap_unref(keymap);
            xkb_context_unref(context);
        }
    };
    // The keymap is compiled on the first call and kept until exit, so a later change of the
    // environment's layout is not picked up. Each member is null if the one before it failed, so
    // testing the state covers all three.
    static const Keyboard keyboard;
    if (!keyboard.state)
        return {};
    // XKB key codes are evdev codes plus 8: evdev 25, P on a us layout, is looked up as 33. No
    // modifier is ever pressed in this state, which gives "p" rather than "P".
    const xkb_keysym_t sym = xkb_state_key_get_one_sym(keyboard.state, xkb_keycode_t(evdevCode + 8));
    if (sym == XKB_KEY_NoSymbol)
        return {};
    char name[64] = {};
    if (xkb_keysym_get_name(sym, name, sizeof name) <= 0)
        return {};
    return QString::fromLatin1(name);
}

} // namespace

QStringList ShortcutText::modifiers(const char* control, const char* alt, const char* shift, const char* super) const
{
    QStringList names;
    for (const auto& [held, name] : {std::pair{this->control, control}, std::pair{this->alt, alt},
             std::pair{this->shift, shift}, std::pair{this->super, super}})
        if (held)
            names << QString::fromLatin1(name);
    return names;
}

QString ShortcutText::portalTrigger() const
{
    // The keysym goes last; with no modifier held the join adds no plus sign, so F5 alone stays
    // "F5".
    return (modifiers("CTRL", "ALT", "SHIFT", "LOGO") << keysym).join(QLatin1Char('+'));
}

QString ShortcutText::gtkAccelerator() const
{
    QString out;
    for (const QString& m : modifiers("Control", "Alt", "Shift", "Super"))
        out += QLatin1Char('<') + m + QLatin1Char('>');
    return out + keysym;
}

QString ShortcutText::swayBinding() const
{
    return (modifiers("Ctrl", "Mod1", "Shift", "Mod4") << keysym).join(QLatin1Char('+'));
}

std::optional<ShortcutText> shortcutText(const HotKey& hotKey, const EvdevForKey& evdevForKey)
{
    const std::optional<int> evdev = evdevForKey ? evdevForKey(hotKey.carbonKeyCode) : std::nullopt;
    if (!evdev)
        return std::nullopt;
    ShortcutText text;
    text.keysym = keysymOf(*evdev);
    if (text.keysym.isEmpty())
        return std::nullopt;
    text.control = hotKey.carbonModifiers & HotKey::controlFlag;
    text.alt = hotKey.carbonModifiers & HotKey::optionFlag;
    text.shift = hotKey.carbonModifiers & HotKey::shiftFlag;
    text.super = hotKey.carbonModifiers & HotKey::commandFlag;
    return text;
}

int ShortcutText::qtKeyCode() const
{
    const QKeySequence key = QKeySequence::fromString(keysym, QKeySequence::PortableText);
    if (key.count() != 1)
        return 0;
    // Modifiers are bits above the key's own value: Ctrl+Alt+P is 0x50 | 0x04000000 | 0x08000000 =
    // 0x0C000050.
    int code = key[0].key();
    code |= control ? int(Qt::ControlModifier) : 0;
    code |= alt ? int(Qt::AltModifier) : 0;
    code |= shift ? int(Qt::ShiftModifier) : 0;
    code |= super ? int(Qt::MetaModifier) : 0;
    return code;
}

} // namespace pm::shortcuts
