#pragma once

#include "platform/SettingsPanes.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace pm {

// Opens the desktop's own settings page for a permission when one is
// installed (GNOME's or KDE's sound and privacy pages, pavucontrol), started
// from its desktop entry without a shell; otherwise our help text.
class DesktopSettingsPanes final : public SettingsPanes {
public:
    // `launch` starts the entry with that desktop ID and says whether it did;
    // default: the XDG applications folders.
    using Launch = std::function<bool(const QString& desktopId)>;

    // `keysHelp`: what the user can do while keys cannot be typed, as the
    // session's way of posting keys says it; default: helpText's.
    explicit DesktopSettingsPanes(
        std::shared_ptr<PermissionHelp> help, Launch launch = {}, std::function<QString()> keysHelp = {});

    void open(PermissionKind kind) override;

    // Desktop IDs tried in order for a permission.
    static QStringList candidates(PermissionKind kind);
    static QString helpTitle(PermissionKind kind);
    static QString helpText(PermissionKind kind);

private:
    std::shared_ptr<PermissionHelp> m_help;
    Launch m_launch;
    std::function<QString()> m_keysHelp;
};

} // namespace pm
