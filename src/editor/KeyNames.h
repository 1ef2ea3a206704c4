#pragma once

#include "core/ModifierSet.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace pm {

// The names of the modifiers present, as the host's keys are labelled
// (HostWords), always in the order control, option, shift, command; the
// function flag and unknown bits have none.
QStringList modifierNames(ModifierSet modifiers);

// How a shortcut is shown everywhere (steps, summaries, rows, review,
// recorders): the modifiers' names and the key's label (keyLabel()) joined
// as the host writes them, "Ctrl+Shift+S" here. No key yet: "…" in its
// place. The stored values are never touched.
QString shortcutText(std::optional<std::uint16_t> keyCode, ModifierSet modifiers);

} // namespace pm
