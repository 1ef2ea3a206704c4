#pragma once

#include "base/HotKey.h"
#include "base/Result.h"
#include "core/ModifierSet.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace pm {

class Preferences;
class HotKeyGrabber;

// The global pause shortcut: the combination stored under the component's
// entry for the name "globalPause" (catalog::globalPauseShortcut, no default),
// grabbed once at start-up and again only when that stored value changes, so
// that each press calls `onPress` once however often a settings page that
// shows it is opened. The host's `grabber` holds the keys.
class GlobalPauseShortcut final : public QObject {
    Q_OBJECT
public:
    GlobalPauseShortcut(Preferences& preferences, std::unique_ptr<HotKeyGrabber> grabber, std::function<void()> onPress,
        QObject* parent = nullptr);
    ~GlobalPauseShortcut() override;

    // The outcome of the latest registration (a failure names why).
    const Status& status() const { return m_status; }
    std::optional<HotKey> registered() const;
    // What holds it and where, for the settings; empty while none is set.
    QString registration() const;

signals:
    // After every registration, also one that failed.
    void statusChanged();

private:
    void registerStored();

    Preferences& m_preferences;
    HotKeyGrabber* m_grabber; // a child
    Status m_status = succeeded();
};

// What the recorder stores for a key pressed with these modifiers: the X
// keycode the key event carries (its evdev code plus 8) turned back into the
// stored key code, and the modifiers into the stored flags (Super is command,
// Alt option). None for a modifier key alone, a key the stored codes have no
// code for, and a key without Ctrl, Alt or Super (which would steal typing),
// except the function keys.
std::optional<HotKey> hotKeyForKeyPress(int xKeycode, Qt::KeyboardModifiers modifiers);
// The stored flags as the modifier set that shortcut texts show.
ModifierSet modifierSetOf(const HotKey& hotKey);

} // namespace pm
