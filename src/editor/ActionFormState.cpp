/*
 * Translates between a stored action and the flat form that the editor changes field by field. The
 * constructor spreads the alternative held by the action over the form, and toAction() reads back
 * just the fields of the current kind. In between, summary() and isComplete() switch on that same
 * kind, so a new kind needs a case in all three switches and a branch in the constructor. A macro
 * travels through as its list of steps, and its summary is made by turning each step into a form
 * of its own.
 */
#include "editor/ActionFormState.h"

#include "actions/ActionTexts.h"
#include "core/KeyTable.h"
#include "core/Text.h"
#include "editor/AppDisplayName.h"
#include "editor/DesktopCommands.h"
#include "editor/KeyNames.h"
#include "platform/HostWords.h"

#include <QDir>
#include <QStringList>

#include <algorithm>
#include <type_traits>

namespace pm {
namespace {

// Blanks for the presence check of most kinds: tab and the space
// separators; line breaks count as input.
bool isBlank(QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; }

// Text made of blanks alone counts as missing, and so does empty text, since any_of over an empty
// range is false. A tab followed by a space gives false; a lone line feed gives true, because its
// Unicode category is a control character and not a space separator.
bool hasInput(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return !isBlank(c); });
}

} // namespace

// The catalogue is held as a bare pointer, so it has to outlive the context. The home folder is
// asked for anew at each call.
SummaryContext SummaryContext::current(const ApplicationCatalog* applications)
{
    return {applications, QDir::homePath()};
}

QString ActionFormState::appleScriptTemplate() { return hostWord(HostWord::scriptTemplate); }

// A field that the matching branch leaves alone keeps its initialiser from the class. An OpenURL
// action, for instance, yields a form with waitMs 300 and the script template, ready should the
// user switch to those kinds.
ActionFormState::ActionFormState(const Action& action)
{
    std::visit(
        [this](const auto& a) {
            using T = std::decay_t<decltype(a)>;
            // The branches must be "if constexpr": the lambda is instantiated once per
            // alternative, and a plain if would also compile a.url for types that have no such
            // member.
            if constexpr (std::is_same_v<T, actions::ShortcutAction>) {
                kind = ActionKind::shortcut;
                keyCode = a.shortcut.keyCode;
                modifiers = a.shortcut.modifiers;
            } else if constexpr (std::is_same_v<T, actions::OpenApp>) {
                kind = ActionKind::openApp;
                bundleID = a.bundleID;
            } else if constexpr (std::is_same_v<T, actions::OpenAppThenShortcut>) {
                kind = ActionKind::openAppThenShortcut;
                bundleID = a.bundleID;
                keyCode = a.shortcut.keyCode;
                modifiers = a.shortcut.modifiers;
            } else if constexpr (std::is_same_v<T, actions::ToggleMute>) {
                kind = ActionKind::toggleMute;
            } else if constexpr (std::is_same_v<T, actions::OpenSettings>) {
                kind = ActionKind::openSettings;
            } else if constexpr (std::is_same_v<T, actions::OpenURL>) {
                kind = ActionKind::openURL;
                url = a.url;
            } else if constexpr (std::is_same_v<T, actions::OpenFolder>) {
                kind = ActionKind::openFolder;
                folderPath = a.path;
                folderReveal = a.reveal;
            } else if constexpr (std::is_same_v<T, actions::Window>) {
                kind = ActionKind::windowAction;
                windowAction = a.command;
            } else if constexpr (std::is_same_v<T, actions::System>) {
                kind = ActionKind::systemControl;
                systemAction = a.command;
            } else if constexpr (std::is_same_v<T, actions::AppleScript>) {
                kind = ActionKind::appleScript;
                appleScript = a.source;
            } else if constexpr (std::is_same_v<T, actions::RunShortcut>) {
                kind = ActionKind::runShortcut;
                shortcutName = a.name;
            } else if constexpr (std::is_same_v<T, actions::Wait>) {
                kind = ActionKind::wait;
                waitMs = a.ms;
            } else {
                // Keeps the last branch for macros alone. An alternative added to the action type
                // without a branch of its own stops the build here.
                static_assert(std::is_same_v<T, actions::Macro>);
                // Kept whole: a default shortcut in its place would be saved
                // over the macro.
                kind = ActionKind::macro;
                macroSteps = a.steps;
            }
        },
        action.value);
}

// Converts whatever the form holds without asking isComplete(). Values left over from other kinds
// are dropped here, though they stay in the form.
Action ActionFormState::toAction() const
{
    switch (kind) {
    case ActionKind::shortcut:
        // An unset key turns into code 0, which is the key A. After the conversion the two can't
        // be told apart, so a caller that cares has to ask isComplete() first.
        return Action::shortcut(keyCode.value_or(0), modifiers);
    case ActionKind::openApp:
        return Action::openApp(bundleID);
    case ActionKind::openAppThenShortcut:
        return Action::openAppThenShortcut(bundleID, Shortcut{keyCode.value_or(0), modifiers});
    case ActionKind::openURL:
        return Action::openURL(url);
    case ActionKind::openFolder:
        return Action::openFolder(folderPath, folderReveal);
    case ActionKind::windowAction:
        return Action::windowAction(windowAction);
    case ActionKind::systemControl:
        return Action::systemControl(systemAction);
    case ActionKind::appleScript:
        return Action::appleScript(appleScript);
    case ActionKind::runShortcut:
        return Action::runShortcut(shortcutName);
    case ActionKind::wait:
        return Action::wait(waitMs);
    case ActionKind::toggleMute:
        return Action::toggleMute();
    case ActionKind::openSettings:
        return Action::openSettings();
    case ActionKind::macro:
        return Action::macro(macroSteps);
    }
    // Reached only if kind holds a value outside the enumeration. The switch has no default label,
    // which lets a compiler warn about a kind that was forgotten.
    return Action::shortcut(keyCode.value_or(0), modifiers);
}

