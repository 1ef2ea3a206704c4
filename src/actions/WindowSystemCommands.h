#pragma once

#include "core/Commands.h"
#include "core/EngineTypes.h"
#include "platform/WindowSystem.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>

namespace pm {

class KeyChordPosting;

// Which application a window belongs to: its process, or its WM_CLASS when
// the client did not tell its process.
struct AppKey {
    std::int64_t pid = 0;
    QString className;
    static AppKey of(const ClientWindow& w) { return {w.pid, w.pid > 0 ? QString() : w.className}; }
    bool owns(const ClientWindow& w) const { return pid > 0 ? w.pid == pid : w.pid <= 0 && w.className == className; }
};

// The window commands carried out on a window system, synchronously. Keeps
// the windows that hiding iconified, so showAll restores only those and
// unminimizeLast leaves them alone. Not thread-safe.
class WindowSystemCommands {
public:
    struct Outcome {
        ActionResult result;
        // After a minimise, the application whose successor is activated a
        // moment later (the window manager first settles the focus).
        std::optional<AppKey> reactivateAfter;
    };

    // ownPid: this program, whose windows are never hidden or activated.
    // The overviews (Mission Control, App Exposé) are the desktop's own
    // chords, typed through `keys`; `desktop` is XDG_CURRENT_DESKTOP.
    WindowSystemCommands(
        WindowSystem& windows, std::int64_t ownPid, std::shared_ptr<KeyChordPosting> keys = {}, QString desktop = {});

    // The chord the desktop binds to an overview, by keysym names, or empty
    // when it has none.
    static QString desktopChord(WindowAction action, const QString& desktop);
    // Where the window system is out of reach (GNOME on Wayland), the chord
    // of the desktop's shell that does the command on the focused window or
    // desktop, or empty when it has none.
    static QString shellChord(WindowAction action, const QString& desktop);

    Outcome perform(WindowAction action);
    // Activates the top-most shown ordinary window of another application on
    // the current desktop; nothing when there is none.
    void activateNextApp(const AppKey& after);

    const std::set<WindowId>& hiddenByUs() const { return m_hidden; }

private:
    ActionResult overview(WindowAction action);
    ActionResult byShellChord(WindowAction action, const QString& unreachable);
    ActionResult hideFrontApp();
    ActionResult minimizeFrontWindow(std::optional<AppKey>& reactivate);
    ActionResult closeFrontWindow();
    ActionResult unminimizeLast();
    ActionResult hideOthers();
    ActionResult showAll();
    ActionResult showDesktop();
    ActionResult switchDesktop(int step);
    std::optional<AppKey> frontApp(const std::vector<ClientWindow>& list);
    void forgetShownWindows(const std::vector<ClientWindow>& list);

    WindowSystem& m_windows;
    std::int64_t m_ownPid;
    std::shared_ptr<KeyChordPosting> m_keys;
    QString m_desktop;
    std::set<WindowId> m_hidden;
};

} // namespace pm
