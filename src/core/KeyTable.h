#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <span>

namespace pm {

// One pickable key: its label and its macOS virtual key code (the code is
// also its identity in the key menu).
struct KeyOption {
    QString label;
    std::uint16_t code = 0;

    // The fixed key table, built once: five groups joined in this order in all().
    static std::span<const KeyOption> letters();
    static std::span<const KeyOption> digits();
    static std::span<const KeyOption> functionKeys();
    static std::span<const KeyOption> namedKeys();
    static std::span<const KeyOption> punctuation();
    static std::span<const KeyOption> all();

    friend bool operator==(const KeyOption&, const KeyOption&) = default;
};
std::size_t qHash(const KeyOption& key, std::size_t seed = 0);

// One section of the key menu.
struct KeyGroup {
    QString title; // "Letters", "Digits", "Function", "Keys", "Punctuation"
    std::span<const KeyOption> options;
};
std::span<const KeyGroup> keyGroups();

// The label of the first table entry with this code, else "#" and the code.
// The modifiers are named by the host (editor/KeyNames.h).
QString keyLabel(std::uint16_t code);

} // namespace pm
