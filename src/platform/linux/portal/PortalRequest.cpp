/*
 * Makes one call to the desktop portal and waits for its answer as if it were an ordinary function
 * call. The portal replies at once with the path of a request object and sends the real result
 * later as a Response signal on that path. request() therefore listens first, calls, then runs a
 * local event loop until the signal or the timeout.
 */
#include "platform/linux/portal/PortalRequest.h"

#include "platform/linux/portal/PortalSignals.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QEventLoop>
#include <QStringList>
#include <QTimer>

namespace pm::portal {
namespace {

constexpr int callTimeoutMs = 5000;

} // namespace

// Takes a path sent either as an object path or as a plain string; a value of another kind that
// has no string form gives an empty string.
QString pathOf(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return v.value<QDBusObjectPath>().path();
    return v.toString();
}

Reply request(const QDBusConnection& constBus, const QString& interface, const QString& method, QVariantList args,
    QVariantMap options, const QString& token, std::chrono::milliseconds timeout)
{
    QDBusConnection bus = constBus;
    options.insert(QStringLiteral("handle_token"), token);
    // The portal builds the request's path from the caller's bus name: ":1.42" becomes "1_42", so
    // token parlomatic_req2 gives a path ending in request/1_42/parlomatic_req2.
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    RequestAnswer answer;
    QEventLoop loop;
    QObject::connect(&answer, &RequestAnswer::arrived, &loop, &QEventLoop::quit);
    const QString signal = QStringLiteral("Response");
    // Connected before the call, since a fast portal could otherwise send its answer before anyone
    // listens.
    bus.connect(service, path, requestInterface, signal, &answer, SLOT(onResponse(uint, QVariantMap)));
    QDBusMessage call = QDBusMessage::createMethodCall(service, desktopPath, interface, method);
    args << options;
    call.setArguments(args);
    const QDBusMessage reply = bus.call(call, QDBus::Block, callTimeoutMs);
    Reply out;
    if (reply.type() == QDBusMessage::ErrorMessage || reply.arguments().isEmpty()) {
        bus.disconnect(service, path, requestInterface, signal, &answer, SLOT(onResponse(uint, QVariantMap)));
        out.error
            = reply.errorMessage().isEmpty() ? QStringLiteral("no answer to %1").arg(method) : reply.errorMessage();
        static const QStringList absent{QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"),
            QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"),
            QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
            QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
            QStringLiteral("org.freedesktop.DBus.Error.UnknownObject")};
        // Separates a desktop without this portal or method from a portal that is there but
        // failed.
        out.noPortal = absent.contains(reply.errorName());
        return out;
    }
    const QString given = pathOf(reply.arguments().constFirst());
    if (given != path) {
        // An older portal picks its own path.
        bus.disconnect(service, path, requestInterface, signal, &answer, SLOT(onResponse(uint, QVariantMap)));
        path = given;
        bus.connect(service, path, requestInterface, signal, &answer, SLOT(onResponse(uint, QVariantMap)));
    }
    // An answer that came before the loop runs would have its quit lost, so the flag decides
    // whether to wait at all.
    if (!answer.answered) {
        QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
        loop.exec();
    }
    bus.disconnect(service, path, requestInterface, signal, &answer, SLOT(onResponse(uint, QVariantMap)));
    if (!answer.answered) {
        // Tells the portal to give up the request, as nobody listens any more. A timeout counts as
        // refused, with the error text to tell it from a real refusal.
        bus.call(
            QDBusMessage::createMethodCall(service, path, requestInterface, QStringLiteral("Close")), QDBus::NoBlock);
        out.answer = Answer::refused;
        out.error = QStringLiteral("no answer came");
        return out;
    }
    out.results = answer.results;
    // Code 0 is granted and 1 is refused by the user; any other is a failure, so 2 from
    // BindShortcuts reads "BindShortcuts ended with code 2".
    out.answer = answer.response == 0 ? Answer::granted : answer.response == 1 ? Answer::refused : Answer::failed;
    if (out.answer == Answer::failed)
        out.error = QStringLiteral("%1 ended with code %2").arg(method).arg(answer.response);
    return out;
}

} // namespace pm::portal
