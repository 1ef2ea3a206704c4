/*
 * Carries out one window command at a time, either through the window system or, for the overviews
 * and when that system is unavailable, by typing the desktop's own key chord. The commands share
 * m_hidden, the ids of windows iconified by hiding: hideFrontApp and hideOthers add to it,
 * unminimizeLast skips what is in it, and showAll restores and empties it. Each of these four
 * first drops ids that no longer apply. A successful minimise also returns the application's key,
 * so that the caller can run activateNextApp afterwards.
 */
#include "actions/WindowSystemCommands.h"

#include "actions/ActionErrorText.h"
#include "actions/ActionTexts.h"
#include "actions/KeyChords.h"

#include <QStringList>

#include <algorithm>

namespace pm {
namespace {

// A reason that already begins with "not available on" completes the sentence after the title, so
// the phrase is not said twice. Other reasons go in brackets, and an empty one is left out.
ActionResult unavailable(WindowAction action, const QString& why = {})
{
    // A window system that is out of reach says where ("not available on GNOME Wayland").
    if (why.startsWith(QLatin1String("not available on ")))
        return failureText(QStringLiteral("%1 is %2").arg(commandTitle(action), why));
    QString text = QStringLiteral("%1 is not available on this desktop").arg(commandTitle(action));
    if (!why.isEmpty())
        text += QStringLiteral(" (%1)").arg(why);
    return failureText(text);
}

// The pointer leads into the caller's list, so it is good only while that vector lives unchanged.
// Null means the id is not listed.
const ClientWindow* find(const std::vector<ClientWindow>& list, WindowId id)
{
    auto it = std::find_if(list.begin(), list.end(), [id](const ClientWindow& w) { return w.id == id; });
    return it == list.end() ? nullptr : &*it;
}

} // namespace

WindowSystemCommands::WindowSystemCommands(
    WindowSystem& windows, std::int64_t ownPid, std::shared_ptr<KeyChordPosting> keys, QString desktop)
    : m_windows(windows)
    , m_ownPid(ownPid)
    , m_keys(std::move(keys))
    , m_desktop(std::move(desktop))
{
}

QString WindowSystemCommands::desktopChord(WindowAction action, const QString& desktop)
{
    const DesktopFamily family = desktopFamily(desktop);
    const bool gnome = family == DesktopFamily::gnome;
    const bool kde = family == DesktopFamily::kde;
    switch (action) {
    // GNOME's overview is its Super key alone (the Super+S binding went in
    // GNOME 45); it has no overview of one application's windows. KWin's
    // Present Windows: the current desktop, and the front window's class.
    case WindowAction::missionControl:
        return gnome ? QStringLiteral("Super_L") : kde ? QStringLiteral("Ctrl+F9") : QString();
    case WindowAction::appExpose:
        return kde ? QStringLiteral("Ctrl+F7") : QString();
    default:
        return {};
    }
}

// Commands without a case here, such as showAll, get an empty chord. byShellChord then answers
// with the window system's own reason for being out of reach.
QString WindowSystemCommands::shellChord(WindowAction action, const QString& desktop)
{
    if (desktopFamily(desktop) != DesktopFamily::gnome)
        return {};
    // GNOME Shell's defaults (org.gnome.desktop.wm.keybindings).
    switch (action) {
    case WindowAction::minimizeFrontWindow:
        return QStringLiteral("Super+h");
    case WindowAction::closeFrontWindow:
        return QStringLiteral("Alt+F4");
    case WindowAction::nextDesktop:
        return QStringLiteral("Super+Page_Down");
    case WindowAction::prevDesktop:
        return QStringLiteral("Super+Page_Up");
    default:
        return {};
    }
}

ActionResult WindowSystemCommands::overview(WindowAction action)
{
    // No window manager command stands for these: only the desktop shell has them.
    const QString chord = desktopChord(action, m_desktop);
    if (chord.isEmpty() || !m_keys)
        return unavailable(action);
    if (!m_keys->isTrusted())
        return ActionResult::failure(ActionError::postEventDenied(m_keys->deniedReason()));
    return m_keys->postChord(chord);
}

// The fallback when the window system cannot be used. The unreachable text appears only if no
// chord can be typed; a refused permission has its own error.
ActionResult WindowSystemCommands::byShellChord(WindowAction action, const QString& unreachable)
{
    const QString chord = shellChord(action, m_desktop);
    if (chord.isEmpty() || !m_keys)
        return unavailable(action, unreachable);
    if (!m_keys->isTrusted())
        return ActionResult::failure(ActionError::postEventDenied(m_keys->deniedReason()));
    return m_keys->postChord(chord);
}

WindowSystemCommands::Outcome WindowSystemCommands::perform(WindowAction action)
{
    // Handled before the availability check, because the overviews need only the keyboard and must
    // work where the window system does not.
    if (action == WindowAction::missionControl || action == WindowAction::appExpose)
        return {overview(action), std::nullopt};
    if (Status s = m_windows.available(); !s)
        return {byShellChord(action, s.error()), std::nullopt};
    // Stays empty except after a successful minimise, which tells the caller whether there is a
    // successor to activate.
    std::optional<AppKey> reactivate;
    ActionResult r;
    switch (action) {
    case WindowAction::hideFrontApp:
        r = hideFrontApp();
        break;
    case WindowAction::minimizeFrontWindow:
        r = minimizeFrontWindow(reactivate);
        break;
    case WindowAction::closeFrontWindow:
        r = closeFrontWindow();
        break;
    case WindowAction::unminimizeLast:
        r = unminimizeLast();
        break;
    case WindowAction::hideOthers:
        r = hideOthers();
        break;
    case WindowAction::showAll:
        r = showAll();
        break;
    case WindowAction::showDesktop:
        r = showDesktop();
        break;
    case WindowAction::nextDesktop:
        r = switchDesktop(+1);
        break;
    case WindowAction::prevDesktop:
        r = switchDesktop(-1);
        break;
    // Already answered above; listed so that the switch names them along with the other actions.
    case WindowAction::missionControl:
    case WindowAction::appExpose:
        break;
    }
    return {r, reactivate};
}

// Gives nothing when the active window cannot be read, when there is none (id 0), or when it is
// not in the list. Callers treat the three alike, as no application in front.
std::optional<AppKey> WindowSystemCommands::frontApp(const std::vector<ClientWindow>& list)
{
    auto active = m_windows.activeWindow();
    if (!active || *active == 0)
        return std::nullopt;
    const ClientWindow* w = find(list, *active);
    if (!w)
        return std::nullopt;
    return AppKey::of(*w);
}

// A window the user brought back by other means is no longer ours to restore.
void WindowSystemCommands::forgetShownWindows(const std::vector<ClientWindow>& list)
{
    // An id stays only while its window is both listed and hidden. Ids of closed windows must go
    // too, since the window system may give the same id to a new window.
    std::erase_if(m_hidden, [&](WindowId id) {
        const ClientWindow* w = find(list, id);
        return !w || !w->hidden;
    });
}

ActionResult WindowSystemCommands::hideFrontApp()
{
    auto list = m_windows.clientWindows();
    if (!list)
        return failureText(list.error());
    forgetShownWindows(*list);
    const auto front = frontApp(*list);
    // With nothing in front, or this program itself in front, there is nothing to do and that
    // counts as success. The pid > 0 test keeps an unknown process from being taken for our own.
    if (!front || (front->pid > 0 && front->pid == m_ownPid))
        return ActionResult::success(); // nothing in front to hide
    for (const ClientWindow& w : *list) {
        // Windows already hidden are not recorded, so one the user minimised by hand stays with
        // unminimizeLast and is not brought back by showAll.
        if (!front->owns(w) || w.hidden)
            continue;
        if (Status s = m_windows.iconify(w.id); !s)
            return failureText(s.error());
        // Recorded one by one after each success. If a later window fails, those already iconified
        // are still known to showAll.
        m_hidden.insert(w.id);
    }
    activateNextApp(*front);
    return ActionResult::success();
}

// Iconifies a single window, not the whole application, and leaves it out of m_hidden on purpose:
// unminimizeLast passes over ids found there and could not bring it back.
ActionResult WindowSystemCommands::minimizeFrontWindow(std::optional<AppKey>& reactivate)
{
    auto list = m_windows.clientWindows();
    if (!list)
        return failureText(list.error());
    auto active = m_windows.activeWindow();
    if (!active)
        return failureText(active.error());
    const ClientWindow* w = find(*list, *active);
    if (!w)
        return failureText(QStringLiteral("No frontmost application"));
    if (Status s = m_windows.iconify(w->id); !s)
        return failureText(QStringLiteral("Could not minimize (%1)").arg(s.error()));
    reactivate = AppKey::of(*w);
    return ActionResult::success();
}

// Needs no window list, as the active id is enough to send the request.
ActionResult WindowSystemCommands::closeFrontWindow()
{
    auto active = m_windows.activeWindow();
    if (!active)
        return failureText(active.error());
    if (*active == 0)
        return ActionResult::success(); // nothing to close
    if (Status s = m_windows.close(*active); !s)
        return failureText(QStringLiteral("Could not close the window (%1)").arg(s.error()));
    return ActionResult::success();
}

// No record of minimising times is used, so the choice goes by list order. With windows A1, B1, A2
// and application A in front, the candidates are A1, A2, B1, and the first minimised one that can
// be activated wins.
ActionResult WindowSystemCommands::unminimizeLast()
{
    auto list = m_windows.clientWindows();
    if (!list)
        return failureText(list.error());
    forgetShownWindows(*list);
    // The front application's windows first, then the others in list order.
    std::vector<const ClientWindow*> candidates;
    const auto front = frontApp(*list);
    for (const ClientWindow& w : *list)
        if (front && front->owns(w))
            candidates.push_back(&w);
    for (const ClientWindow& w : *list)
        if (!front || !front->owns(w))
            candidates.push_back(&w);
    for (const ClientWindow* w : candidates) {
        if (!w->hidden || m_hidden.contains(w->id))
            continue; // hidden applications are showAll's to bring back
        // A window that fails to activate is passed over for the next candidate, and its error is
        // not reported.
        if (m_windows.activate(w->id))
            return ActionResult::success();
    }
    return failureText(QStringLiteral("No minimized windows found"));
}

ActionResult WindowSystemCommands::hideOthers()
{
    auto list = m_windows.clientWindows();
    if (!list)
        return failureText(list.error());
    forgetShownWindows(*list);
    const auto front = frontApp(*list);
    for (const ClientWindow& w : *list) {
        // Without a front application, the other conditions alone decide, so the ordinary windows
        // of other programs are all iconified.
        if (w.hidden || !w.ordinary || (front && front->owns(w)) || (w.pid > 0 && w.pid == m_ownPid))
            continue;
        if (Status s = m_windows.iconify(w.id); !s)
            return failureText(s.error());
        m_hidden.insert(w.id);
    }
    return ActionResult::success();
}

ActionResult WindowSystemCommands::showAll()
{
    auto list = m_windows.clientWindows();
    if (!list)
        return failureText(list.error());
    forgetShownWindows(*list);
    if (m_hidden.empty())
        return ActionResult::success();
    // Read before any window is restored, because each activation below changes which window is
    // active.
    const auto active = m_windows.activeWindow();
    // Bottom to top, so the stacking among the restored windows stays.
    QString firstError;
    for (const ClientWindow& w : *list) {
        if (!m_hidden.contains(w.id))
            continue;
        // One failure does not stop the rest from being restored; the first error is kept for the
        // answer.
        if (Status s = m_windows.activate(w.id); !s && firstError.isEmpty())
            firstError = s.error();
    }
    // Emptied even if some activations failed. Those windows are then no longer ours, and
    // unminimizeLast can pick them up.
    m_hidden.clear();
    // The application in front stays in front.
    if (active && *active != 0) {
        // The list dates from before the restoring, so hidden tells whether this window was
        // showing at the start. Activating it last puts it back above the restored ones.
        const ClientWindow* front = find(*list, *active);
        if (front && !front->hidden)
            m_windows.activate(*active);
    }
    return firstError.isEmpty() ? ActionResult::success() : failureText(firstError);
}

// Works as a toggle: the current state is read and its opposite is set, so a second call brings
// the windows back.
ActionResult WindowSystemCommands::showDesktop()
{
    if (!m_windows.supports("_NET_SHOWING_DESKTOP"))
        return unavailable(WindowAction::showDesktop);
    auto showing = m_windows.showingDesktop();
    if (!showing)
        return failureText(showing.error());
    if (Status s = m_windows.setShowingDesktop(!*showing); !s)
        return failureText(s.error());
    return ActionResult::success();
}

ActionResult WindowSystemCommands::switchDesktop(int step)
{
    const WindowAction action = step > 0 ? WindowAction::nextDesktop : WindowAction::prevDesktop;
    // Both are needed: the current desktop to step from, and the number of desktops to know where
    // to stop.
    if (!m_windows.supports("_NET_CURRENT_DESKTOP") || !m_windows.supports("_NET_NUMBER_OF_DESKTOPS"))
        return unavailable(action);
    auto current = m_windows.currentDesktop();
    auto count = m_windows.desktopCount();
    if (!current)
        return unavailable(action, current.error());
    if (!count)
        return unavailable(action, count.error());
    // Desktops count from 0 and do not wrap. With four desktops, next from 3 gives 4, which is out
    // of range, so nothing is sent and the command still succeeds.
    const int target = *current + step;
    if (target < 0 || target >= *count)
        return ActionResult::success(); // at the end: stays where it is
    if (Status s = m_windows.setCurrentDesktop(target); !s)
        return failureText(s.error());
    return ActionResult::success();
}

// Returns nothing, as the command it follows has already succeeded; if no list can be read, the
// focus stays as it is.
void WindowSystemCommands::activateNextApp(const AppKey& after)
{
    auto list = m_windows.clientWindows();
    if (!list)
        return;
    const auto desktop = m_windows.currentDesktop();
    // The list runs bottom to top, so walking it backwards meets the top-most window first.
    for (auto it = list->rbegin(); it != list->rend(); ++it) {
        const ClientWindow& w = *it;
        // The application just left is ruled out by its key as well as by the hidden flag, so it
        // is not chosen even if the list still shows its windows.
        if (w.hidden || !w.ordinary || after.owns(w) || (w.pid > 0 && w.pid == m_ownPid))
            continue;
        // Applies only when both desktops are known: a window with a negative number passes, and
        // so does each window when the current desktop cannot be read.
        if (desktop && w.desktop >= 0 && w.desktop != *desktop)
            continue;
        m_windows.activate(w.id);
        return;
    }
}

} // namespace pm
