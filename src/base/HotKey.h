#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace pm {

// A global key combination in the form the shortcut component stores: a
// macOS virtual key code and Carbon modifier flags, so that preference files
// stay the same on every host.
struct HotKey {
    static constexpr std::uint32_t commandFlag = 1u << 8; // cmdKey
    static constexpr std::uint32_t shiftFlag = 1u << 9; // shiftKey
    static constexpr std::uint32_t optionFlag = 1u << 11; // optionKey
    static constexpr std::uint32_t controlFlag = 1u << 12; // controlKey

    std::uint16_t carbonKeyCode = 0;
    std::uint32_t carbonModifiers = 0;

    friend bool operator==(const HotKey&, const HotKey&) = default;

    // The stored JSON text, {"carbonKeyCode":35,"carbonModifiers":6144};
    // none for anything else (not JSON, a field missing or out of range).
    static std::optional<HotKey> fromStored(const QString& text);
    QString toStored() const;
    // "Ctrl+Alt+#35"-style text for log lines and messages.
    QString describe() const;
};

} // namespace pm
