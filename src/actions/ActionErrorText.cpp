#include "actions/ActionErrorText.h"

namespace pm {
namespace {

QString quoted(const QString& s)
{
    QString escaped = s;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

} // namespace

QString describe(const ActionError& error)
{
    if (const auto* e = error.as<action_errors::AppNotInstalled>())
        return QStringLiteral("appNotInstalled(bundleID: %1)").arg(quoted(e->bundleID));
    if (const auto* e = error.as<action_errors::LaunchTimeout>())
        return QStringLiteral("launchTimeout(bundleID: %1)").arg(quoted(e->bundleID));
    if (const auto* e = error.as<action_errors::Unknown>())
        return QStringLiteral("unknown(%1)").arg(quoted(e->message));
    return QStringLiteral("postEventDenied");
}

QString describe(const ActionResult& result)
{
    return result.error ? QStringLiteral("failure(%1)").arg(describe(*result.error)) : QStringLiteral("success");
}

} // namespace pm
