/*
 * Represents what a phrase triggers as a single value: a variant over small structs, one for each
 * kind of action. Macro holds a vector of Action, which makes the type a tree, and copying an
 * action copies the whole tree. Actions are built through the static factories or converted from a
 * case struct, then inspected with is(), as() or the variant itself.
 */
#pragma once

#include "core/Commands.h"
#include "core/ModifierSet.h"

#include <QString>

#include <cstdint>
#include <variant>
#include <vector>

namespace pm {

// Deepest macro nesting that the phrase file, its writer and the runner
// accept; deeper input is refused rather than overflowing the stack.
inline constexpr int maxMacroDepth = 64;

// No value is set aside for "none": a default Shortcut has key code 0 and compares like any other.
struct Shortcut {
    std::uint16_t keyCode = 0;
    ModifierSet modifiers;
    friend bool operator==(const Shortcut&, const Shortcut&) = default;
};

// Macro needs the name before Action can be defined, since Action's variant contains Macro.
// std::vector may be declared with an incomplete element type, so a vector works here where a
// plain Action member would not.
struct Action;

namespace actions {
struct ShortcutAction {
    Shortcut shortcut;
};
struct OpenApp {
    QString bundleID;
};
struct OpenAppThenShortcut {
    QString bundleID;
    Shortcut shortcut;
};
struct ToggleMute {};
struct OpenSettings {};
struct OpenURL {
    QString url;
};
struct OpenFolder {
    QString path;
    bool reveal = false;
};
struct Window {
    WindowAction command;
};
struct System {
    SystemAction command;
};
struct AppleScript {
    QString source;
};
struct RunShortcut {
    QString name;
};
struct Wait {
    std::int64_t ms = 0;
};
// May be empty, and a step may itself be a macro. Nothing in this type limits the nesting; whoever
// accepts one compares depth() with maxMacroDepth.
struct Macro {
    std::vector<Action> steps;
};
} // namespace actions

// What a phrase does: one of thirteen cases, in their stored order.
struct Action {
    using Value = std::variant<actions::ShortcutAction, actions::OpenApp, actions::OpenAppThenShortcut,
        actions::ToggleMute, actions::OpenSettings, actions::OpenURL, actions::OpenFolder, actions::Window,
        actions::System, actions::AppleScript, actions::RunShortcut, actions::Wait, actions::Macro>;

    // index() follows the list above, from 0 for ShortcutAction to 12 for Macro, so inserting or
    // moving a case shifts the numbers after it.
    Value value;

    // Without this, the variant would start as its first case, a shortcut with key code 0.
    Action() : value(actions::ToggleMute{}) {}
    // clang-format off
    template <typename T>
        requires std::is_constructible_v<Value, T&&> && (!std::is_same_v<std::decay_t<T>, Action>)
    Action(T&& v) : value(std::forward<T>(v)) // NOLINT(google-explicit-constructor, bugprone-forwarding-reference-overload)
    {
    }
    // clang-format on

    static Action shortcut(Shortcut s) { return actions::ShortcutAction{s}; }
    // The inner braces build the Shortcut. Like the other factories, this returns a case struct
    // and relies on the converting constructor to wrap it.
    static Action shortcut(std::uint16_t keyCode, ModifierSet m) { return actions::ShortcutAction{{keyCode, m}}; }
    // Text is taken by value and moved on, so a temporary string reaches the action without a
    // copy.
    static Action openApp(QString bundleID) { return actions::OpenApp{std::move(bundleID)}; }
    static Action openAppThenShortcut(QString bundleID, Shortcut s)
    {
        return actions::OpenAppThenShortcut{std::move(bundleID), s};
    }
    static Action toggleMute() { return actions::ToggleMute{}; }
    static Action openSettings() { return actions::OpenSettings{}; }
    static Action openURL(QString url) { return actions::OpenURL{std::move(url)}; }
    static Action openFolder(QString path, bool reveal) { return actions::OpenFolder{std::move(path), reveal}; }
    static Action windowAction(WindowAction w) { return actions::Window{w}; }
    static Action systemControl(SystemAction s) { return actions::System{s}; }
    static Action appleScript(QString source) { return actions::AppleScript{std::move(source)}; }
    static Action runShortcut(QString name) { return actions::RunShortcut{std::move(name)}; }
    static Action wait(std::int64_t ms) { return actions::Wait{ms}; }
    static Action macro(std::vector<Action> steps) { return actions::Macro{std::move(steps)}; }

    // Gives null when another case is held, so test the result before using it. The pointer leads
    // into this action and is no longer valid once the action is destroyed or `value` changes to
    // another case. A T that is not one of the cases does not compile.
    template <typename T>
    const T* as() const
    {
        return std::get_if<T>(&value);
    }
    template <typename T>
    bool is() const
    {
        return std::holds_alternative<T>(value);
    }

    // Nesting depth: 1 for a plain action, 1 + the deepest step for a macro.
    int depth() const;
};

bool operator==(const Action& a, const Action& b);

namespace actions {
// These stand in the namespace of their types so that std::variant's comparison finds them by
// argument-dependent lookup. A new case needs its own operator here, or comparing two actions
// stops compiling.
bool operator==(const ShortcutAction& a, const ShortcutAction& b);
bool operator==(const OpenApp& a, const OpenApp& b);
bool operator==(const OpenAppThenShortcut& a, const OpenAppThenShortcut& b);
bool operator==(const ToggleMute&, const ToggleMute&);
bool operator==(const OpenSettings&, const OpenSettings&);
bool operator==(const OpenURL& a, const OpenURL& b);
bool operator==(const OpenFolder& a, const OpenFolder& b);
bool operator==(const Window& a, const Window& b);
bool operator==(const System& a, const System& b);
bool operator==(const AppleScript& a, const AppleScript& b);
bool operator==(const RunShortcut& a, const RunShortcut& b);
bool operator==(const Wait& a, const Wait& b);
bool operator==(const Macro& a, const Macro& b);
} // namespace actions

} // namespace pm
