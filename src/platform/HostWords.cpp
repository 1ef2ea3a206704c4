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
    }
    return {};
}

} // namespace pm
