#pragma once

#include "base/Result.h"

#include <QString>
#include <QUrl>

namespace pm {

// The service's feedback address from the configured service address: its
// path followed by "/api/feedback". Only HTTPS, so that "Sent securely"
// holds; plain HTTP only to a loopback host (a local test server). Anything
// else is refused with a text for the user, and nothing is sent.
Result<QUrl> feedbackEndpoint(const QString& serviceAddress);

// The host named in "Can't reach … right now": the configured address's
// host, or the text as it stands when it has none.
QString serviceHost(const QString& serviceAddress);

} // namespace pm
