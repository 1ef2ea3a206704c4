/*
 * Gives the interface its host-specific wording on Linux. Most words are fixed literals picked by
 * a switch, while the chip names and the display description are put together on each call from
 * Qt's build data, the session's environment and one stored limitation text. That text is the only
 * state that changes here: it has no lock and is read afresh each time, so it has to be set before
 * the description is fetched and before other threads read it. Sound titles come from a constant
 * table that falls back to the name it was given.
 */
#include "platform/HostWords.h"

#include <QHash>
#include <QSysInfo>

namespace pm {

namespace {

// Writer and reader share this one string through the returned reference. Being local to the
// function, it is built on first use, so a call during static initialisation finds it ready. It
// starts empty, which means no limitation.
QString& displayLimitation()
{
    static QString why;
    return why;
}

} // namespace

// The switch has no default label, so a compiler that warns about unhandled enumerators can point
// to a word added to the enum but not here.
QString hostWord(HostWord word)
{
    switch (word) {
    case HostWord::operatingSystem:
        return QStringLiteral("Linux");
    case HostWord::systemRequirement:
        return QStringLiteral("Linux with an X11 or Wayland desktop");
    case HostWord::settingsApp:
        return QStringLiteral("Settings");
    case HostWord::fileManager:
        return QStringLiteral("file manager");
    case HostWord::scriptLanguage:
        return QStringLiteral("shell script");
    case HostWord::menuBar:
        return QStringLiteral("panel");
    case HostWord::soundFileFormats:
        return QStringLiteral("WAV / AIFF / CAF / FLAC / OGG / MP3");
    case HostWord::moreVoicesHint:
        return QStringLiteral("Voices come from espeak-ng; the menu lists its English ones.");
    case HostWord::computer:
        return QStringLiteral("computer");
    case HostWord::scriptKindTitle:
        return QStringLiteral("Shell Script");
    case HostWord::scriptRunText:
        return QStringLiteral("Run shell script");
    // The starting text has to be valid for /bin/sh, the interpreter scriptNote names.
    case HostWord::scriptTemplate:
        return QStringLiteral("# your script\necho \"Hello from Parlomatic\"");
    // The 30 s is plain text, not taken from ChildProcessRequest::timeout (30'000 ms by default),
    // so a changed limit has to be repeated here.
    case HostWord::scriptNote:
        return QStringLiteral("Your own script, run by /bin/sh as you; it is stopped after 30 s.");
    case HostWord::genericComputerName:
        return QStringLiteral("Linux computer");
    case HostWord::builtInDisplay:
        return QStringLiteral("the primary screen");
    case HostWord::speechEngine:
        return QStringLiteral("PocketSphinx");
    // Qt reports the architecture it was built for, such as "x86_64", not the processor model
    // found at run time.
    case HostWord::processorChip:
        return QSysInfo::buildCpuArchitecture();
    // With a Wayland session this gives "Linux · Wayland"; with an unknown session the separator
    // is dropped too, leaving "Linux".
    case HostWord::systemChip: {
        const QString session = desktopSessionName();
        return session.isEmpty() ? QStringLiteral("Linux") : QStringLiteral("Linux · %1").arg(session);
    }
    case HostWord::accessibilityHelp:
        return QStringLiteral("If Accessibility still shows as not granted, this session cannot take synthetic keys: "
                              "on X11 the XTEST extension is missing; on Wayland /dev/uinput is not yours, the "
                              "compositor has no virtual keyboard and the desktop no RemoteDesktop portal (or you "
                              "refused it). Parlomatic's udev rule gives you /dev/uinput: install its package, or "
                              "see the README for a source install, then start Parlomatic again.");
    case HostWord::controlKey:
        return QStringLiteral("Ctrl");
    case HostWord::optionKey:
        return QStringLiteral("Alt");
    case HostWord::shiftKey:
        return QStringLiteral("Shift");
    case HostWord::commandKey:
        return QStringLiteral("Super");
    case HostWord::shortcutJoiner:
        return QStringLiteral("+");
    case HostWord::overviewCommand:
        return QStringLiteral("Overview");
    case HostWord::searchCommand:
        return QStringLiteral("Search");
    case HostWord::otherMicAppsExample:
        return QStringLiteral("Pause listening when a call, a recorder or another app uses the mic.");
    // The limitation follows as a further sentence, and the joining space is added only when there
    // is one. The parentheses are needed because + binds tighter than ?:.
    case HostWord::hudDescription:
        // No screen here has a notch: the pill sits at the top of the screen.
        return QStringLiteral("A pill at the top of the screen shows what was heard and what ran.")
            + (displayLimitation().isEmpty() ? QString() : QLatin1Char(' ') + displayLimitation());
    case HostWord::shortcutNamePlaceholder:
        return QStringLiteral("Exact name, as the shortcuts tool lists it");
    case HostWord::microphoneUnavailable:
        return QStringLiteral("No microphone found");
    case HostWord::speechUnavailable:
        return QStringLiteral("Speech model not installed");
    case HostWord::updateCheckSummary:
        return QStringLiteral("Asks the release feed whether a newer version is out; nothing is downloaded.");
    case HostWord::wakeWordLine:
        return QStringLiteral("No wake word: just say the phrase.");
    case HostWord::triggerExample:
        return QStringLiteral("e.g. open file manager");
    case HostWord::urlExample:
        return QStringLiteral("example.com or mailto:someone@example.com");
    case HostWord::hudSwitchTitle:
        return QStringLiteral("Show the listening pill");
    case HostWord::liveCaptionsTitle:
        return QStringLiteral("Live captions in the pill");
    case HostWord::hideIconTitle:
        return QStringLiteral("Hide tray icon");
    case HostWord::windowActionExamples:
        return QStringLiteral("Hide, minimize, desktops…");
    case HostWord::builtInScreenTitle:
        return QStringLiteral("Primary");
    case HostWord::pressVerb:
        return QStringLiteral("Click");
    case HostWord::appIdentifierKey:
        return QStringLiteral("appID");
    case HostWord::eventPostingKey:
        return QStringLiteral("canPostEvents");
    }
    // Reached only by a value that matches no enumerator, which gets a null string.
    return {};
}

// Replaces the earlier reason rather than adding to it; an empty string clears it.
void setDisplayLimitation(const QString& why) { displayLimitation() = why; }

QString systemSoundTitle(const QString& storedName)
{
    // What each sound of scripts/make-sounds is like.
    static const QHash<QString, QString> titles = {
        {QStringLiteral("Glass"), QStringLiteral("Chime")},
        {QStringLiteral("Pop"), QStringLiteral("Blip")},
        {QStringLiteral("Hero"), QStringLiteral("Fanfare")},
        {QStringLiteral("Purr"), QStringLiteral("Rumble")},
        {QStringLiteral("Ping"), QStringLiteral("Bell")},
        {QStringLiteral("Submarine"), QStringLiteral("Sonar")},
        {QStringLiteral("Tink"), QStringLiteral("Tick")},
        {QStringLiteral("Bottle"), QStringLiteral("Wobble")},
        {QStringLiteral("Blow"), QStringLiteral("Whoosh")},
        {QStringLiteral("Funk"), QStringLiteral("Buzz")},
        {QStringLiteral("Morse"), QStringLiteral("Dots")},
        {QStringLiteral("Frog"), QStringLiteral("Croak")},
        {QStringLiteral("Sosumi"), QStringLiteral("Two Notes")},
        {QStringLiteral("Basso"), QStringLiteral("Low Buzz")},
    };
    // The match is exact and case-sensitive: "Glass" gives "Chime", but "glass" or a name outside
    // the table comes back unchanged.
    return titles.value(storedName, storedName);
}

// XDG_SESSION_TYPE decides when it has a value; the display variables count only when it is unset
// or empty.
QString desktopSessionName()
{
    const QString type = qEnvironmentVariable("XDG_SESSION_TYPE").toLower();
    // Tested before DISPLAY because a Wayland session running XWayland usually sets both
    // variables, and the other order would call it X11.
    if (type == QLatin1String("wayland") || (type.isEmpty() && qEnvironmentVariableIsSet("WAYLAND_DISPLAY")))
        return QStringLiteral("Wayland");
    if (type == QLatin1String("x11") || (type.isEmpty() && qEnvironmentVariableIsSet("DISPLAY")))
        return QStringLiteral("X11");
    // Another session type, such as "tty", ends here even when DISPLAY is set.
    return {};
}

} // namespace pm
