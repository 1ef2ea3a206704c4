#pragma once

#include "platform/LoginItem.h"

#include <QString>

namespace pm {

// Starting at login through an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/<application ID>.desktop: the launcher's entry
// whose Exec line starts this very program. An entry that a desktop marked
// Hidden counts as off.
class XdgAutostartLoginItem final : public LoginItem {
public:
    // `program` defaults to the running executable.
    explicit XdgAutostartLoginItem(QString program = {});

    bool isEnabled() const override;
    Status setEnabled(bool enabled) override;

    QString entryPath() const;
    // The desktop-entry text written for `program` (its Exec quoted as the
    // desktop-entry rules ask).
    static QString entryText(const QString& program);

private:
    QString m_program;
};

} // namespace pm
