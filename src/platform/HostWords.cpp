#include "platform/HostWords.h"

#include <QSysInfo>

namespace pm {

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
    case HostWord::scriptTemplate:
        return QStringLiteral("# your script\necho \"Hello from Parlomatic\"");
    case HostWord::scriptNote:
        return QStringLiteral("Your own script, run by /bin/sh as you; it is stopped after 30 s.");
    case HostWord::genericComputerName:
        return QStringLiteral("Linux computer");
    case HostWord::builtInDisplay:
        return QStringLiteral("the primary screen");
    case HostWord::speechEngine:
        return QStringLiteral("PocketSphinx");
    case HostWord::processorChip:
        return QSysInfo::buildCpuArchitecture();
    case HostWord::systemChip:
        return QStringLiteral("Linux · X11");
    case HostWord::accessibilityHelp:
        return QStringLiteral("If Accessibility still shows as not granted, this session cannot take synthetic keys: "
                              "on X11 the XTEST extension is missing; on Wayland /dev/uinput must be writable for "
                              "you. Fix that, then start Parlomatic again.");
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
    }
    return {};
}

} // namespace pm
