#pragma once

#include "platform/HotKeyGrabber.h"
#include "platform/linux/shortcuts/ShortcutText.h"

namespace pm {

// The pause combination as one of GNOME's custom keyboard shortcuts (the
// media-keys custom keybinding "parlomatic"), whose command starts this
// program with `toggleArgument`: that start asks the running one to mute or
// unmute through the single-instance channel and exits. GNOME's settings are
// written only when the user records or clears the combination (every set()
// after the first); at start-up the first one only reads what GNOME holds,
// so a shortcut the user removed in GNOME's Settings stays removed.
class GnomeCustomShortcut final : public HotKeyGrabber {
    Q_OBJECT
public:
    static constexpr auto toggleArgument = "--toggle-listening";

    // `program`: the executable GNOME's shortcut starts.
    GnomeCustomShortcut(shortcuts::EvdevForKey evdevForKey, QString program, QObject* parent = nullptr);

    Status set(std::optional<HotKey> hotKey) override;
    std::optional<HotKey> current() const override { return m_hotKey; }
    QString registration() const override;

    // Where GNOME keeps it.
    static QString bindingPath();

private:
    Status write(const shortcuts::ShortcutText& text);
    Status remove();

    shortcuts::EvdevForKey m_evdevForKey;
    QString m_program;
    std::optional<HotKey> m_hotKey;
    bool m_started = false;
};

} // namespace pm
