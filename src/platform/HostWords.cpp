#include "platform/HostWords.h"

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
    }
    return {};
}

} // namespace pm
