#include "app/GlobalPauseShortcut.h"

#include "app/AppLog.h"
#include "app/X11HotKeyGrabber.h"
#include "platform/Preferences.h"

namespace pm {

GlobalPauseShortcut::GlobalPauseShortcut(Preferences& preferences, std::function<void()> onPress, QObject* parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_grabber(new X11HotKeyGrabber(this))
{
    connect(m_grabber, &X11HotKeyGrabber::pressed, this, [onPress = std::move(onPress)] {
        appLog::coordinator().info("Global pause shortcut pressed");
        onPress();
    });
    connect(&m_preferences, &Preferences::changed, this, [this](const QString& key) {
        if (key == hotkeyPrefs::keyFor(QString::fromLatin1(hotkeyPrefs::globalPause)))
            registerStored();
    });
    registerStored();
}

GlobalPauseShortcut::~GlobalPauseShortcut() = default;

std::optional<HotKey> GlobalPauseShortcut::registered() const { return m_grabber->current(); }

void GlobalPauseShortcut::registerStored()
{
    const QString key = hotkeyPrefs::keyFor(QString::fromLatin1(hotkeyPrefs::globalPause));
    const QVariant stored = m_preferences.value(key);
    const std::optional<HotKey> hotKey = stored.isValid() ? HotKey::fromStored(stored.toString()) : std::nullopt;
    if (stored.isValid() && !hotKey && !stored.toString().isEmpty())
        appLog::coordinator().error("Global pause shortcut: the stored value is not a shortcut; none registered");
    m_status = m_grabber->set(hotKey);
    if (!m_status)
        appLog::coordinator().error("Global pause shortcut: %1", {pub(m_status.error())});
    else if (hotKey)
        appLog::coordinator().info("Global pause shortcut registered: %1", {pub(hotKey->describe())});
}

} // namespace pm
