#pragma once

#include <QString>

namespace pm {

// Words that name parts of the host system. Texts written for the original
// platform name its parts ("System Settings", "Finder", "AppleScript"); on
// another host those names would be false, so every such text takes its
// words from this one table.
enum class HostWord {
    operatingSystem, // "macOS" / "Linux"
    systemRequirement, // "macOS 14+ on Apple Silicon" / what this build needs
    settingsApp, // "System Settings" / the desktop's settings
    fileManager, // "Finder" / "the file manager"
    scriptLanguage, // "AppleScript" / "shell script"
    menuBar, // "menu bar" / "panel"
    soundFileFormats, // "AIFF / WAV / MP3 / M4A / CAF" / what the sound output reads
    moreVoicesHint, // where to get more speech voices, as a sentence
    computer, // "Mac" / "computer": the machine, as in "your Mac"
};

QString hostWord(HostWord word);

} // namespace pm
