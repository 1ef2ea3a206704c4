#pragma once

#include "platform/PermissionKind.h"

#include <QString>

namespace pm {

// Takes the user to where a refused or unavailable permission is fixed: the
// desktop's own settings where it has a matching page, else our help text.
class SettingsPanes {
public:
    virtual ~SettingsPanes() = default;
    virtual void open(PermissionKind kind) = 0;
};

// Shows our own short explanation of where a permission is fixed, when the
// desktop has no settings page for it. The windows fill it (a dialog).
class PermissionHelp {
public:
    virtual ~PermissionHelp() = default;
    virtual void show(PermissionKind kind, const QString& title, const QString& text) = 0;
};

} // namespace pm
