/*
 * Turns a set of modifiers and a key code into the text that shows a shortcut in the host's words.
 */
#include "editor/KeyNames.h"

#include "core/KeyTable.h"
#include "platform/HostWords.h"

namespace pm {

QStringList modifierNames(ModifierSet modifiers)
{
    // The table's order is the order of the names.
    static const std::pair<ModifierSet, HostWord> order[] = {
        {ModifierSet::control(), HostWord::controlKey},
        {ModifierSet::option(), HostWord::optionKey},
        {ModifierSet::shift(), HostWord::shiftKey},
        {ModifierSet::command(), HostWord::commandKey},
    };
    QStringList names;
    for (const auto& [flag, word] : order)
        if (modifiers.contains(flag))
            names.append(hostWord(word));
    return names;
}

QString shortcutText(std::optional<std::uint16_t> keyCode, ModifierSet modifiers)
{
    QStringList parts = modifierNames(modifiers);
    // The test is on the optional, not its value: key code 0 is a key like the others.
    parts.append(keyCode ? keyLabel(*keyCode) : QStringLiteral("\u2026"));
    return parts.join(hostWord(HostWord::shortcutJoiner));
}

} // namespace pm
