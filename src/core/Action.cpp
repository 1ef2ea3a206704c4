/*
 * Measures how deeply macros nest and compares actions. Equality of two actions is left to
 * std::variant, which checks that both hold the same case and then calls that case's operator; a
 * macro compares its steps as actions again, so comparison recurses where depth() keeps its own
 * work list.
 */
#include "core/Action.h"

#include "core/Text.h"

#include <algorithm>

namespace pm {

int Action::depth() const
{
    // Iterative, so that a pathologically deep value cannot overflow the stack.
    struct Item {
        const Action* action;
        int level;
    };
    // The entries point into the action being measured, so no step is copied.
    std::vector<Item> todo{{this, 1}};
    int deepest = 0;
    while (!todo.empty()) {
        // Copied out before pop_back(), which would leave a reference dangling.
        Item item = todo.back();
        todo.pop_back();
        deepest = std::max(deepest, item.level);
        // A macro of a wait and an inner macro with one mute visits levels 1, 2, 2 and 3, giving
        // 3. An empty macro adds nothing and stays at 1.
        if (const auto* m = item.action->as<actions::Macro>()) {
            for (const Action& step : m->steps)
                todo.push_back({&step, item.level + 1});
        }
    }
    return deepest;
}

bool operator==(const Action& a, const Action& b) { return a.value == b.value; }

namespace actions {
bool operator==(const ShortcutAction& a, const ShortcutAction& b) { return a.shortcut == b.shortcut; }
bool operator==(const OpenApp& a, const OpenApp& b) { return textEquals(a.bundleID, b.bundleID); }
bool operator==(const OpenAppThenShortcut& a, const OpenAppThenShortcut& b)
{
    return textEquals(a.bundleID, b.bundleID) && a.shortcut == b.shortcut;
}
// There are no fields to compare, but std::variant's comparison still needs an operator for this
// case.
bool operator==(const ToggleMute&, const ToggleMute&) { return true; }
bool operator==(const OpenSettings&, const OpenSettings&) { return true; }
bool operator==(const OpenURL& a, const OpenURL& b) { return textEquals(a.url, b.url); }
bool operator==(const OpenFolder& a, const OpenFolder& b) { return textEquals(a.path, b.path) && a.reveal == b.reveal; }
bool operator==(const Window& a, const Window& b) { return a.command == b.command; }
bool operator==(const System& a, const System& b) { return a.command == b.command; }
bool operator==(const AppleScript& a, const AppleScript& b) { return textEquals(a.source, b.source); }
bool operator==(const RunShortcut& a, const RunShortcut& b) { return textEquals(a.name, b.name); }
bool operator==(const Wait& a, const Wait& b) { return a.ms == b.ms; }
// Order and number count: the same steps in another order are a different macro.
bool operator==(const Macro& a, const Macro& b) { return a.steps == b.steps; }
} // namespace actions

} // namespace pm
