/*
 * Decides whether the desktop can carry out a window command, a system command, a kind of step or
 * a whole action, and words the reason when it cannot. An empty string means it can. The overload
 * for an Action unpacks it and asks the narrower overloads, which answer from the fields that
 * current() fills from the session.
 */
#include "editor/DesktopCommands.h"

#include "actions/SystemControls.h"
#include "actions/WindowSystemCommands.h"
#include "platform/WindowRoute.h"

#include <QStandardPaths>

namespace pm {
namespace {

QString noChord() { return QStringLiteral("Not available on this desktop: it has no shortcut for this."); }

// A command the desktop does by its own chord lacks it where no chord is
// known: those that have a chord on some desktop (or on all) are of that sort.
template <typename Command>
QString missingChord(Command action, const QString& desktop, QString (*chord)(Command, const QString&))
{
    if (!chord(action, desktop).isEmpty())
        return {};
    // A command with no chord on these desktops either is taken not to depend on one, so it counts
    // as available.
    for (const char* known : {"GNOME", "KDE"})
        if (!chord(action, QString::fromLatin1(known)).isEmpty())
            return noChord();
    return {};
}

} // namespace

DesktopCommands DesktopCommands::current()
{
    // The values follow the fields' order of declaration. The function needs its pm:: here, since
    // the plain name means the field.
    return {qEnvironmentVariable("XDG_CURRENT_DESKTOP"),
        !QStandardPaths::findExecutable(QStringLiteral("shortcuts")).isEmpty(),
        pm::windowsUnreachable(sessionWindowRoute())};
}

QString DesktopCommands::missing(WindowAction action) const
{
    // These two skip the check for unreachable windows and depend on their chord alone.
    const bool overview = action == WindowAction::missionControl || action == WindowAction::appExpose;
    if (!overview && !windowsUnreachable.isEmpty() && WindowSystemCommands::shellChord(action, desktop).isEmpty()) {
        QString why = windowsUnreachable;
        why[0] = why[0].toUpper();
        return why + QLatin1Char('.');
    }
    return missingChord(action, desktop, &WindowSystemCommands::desktopChord);
}

QString DesktopCommands::missing(SystemAction action) const
{
    return missingChord(action, desktop, &SystemControls::desktopChord);
}

QString DesktopCommands::missing(ActionKind kind) const
{
    if (kind == ActionKind::runShortcut && !hasShortcutsTool)
        return QStringLiteral("Not available: the shortcuts tool is not installed.");
    return {};
}

QString DesktopCommands::missing(const Action& action) const
{
    if (const auto* w = action.as<actions::Window>())
        return missing(w->command);
    if (const auto* s = action.as<actions::System>())
        return missing(s->command);
    if (action.as<actions::RunShortcut>())
        return missing(ActionKind::runShortcut);
    if (const auto* m = action.as<actions::Macro>()) {
        // A macro inside a macro is checked by the same recursion; an empty one gives no reason.
        for (const Action& step : m->steps)
            if (QString why = missing(step); !why.isEmpty())
                return why;
    }
    return {};
}

WindowAction DesktopCommands::defaultWindowAction() const
{
    if (missing(WindowAction::missionControl).isEmpty())
        return WindowAction::missionControl;
    for (WindowAction action : allWindowActions())
        if (missing(action).isEmpty())
            return action;
    // With every command missing, the caller still gets a valid value, though missing() has a
    // reason for it.
    return WindowAction::missionControl;
}

} // namespace pm
