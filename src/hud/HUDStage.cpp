/*
 * Turns a stage into strings: a fixed name for each kind, and a key that adds the text while the
 * stage is active. Two active stages of one kind with different texts thus get different keys,
 * while idle and closing give the bare name.
 */
#include "hud/HUDStage.h"

namespace pm {

QString hudStageName(HUDStageKind kind)
{
    switch (kind) {
    case HUDStageKind::listening:
        return QStringLiteral("listening");
    case HUDStageKind::success:
        return QStringLiteral("success");
    case HUDStageKind::failure:
        return QStringLiteral("failure");
    case HUDStageKind::heard:
        return QStringLiteral("heard");
    case HUDStageKind::state:
        return QStringLiteral("state");
    case HUDStageKind::matching:
        return QStringLiteral("matching");
    case HUDStageKind::idle:
        return QStringLiteral("idle");
    case HUDStageKind::closing:
        return QStringLiteral("closing");
    }
    return {};
}

QString HUDStage::key() const
{
    const QString name = hudStageName(m_kind);
    return isActive() ? name + QLatin1Char(':') + m_text : name;
}

} // namespace pm