// The pm:: is needed: inside the class the plain name finds this member, which takes no arguments,
// and hides the free function.
QString ActionFormState::shortcutText() const { return pm::shortcutText(keyCode, modifiers); }

QString ActionFormState::summary(const SummaryContext& host) const
{
    switch (kind) {
    case ActionKind::shortcut:
        // Modifiers without a key already replace the prompt, although isComplete() still says no
        // until a key is there.
        return keyCode || !modifiers.isEmpty() ? QStringLiteral("Press ") + shortcutText()
                                               : QStringLiteral("Pick a key\u2026");
    case ActionKind::openApp:
        return QStringLiteral("Open ") + appDisplayName(bundleID, host.applications);
    case ActionKind::openAppThenShortcut:
        return QStringLiteral("Open ") + appDisplayName(bundleID, host.applications) + QStringLiteral(" → ")
            + shortcutText();
    case ActionKind::openURL:
        return url.isEmpty() ? QStringLiteral("Open URL…") : url;
    case ActionKind::openFolder:
        return folderPath.isEmpty() ? QStringLiteral("Choose folder…") : abbreviateHome(folderPath, host.homeFolder);
    case ActionKind::windowAction:
        return commandTitle(windowAction);
    case ActionKind::systemControl:
        return commandTitle(systemAction);
    case ActionKind::appleScript:
        // The script's source is not shown; the line is the same host wording that subtitle()
        // gives for this kind.
        return hostWord(HostWord::scriptRunText);
    case ActionKind::runShortcut:
        return shortcutName.isEmpty() ? QStringLiteral("Pick a shortcut…") : shortcutName;
    case ActionKind::wait:
        return QStringLiteral("Wait %1 ms").arg(waitMs);
    case ActionKind::toggleMute:
        return QStringLiteral("Mute / unmute Parlomatic");
    case ActionKind::openSettings:
        return QStringLiteral("Open Parlomatic Settings");
    case ActionKind::macro: {
        // Its steps in order, as "then" reads between them.
        if (macroSteps.empty())
            return QStringLiteral("No steps");
        QStringList parts;
        // Nested macros recurse and are joined with the same arrow, so the nesting is not visible.
        // A wait of 300 followed by a macro of a wait of 100 and a mute reads "Wait 300 ms → Wait
        // 100 ms → Mute / unmute Parlomatic".
        for (const Action& step : macroSteps)
            parts.append(ActionFormState(step).summary(host));
        return parts.join(QStringLiteral(" → "));
    }
    }
    return {};
}

bool ActionFormState::isComplete() const
{
    switch (kind) {
    case ActionKind::shortcut:
        return keyCode.has_value();
    case ActionKind::openApp:
        return hasInput(bundleID);
    case ActionKind::openAppThenShortcut:
        return hasInput(bundleID) && keyCode.has_value();
    case ActionKind::openURL:
        return hasInput(url);
    case ActionKind::openFolder:
        return hasInput(folderPath);
    case ActionKind::appleScript:
        // Unlike hasInput(), trimmed() also strips line breaks, so a script of empty lines counts
        // as missing.
        return !appleScript.trimmed().isEmpty();
    case ActionKind::runShortcut:
        return hasInput(shortcutName);
    // Looks no deeper than the list: a nested step that opens an empty URL still passes.
    case ActionKind::macro:
        return !macroSteps.empty(); // a macro without steps fails when run
    // These kinds need no input: their fields start with a usable value, such as 300 ms, or they
    // have no fields.
    case ActionKind::windowAction:
    case ActionKind::systemControl:
    case ActionKind::wait:
    case ActionKind::toggleMute:
    case ActionKind::openSettings:
        return true;
    }
    return false;
}

// Fields that the current kind ignores count too. Two wait forms of 300 ms differ if one still
// carries a URL typed before its kind was changed.
bool operator==(const ActionFormState& a, const ActionFormState& b)
{
    return a.kind == b.kind && textEquals(a.bundleID, b.bundleID) && a.keyCode == b.keyCode
        && a.modifiers == b.modifiers && textEquals(a.url, b.url) && textEquals(a.folderPath, b.folderPath)
        && a.folderReveal == b.folderReveal && a.windowAction == b.windowAction && a.systemAction == b.systemAction
        && textEquals(a.appleScript, b.appleScript) && textEquals(a.shortcutName, b.shortcutName)
        && a.waitMs == b.waitMs && a.macroSteps == b.macroSteps;
}

} // namespace pm
