#pragma once

#include "platform/Result.h"

#include <QString>

namespace pm {

// Starting at login through an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/parlomatic.desktop, whose Exec line starts this
// very program. An entry that a desktop marked Hidden counts as off.
class LoginItem {
public:
    // `program` defaults to the running executable.
    explicit LoginItem(QString program = {});

    bool isEnabled() const;
    Status setEnabled(bool enabled);

    QString entryPath() const;
    // The desktop-entry text written for `program` (its Exec quoted as the
    // specification asks).
    static QString entryText(const QString& program);

private:
    QString m_program;
};

} // namespace pm
