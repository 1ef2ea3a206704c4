#pragma once

#include "platform/PermissionKind.h"

#include <QString>

namespace pm {

// The program's view of one permission. On this host there are no system
// prompts: `granted` means the user agreed in the app and the capability
// works; `restricted` that they agreed but it cannot work here.
enum class PermissionStatus { notRequested, granted, denied, restricted };

// The case name ("notRequested", ...), as log lines write it.
QString permissionStatusName(PermissionStatus status);

} // namespace pm
