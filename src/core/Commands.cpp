/*
 * Ties each window and system command to its raw name, display title and symbol name. Two constant
 * tables hold one row per enumerator, and the enumerator's number is the row index. The getters
 * index straight into a table, while the parsers search its raw column and cast the index found
 * back to the enum. The row order must therefore follow the enums in the header. The lists of all
 * cases are built at compile time from the table sizes.
 */
#include "core/Commands.h"

#include <array>

namespace pm {
namespace {

struct Entry {
    const char* raw;
    const char* title;
    const char* symbol;
};

// The size is written by hand: a row too many fails to compile, but a row too few leaves null
// pointers at the end. An enumerator appended without a row would be absent from
// allWindowActions(), and its getters would index past the table.
constexpr std::array<Entry, 11> windowTable{{
    {"hideFrontApp", "Hide Front App", "eye.slash"},
    {"minimizeFrontWindow", "Minimize Window", "minus.rectangle"},
    {"closeFrontWindow", "Close Window", "xmark.rectangle"},
    {"unminimizeLast", "Restore Minimized", "arrow.up.right.square"},
    {"hideOthers", "Hide Other Apps", "rectangle.on.rectangle.slash"},
    {"showAll", "Show All Apps", "rectangle.on.rectangle"},
    {"missionControl", "Mission Control", "square.grid.3x3.topleft.filled"},
    {"appExpose", "App Exposé", "rectangle.grid.2x2"},
    {"showDesktop", "Show Desktop", "desktopcomputer"},
    {"nextDesktop", "Desktop Right", "chevron.right.square"},
    {"prevDesktop", "Desktop Left", "chevron.left.square"},
}};

// "hideFrontApp" is also in windowTable, at index 0 there and 25 here, so a raw name is unique
// only within its own table.
constexpr std::array<Entry, 27> systemTable{{
    {"volumeUp", "Volume Up", "speaker.wave.3"},
    {"volumeDown", "Volume Down", "speaker.wave.1"},
    {"volumeMute", "Mute Volume", "speaker.slash"},
    {"brightnessUp", "Brightness Up", "sun.max"},
    {"brightnessDown", "Brightness Down", "sun.min"},
    {"mediaPlayPause", "Play / Pause", "playpause"},
    {"mediaNext", "Next Track", "forward.end"},
    {"mediaPrevious", "Previous Track", "backward.end"},
    {"micMute", "Mute Microphone", "mic.slash"},
    {"sleepDisplay", "Sleep Display", "moon.zzz"},
    {"lockScreen", "Lock Screen", "lock"},
    {"startScreenSaver", "Start Screen Saver", "photo.on.rectangle"},
    {"screenshotFull", "Screenshot (Full)", "camera"},
    {"screenshotSelection", "Screenshot (Selection)", "selection.pin.in.out"},
    {"screenshotClipboard", "Screenshot to Clipboard", "doc.on.clipboard"},
    {"screenRecording", "Screen Recording", "record.circle"},
    {"doNotDisturb", "Toggle Do Not Disturb", "moon"},
    {"darkModeToggle", "Toggle Dark Mode", "circle.lefthalf.filled"},
    {"bluetoothToggle", "Toggle Bluetooth", "wave.3.right"},
    {"wifiToggle", "Toggle Wi-Fi", "wifi"},
    {"emojiPicker", "Emoji Picker", "face.smiling"},
    {"spotlight", "Spotlight", "magnifyingglass"},
    {"forceQuit", "Force Quit Menu", "xmark.octagon"},
    {"pastePlainText", "Paste Plain Text", "doc.plaintext"},
    {"quitFrontApp", "Quit Front App", "xmark.circle"},
    {"hideFrontApp", "Hide Front App", "eye.slash"},
    {"cycleWindows", "Cycle Windows", "rectangle.stack"},
}};

// Relies on enumerators that run from 0 without gaps, as they do when none is given an explicit
// value.
template <typename E, std::size_t N>
constexpr std::array<E, N> enumerate()
{
    std::array<E, N> out{};
    for (std::size_t i = 0; i < N; ++i)
        out[i] = static_cast<E>(i);
    return out;
}

constexpr auto windowCases = enumerate<WindowAction, windowTable.size()>();
constexpr auto systemCases = enumerate<SystemAction, systemTable.size()>();

template <typename E, std::size_t N>
std::optional<E> fromRaw(const std::array<Entry, N>& table, QStringView raw)
{
    // "showAll" in windowTable matches at i = 5, which casts to WindowAction::showAll.
    for (std::size_t i = 0; i < N; ++i) {
        // A Latin-1 comparison is enough because the raw names are plain ASCII.
        if (raw == QLatin1String(table[i].raw))
            return static_cast<E>(i);
    }
    return std::nullopt;
}

} // namespace

// The span views a constant with static storage, so callers may keep it.
std::span<const WindowAction> allWindowActions() { return windowCases; }
QString rawValue(WindowAction a) { return QString::fromUtf8(windowTable[static_cast<std::size_t>(a)].raw); }
// Titles need UTF-8 decoding: "App Exposé" is not ASCII.
QString title(WindowAction a) { return QString::fromUtf8(windowTable[static_cast<std::size_t>(a)].title); }
QString symbolName(WindowAction a) { return QString::fromUtf8(windowTable[static_cast<std::size_t>(a)].symbol); }
std::optional<WindowAction> windowActionFromRaw(QStringView raw) { return fromRaw<WindowAction>(windowTable, raw); }

std::span<const SystemAction> allSystemActions() { return systemCases; }
QString rawValue(SystemAction a) { return QString::fromUtf8(systemTable[static_cast<std::size_t>(a)].raw); }
QString title(SystemAction a) { return QString::fromUtf8(systemTable[static_cast<std::size_t>(a)].title); }
QString symbolName(SystemAction a) { return QString::fromUtf8(systemTable[static_cast<std::size_t>(a)].symbol); }
std::optional<SystemAction> systemActionFromRaw(QStringView raw) { return fromRaw<SystemAction>(systemTable, raw); }

} // namespace pm
