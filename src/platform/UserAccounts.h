#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace pm {

// The host's user accounts, for "~name" in folder paths.
class UserAccounts {
public:
    virtual ~UserAccounts() = default;
    // The home folder of the account `name`; none when there is no such account.
    virtual std::optional<QString> homeFolder(const QString& name) const = 0;
};

// The host's account database.
std::shared_ptr<UserAccounts> makeUserAccounts();

} // namespace pm
