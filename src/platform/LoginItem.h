#pragma once

#include "base/Result.h"

#include <memory>

namespace pm {

// Whether the program starts by itself when the user logs in.
class LoginItem {
public:
    virtual ~LoginItem() = default;

    // Read from the system on every call, so a change made elsewhere shows.
    virtual bool isEnabled() const = 0;
    // Fails naming what could not be written or removed; then nothing
    // changed. Success means the system now has the state asked for.
    virtual Status setEnabled(bool enabled) = 0;
};

// The host's login item for the running program: on Linux an XDG autostart
// entry in $XDG_CONFIG_HOME/autostart.
std::unique_ptr<LoginItem> makeLoginItem();

} // namespace pm
