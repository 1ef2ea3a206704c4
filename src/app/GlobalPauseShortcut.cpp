#include "app/GlobalPauseShortcut.h"

#include "platform/AppLog.h"
#include "platform/HotKeyGrabber.h"
#include "platform/Preferences.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace pm {

GlobalPauseShortcut::GlobalPauseShortcut(
    Preferences& preferences, std::unique_ptr<HotKeyGrabber> grabber, std::function<void()> onPress, QObject* parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_grabber(grabber.release())
{
    m_grabber->setParent(this);
    connect(m_grabber, &HotKeyGrabber::pressed, this, [onPress = std::move(onPress)] {
        appLog::coordinator().info("Global pause shortcut pressed");
        onPress();
    });
    connect(&m_preferences, &Preferences::changed, this, [this](const QString& key) {
        if (key == globalPause.preferenceKey())
            registerStored();
    });
    registerStored();
}

GlobalPauseShortcut::~GlobalPauseShortcut() = default;

std::optional<HotKey> GlobalPauseShortcut::registered() const { return m_grabber->current(); }

void GlobalPauseShortcut::registerStored()
{
    const QVariant stored = m_preferences.value(globalPause.preferenceKey());
    // The component writes JSON text; an object written by hand reads the same.
    const QString text = stored.typeId() == QMetaType::QVariantMap
        ? QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(stored.toMap())).toJson(QJsonDocument::Compact))
        : stored.toString();
    const std::optional<HotKey> hotKey = stored.isValid() ? HotKey::fromStored(text) : std::nullopt;
    if (stored.isValid() && !hotKey && !text.isEmpty())
        appLog::coordinator().error("Global pause shortcut: the stored value is not a shortcut; none registered");
    m_status = m_grabber->set(hotKey);
    if (!m_status)
        appLog::coordinator().error("Global pause shortcut: %1", {pub(m_status.error())});
    else if (hotKey)
        appLog::coordinator().info("Global pause shortcut registered: %1", {pub(hotKey->describe())});
}

} // namespace pm
