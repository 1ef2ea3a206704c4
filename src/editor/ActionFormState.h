#pragma once

#include "core/Action.h"
#include "core/Commands.h"
#include "core/ModifierSet.h"
#include "editor/ActionKind.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace pm {

class ApplicationCatalog;

// What a summary reads of the host: the names of the installed applications
// and the home folder, which folder paths show as "~".
struct SummaryContext {
    const ApplicationCatalog* applications = nullptr; // none: names come from the identifier alone
    QString homeFolder;

    // The installed applications given, and the user's home folder.
    static SummaryContext current(const ApplicationCatalog* applications);
};

// One editable step of the phrase editor. Only the fields its kind reads
// matter; changing the kind keeps the others, so switching back restores them.
struct ActionFormState {
    ActionKind kind = ActionKind::shortcut;
    QString bundleID;
    // None until a key is chosen: code 0 is the key A.
    std::optional<std::uint16_t> keyCode;
    ModifierSet modifiers;
    QString url;
    QString folderPath;
    bool folderReveal = false;
    WindowAction windowAction = WindowAction::missionControl;
    SystemAction systemAction = SystemAction::volumeUp;
    QString appleScript = appleScriptTemplate();
    QString shortcutName;
    std::int64_t waitMs = 300;
    // Read by the kind `macro` only: the steps of a nested macro, kept whole.
    std::vector<Action> macroSteps;

    // The blank form of a new step.
    ActionFormState() = default;
    // The form of a stored action: its kind and values, blank elsewhere. A
    // macro becomes a form of the kind `macro` holding its steps.
    explicit ActionFormState(const Action& action);

    static QString appleScriptTemplate();

    // The action of this form, texts as they stand (nothing trimmed).
    Action toAction() const;
    // One line describing the form, as steps and phrase rows show it.
    QString summary(const SummaryContext& host) const;
    // The shortcut as the user presses it (editor/ShortcutPicker.h's shortcutText()).
    QString shortcutText() const;
    // Whether the form has enough input for its kind (presence only).
    bool isComplete() const;

    // Every field; texts compare by canonical equivalence, as the model does.
    friend bool operator==(const ActionFormState& a, const ActionFormState& b);
};

} // namespace pm
