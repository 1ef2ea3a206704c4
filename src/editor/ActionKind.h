#pragma once

#include <QString>
#include <QStringView>

#include <optional>
#include <span>

namespace pm {

// The kind of one editor step. The first twelve are the kinds the kind picker
// offers, in its order. `macro` is never offered: it holds a macro nested in a
// stored macro, so that editing the outer one keeps the inner one as it was.
enum class ActionKind {
    shortcut,
    openApp,
    openAppThenShortcut,
    openURL,
    openFolder,
    windowAction,
    systemControl,
    appleScript,
    runShortcut,
    wait,
    toggleMute,
    openSettings,
    macro,
};

// The twelve kinds the picker offers, in order (`macro` is not among them).
std::span<const ActionKind> allActionKinds();
QString rawValue(ActionKind kind);
QString title(ActionKind kind);
// The kind's symbol name.
QString icon(ActionKind kind);
QString subtitle(ActionKind kind);
// Exactly the raw text of one of the twelve offered kinds, letter case
// included and nothing trimmed; anything else (also "macro") gives none.
std::optional<ActionKind> actionKindFromRaw(QStringView raw);

} // namespace pm
