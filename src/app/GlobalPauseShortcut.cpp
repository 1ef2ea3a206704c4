/*
 * Keeps a system-wide key grab in step with a stored preference and translates between key events,
 * stored codes and modifier sets. A change of the preference leads to a new registration, whose
 * outcome is kept as the status and announced by a signal. A press travels the other way, from the
 * grabber to the callback given at construction. The two conversion functions at the end stand
 * alone and touch no stored value.
 */
#include "app/GlobalPauseShortcut.h"

#include "actions/KeyMap.h"
#include "app/PreferenceCatalog.h"
#include "base/AppLog.h"
#include "base/Preferences.h"
#include "core/KeyTable.h"
#include "platform/HotKeyGrabber.h"

#include <algorithm>

namespace pm {

GlobalPauseShortcut::GlobalPauseShortcut(
    Preferences& preferences, std::unique_ptr<HotKeyGrabber> grabber, std::function<void()> onPress, QObject* parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_grabber(grabber.release())
{
    // The unique_ptr has given up the grabber, so from here the parent relation alone owns it and
    // deletes it.
    m_grabber->setParent(this);
    connect(m_grabber, &HotKeyGrabber::pressed, this, [onPress = std::move(onPress)] {
        appLog::coordinator().info("Global pause shortcut pressed");
        onPress();
    });
    connect(&m_preferences, &Preferences::changed, this, [this](const QString& key) {
        // The signal comes for other preferences too; without this test each of them would renew
        // the grab.
        if (catalog::globalPauseShortcut.is(key))
            registerStored();
    });
    registerStored();
}

GlobalPauseShortcut::~GlobalPauseShortcut() = default;

std::optional<HotKey> GlobalPauseShortcut::registered() const { return m_grabber->current(); }

QString GlobalPauseShortcut::registration() const { return m_grabber->registration(); }

void GlobalPauseShortcut::registerStored()
{
    const std::optional<HotKey> hotKey = catalog::globalPauseShortcut.read(m_preferences);
    // An empty text is a cleared shortcut, not a damaged one.
    const auto stored = m_preferences.stored(catalog::globalPauseShortcut.name());
    // No entry at all and an empty text are both quiet. Only a value that is present, not empty
    // and unreadable is reported, and in all three cases no shortcut is registered.
    if (!hotKey && stored && *stored != QVariant(QString()))
        appLog::coordinator().error("Global pause shortcut: the stored value is not a shortcut; none registered");
    // Called without a shortcut as well, so the grabber also learns that one was cleared.
    m_status = m_grabber->set(hotKey);
    if (!m_status)
        appLog::coordinator().error("Global pause shortcut: %1", {pub(m_status.error())});
    else if (hotKey)
        appLog::coordinator().info(
            "Global pause shortcut registered: %1 (%2)", {pub(hotKey->describe()), pub(m_grabber->registration())});
    // emit is an empty macro: the call after it reads as indented under the else.
    emit statusChanged(); // NOLINT(readability-misleading-indentation)
}

std::optional<HotKey> hotKeyForKeyPress(int xKeycode, Qt::KeyboardModifiers modifiers)
{
    // X keycode 38, for example, is evdev code 30. The check below tests the optional and not the
    // number, so a key code of 0 is still accepted.
    const std::optional<std::uint16_t> code = keymap::macKeyForEvdev(xKeycode - 8);
    if (!code)
        return std::nullopt;
    // 54 to 63 are the modifier keys (both sides), Caps Lock and Function.
    if (*code >= 54 && *code <= 63)
        return std::nullopt;
    HotKey hotKey{*code, 0};
    if (modifiers & Qt::ControlModifier)
        hotKey.carbonModifiers |= HotKey::controlFlag;
    if (modifiers & Qt::AltModifier)
        hotKey.carbonModifiers |= HotKey::optionFlag;
    if (modifiers & Qt::ShiftModifier)
        hotKey.carbonModifiers |= HotKey::shiftFlag;
    if (modifiers & Qt::MetaModifier)
        hotKey.carbonModifiers |= HotKey::commandFlag;
    const bool functionKey
        = std::ranges::any_of(KeyOption::functionKeys(), [&](const KeyOption& option) { return option.code == *code; });
    const std::uint32_t chordFlags = HotKey::controlFlag | HotKey::optionFlag | HotKey::commandFlag;
    // Shift is left out of the flags that qualify a key: Shift+A is refused, Ctrl+Shift+A is
    // taken, and F5 is taken with no modifier at all.
    if (!functionKey && (hotKey.carbonModifiers & chordFlags) == 0)
        return std::nullopt;
    return hotKey;
}

// Each flag is tested separately, so the result does not depend on their order; no flags give an
// empty set.
ModifierSet modifierSetOf(const HotKey& hotKey)
{
    ModifierSet set;
    if (hotKey.carbonModifiers & HotKey::commandFlag)
        set = set.united(ModifierSet::command());
    if (hotKey.carbonModifiers & HotKey::optionFlag)
        set = set.united(ModifierSet::option());
    if (hotKey.carbonModifiers & HotKey::controlFlag)
        set = set.united(ModifierSet::control());
    if (hotKey.carbonModifiers & HotKey::shiftFlag)
        set = set.united(ModifierSet::shift());
    return set;
}

} // namespace pm
