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
    scriptKindTitle, // "AppleScript" / "Shell Script": the script step's kind
    scriptRunText, // "Run AppleScript" / "Run shell script"
    scriptTemplate, // what a new script step holds
    scriptNote, // under the script editor: what runs the script here
    genericComputerName, // "Mac" / a computer's name when it has none of its own
    builtInDisplay, // "the notched display" / the screen the notch display takes as built in
    speechEngine, // "Apple's speech engine" / the recogniser this build uses
    processorChip, // "Apple Silicon" / the processor this build was made for
    systemChip, // "macOS 14+" / the system it runs on, short
    accessibilityHelp, // what to do when event posting still shows as not granted, as sentences
    // The modifier keys as the user presses them: "⌃" "⌥" "⇧" "⌘" / "Ctrl"
    // "Alt" "Shift" "Super"; and what joins them to each other and to the key
    // in a shortcut written out ("" / "+": "Ctrl+Shift+S").
    controlKey,
    optionKey,
    shiftKey,
    commandKey,
    shortcutJoiner,
    overviewCommand, // "Mission Control" / the desktop's overview of its windows
    searchCommand, // "Spotlight" / the desktop's search
    otherMicAppsExample, // the auto-pause row's subtitle, naming apps that take the microphone here
    hudDescription, // "Dynamic-island-style pill under the notch." / where the pill shows here
    shortcutNamePlaceholder, // "Exact name of the shortcut" / the same for the shortcuts tool here
    microphoneUnavailable, // "Restricted by device policy" / why the microphone cannot be had here
    speechUnavailable, // "Restricted by device policy" / why recognition cannot be had here
    updateCheckSummary, // "Pulls the latest release if one is available." / what a check does here
    wakeWordLine, // "No wake word — no “Hey Siri”." / the same without the other host's assistant
    triggerExample, // "e.g. open finder" / the trigger field's example here
    urlExample, // "example.com or obsidian://" / an address and an application's own scheme here
    hudSwitchTitle, // "Show notch HUD" / the switch of the display at the top of the screen
    liveCaptionsTitle, // "Live captions in notch" / the same, in the display here
    hideIconTitle, // "Hide menu bar icon" / the same for the tray icon
    windowActionExamples, // "Hide, minimize, spaces…" / the window actions' kind, with the desktops' word
    builtInScreenTitle, // "Built-in" / the choice of the screen the display takes as built in
    pressVerb, // "Tap" / "Click": what the user does to a button or tile
    appIdentifierKey, // "bundleID" / "appID": the program's identifier in the log
    eventPostingKey, // "AXIsProcessTrusted" / "canPostEvents": the log's name for the posting check
};

QString hostWord(HostWord word);

// The name the user sees for a named system sound. The names stored in
// phrase files are the original host's; the sounds shipped here under those
// names are of their own and are shown with names of their own.
QString systemSoundTitle(const QString& storedName);

// The desktop session's kind, "X11" or "Wayland", from the session's
// environment; empty when neither is known.
QString desktopSessionName();

// Why this desktop cannot show the notch display as it should (empty where
// it can); the settings add it to the display's description. Set at start.
void setDisplayLimitation(const QString& why);

} // namespace pm
