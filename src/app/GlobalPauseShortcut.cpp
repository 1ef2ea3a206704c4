#include "app/GlobalPauseShortcut.h"

#include "app/PreferenceCatalog.h"
#include "platform/AppLog.h"
#include "platform/HotKeyGrabber.h"
#include "platform/Preferences.h"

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
        if (catalog::globalPauseShortcut.is(key))
            registerStored();
    });
    registerStored();
}

GlobalPauseShortcut::~GlobalPauseShortcut() = default;

std::optional<HotKey> GlobalPauseShortcut::registered() const { return m_grabber->current(); }

void GlobalPauseShortcut::registerStored()
{
    const std::optional<HotKey> hotKey = catalog::globalPauseShortcut.read(m_preferences);
    // An empty text is a cleared shortcut, not a damaged one.
    const auto stored = m_preferences.stored(catalog::globalPauseShortcut.name());
    if (!hotKey && stored && *stored != QVariant(QString()))
        appLog::coordinator().error("Global pause shortcut: the stored value is not a shortcut; none registered");
    m_status = m_grabber->set(hotKey);
    if (!m_status)
        appLog::coordinator().error("Global pause shortcut: %1", {pub(m_status.error())});
    else if (hotKey)
        appLog::coordinator().info("Global pause shortcut registered: %1", {pub(hotKey->describe())});
}

} // namespace pm
