#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>

namespace pm {

// A set of modifier keys as one integer; bits beyond the five named members
// are kept so that stored files round-trip unchanged.
struct ModifierSet {
    std::int64_t rawValue = 0;

    static constexpr std::int64_t commandBit = 1;
    static constexpr std::int64_t optionBit = 2;
    static constexpr std::int64_t controlBit = 4;
    static constexpr std::int64_t shiftBit = 8;
    static constexpr std::int64_t functionBit = 16;

    constexpr ModifierSet() = default;
    constexpr explicit ModifierSet(std::int64_t raw) : rawValue(raw) {}
    constexpr ModifierSet(std::initializer_list<ModifierSet> members)
    {
        for (ModifierSet m : members)
            rawValue |= m.rawValue;
    }

    static constexpr ModifierSet command() { return ModifierSet(commandBit); }
    static constexpr ModifierSet option() { return ModifierSet(optionBit); }
    static constexpr ModifierSet control() { return ModifierSet(controlBit); }
    static constexpr ModifierSet shift() { return ModifierSet(shiftBit); }
    static constexpr ModifierSet function() { return ModifierSet(functionBit); }

    constexpr bool isEmpty() const { return rawValue == 0; }
    constexpr bool contains(ModifierSet m) const { return (rawValue & m.rawValue) == m.rawValue; }
    constexpr bool isDisjoint(ModifierSet m) const { return (rawValue & m.rawValue) == 0; }
    constexpr ModifierSet united(ModifierSet m) const { return ModifierSet(rawValue | m.rawValue); }
    constexpr ModifierSet intersected(ModifierSet m) const { return ModifierSet(rawValue & m.rawValue); }
    constexpr ModifierSet symmetricDifference(ModifierSet m) const { return ModifierSet(rawValue ^ m.rawValue); }
    constexpr ModifierSet subtracting(ModifierSet m) const { return ModifierSet(rawValue & ~m.rawValue); }
    constexpr void insert(ModifierSet m) { rawValue |= m.rawValue; }
    constexpr void remove(ModifierSet m) { rawValue &= ~m.rawValue; }
    // Inserts the members of m, as a set's update does; answers those of them
    // that were present before, or nothing when none were.
    constexpr std::optional<ModifierSet> update(ModifierSet m)
    {
        const ModifierSet present = intersected(m);
        insert(m);
        if (present.isEmpty())
            return std::nullopt;
        return present;
    }

    friend constexpr bool operator==(ModifierSet, ModifierSet) = default;
};

} // namespace pm
