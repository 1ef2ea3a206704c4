#pragma once

#include <QDBusConnection>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <chrono>

namespace pm::portal {

// The desktop portal (xdg-desktop-portal) on the session bus.
inline const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
inline const QString desktopPath = QStringLiteral("/org/freedesktop/portal/desktop");
inline const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
inline const QString sessionInterface = QStringLiteral("org.freedesktop.portal.Session");

enum class Answer { granted, refused, failed };

struct Reply {
    Answer answer = Answer::failed;
    QVariantMap results;
    QString error; // why, for Answer::failed (and a refusal's words, if any)
    bool noPortal = false; // nothing on the bus offers `interface` (no portal, or none for this desktop)
};

// An object path given as one, or as text.
QString pathOf(const QVariant& v);

// Calls a portal method that answers through a Request object and waits
// (with a local event loop on the calling thread) for that answer, at most
// `timeout`: an unanswered request is closed and counts as refused. The
// handle_token option (`token`, unique per call) names the request's path in
// advance, so the answer is listened for before the call is made.
Reply request(const QDBusConnection& bus, const QString& interface, const QString& method, QVariantList args,
    QVariantMap options, const QString& token, std::chrono::milliseconds timeout);

} // namespace pm::portal
