/*
 * Keeps the fixed texts of the kinds in one table and finds a kind's row by using its enumerator
 * as the index. title() and subtitle() put the host's own wording in place of the table's for a
 * few kinds. The way back, from raw text to kind, searches only the offered kinds.
 */
#include "editor/ActionKind.h"

#include "platform/HostWords.h"

#include <array>

namespace pm {
namespace {

struct Entry {
    ActionKind kind;
    const char* raw;
    const char* title;
    const char* icon;
    const char* subtitle;
};

// Rows must stand in the order of the enumeration, because entry() indexes by value: wait is 9 and
// so has to be the tenth row. Swapped rows would still compile and give the wrong texts.
constexpr std::array<Entry, 13> table{{
    {ActionKind::shortcut, "shortcut", "Keyboard Shortcut", "keyboard", "Post a key combo"},
    {ActionKind::openApp, "openApp", "Open App", "app", "Launch or focus an app"},
    {ActionKind::openAppThenShortcut, "openAppThenShortcut", "Open App + Key", "app.badge.checkmark",
        "Launch then key-combo"},
    {ActionKind::openURL, "openURL", "Open URL", "link", "Open a website"},
    {ActionKind::openFolder, "openFolder", "Open Folder", "folder", "Open or reveal a folder"},
    {ActionKind::windowAction, "windowAction", "Window Action", "macwindow", "Hide, minimize, spaces…"},
    {ActionKind::systemControl, "systemControl", "System Control", "switch.2", "Volume, brightness, media…"},
    {ActionKind::appleScript, "appleScript", "AppleScript", "applescript", "Run AppleScript"},
    {ActionKind::runShortcut, "runShortcut", "Run Shortcut", "wand.and.stars", "A shortcut by name"},
    {ActionKind::wait, "wait", "Wait", "hourglass", "Pause between steps"},
    {ActionKind::toggleMute, "toggleMute", "Mute Parlomatic", "mic.slash", "Turn listening on/off"},
    {ActionKind::openSettings, "openSettings", "Open Parlomatic", "gearshape", "Open Parlomatic's settings"},
    {ActionKind::macro, "macro", "Macro", "rectangle.stack", "Steps one after another"},
}};

// Serves both as the picker's list and as the set of raw texts that are recognised. It has static
// storage, so the span handed out stays valid.
constexpr std::array<ActionKind, 12> offered{ActionKind::shortcut, ActionKind::openApp, ActionKind::openAppThenShortcut,
    ActionKind::openURL, ActionKind::openFolder, ActionKind::windowAction, ActionKind::systemControl,
    ActionKind::appleScript, ActionKind::runShortcut, ActionKind::wait, ActionKind::toggleMute,
    ActionKind::openSettings};

// at() throws for a value past the last row instead of reading beyond the table.
const Entry& entry(ActionKind kind) { return table.at(static_cast<std::size_t>(kind)); }

} // namespace

std::span<const ActionKind> allActionKinds() { return offered; }
QString rawValue(ActionKind kind) { return QString::fromLatin1(entry(kind).raw); }
// The script kind is named after the host's script language.
QString title(ActionKind kind)
{
    return kind == ActionKind::appleScript ? hostWord(HostWord::scriptKindTitle) : QString::fromUtf8(entry(kind).title);
}
QString icon(ActionKind kind) { return QString::fromLatin1(entry(kind).icon); }
QString subtitle(ActionKind kind)
{
    if (kind == ActionKind::appleScript)
        return hostWord(HostWord::scriptRunText);
    if (kind == ActionKind::windowAction)
        return hostWord(HostWord::windowActionExamples);
    // Read as UTF-8 because some subtitles end in "…", which is three bytes; Latin-1 would show
    // three wrong characters.
    return QString::fromUtf8(entry(kind).subtitle);
}

std::optional<ActionKind> actionKindFromRaw(QStringView raw)
{
    for (ActionKind kind : offered)
        if (raw == QLatin1String(entry(kind).raw))
            return kind;
    return std::nullopt;
}

} // namespace pm
