#pragma once

#include "platform/SettingsPanes.h"

namespace pm {

// Our own help for a permission the desktop has no settings page for: a
// small window with the text, which does not block the program.
class PermissionHelpDialog final : public PermissionHelp {
public:
    void show(PermissionKind kind, const QString& title, const QString& text) override;
};

} // namespace pm
