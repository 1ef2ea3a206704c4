#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace pm {

// The URL that an openURL text stands for: trimmed; kept as it is when it
// has "://", or a scheme-like run of letters before its first ":"; else
// "https://" goes in front. None when it does not parse or has no scheme.
std::optional<QUrl> urlFromActionText(const QString& text);

// A leading "~" or "~/" is the home folder; "~name" is that user's home.
QString expandTilde(const QString& path, const QString& home);
// The home folder at the front turned back into "~".
QString abbreviateHome(const QString& path, const QString& home);

} // namespace pm
