/*
 * Looks up a user's home folder in the system's account database, using the reentrant call with a
 * buffer per lookup so that threads share no result.
 */
#include "platform/UserAccounts.h"

#include <pwd.h>
#include <vector>

namespace pm {

namespace {

class PosixUserAccounts final : public UserAccounts {
public:
    std::optional<QString> homeFolder(const QString& name) const override
    {
        std::vector<char> buf(16384);
        passwd entry{};
        passwd* found = nullptr;
        const QByteArray user = name.toLocal8Bit();
        // An unknown name returns 0 with `found` null, so both are checked.
        if (::getpwnam_r(user.constData(), &entry, buf.data(), buf.size(), &found) != 0 || !found)
            return std::nullopt;
        return QString::fromLocal8Bit(found->pw_dir);
    }
};

} // namespace

std::shared_ptr<UserAccounts> makeUserAccounts() { return std::make_shared<PosixUserAccounts>(); }

} // namespace pm
