#pragma once

#include "core/Commands.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace pm {

class UserAccounts;

// A command's title as this host names it: the host words where the desktop
// has its own name ("Overview", "Search"), else the command's own title.
QString commandTitle(WindowAction action);
QString commandTitle(SystemAction action);

// The URL that an openURL text stands for: trimmed; kept as it is when it
// has "://", or a scheme-like run of letters before its first ":"; else
// "https://" goes in front. None when it does not parse or has no scheme.
std::optional<QUrl> urlFromActionText(const QString& text);

// A leading "~" or "~/" is the home folder; "~name" is that user's home
// (kept as written when `users` knows no such account, or is null).
QString expandTilde(const QString& path, const QString& home, const UserAccounts* users);
// The home folder at the front turned back into "~".
QString abbreviateHome(const QString& path, const QString& home);

} // namespace pm
