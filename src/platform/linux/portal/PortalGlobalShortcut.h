#pragma once

#include "platform/HotKeyGrabber.h"
#include "platform/linux/shortcuts/ShortcutText.h"

#include <QDBusConnection>
#include <QMetaType>
#include <QVariantMap>

#include <chrono>
#include <memory>

class QDBusArgument;

namespace pm::portal {

// One shortcut of the portal's a(sa{sv}): its id and properties.
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};
QDBusArgument& operator<<(QDBusArgument& out, const PortalShortcut& s);
const QDBusArgument& operator>>(const QDBusArgument& in, PortalShortcut& s);
// Makes PortalShortcut and its list known to QtDBus; once is enough.
void registerPortalShortcutTypes();

// The pause combination through the desktop's GlobalShortcuts portal
// (org.freedesktop.portal.GlobalShortcuts; KDE's portal has it): a session
// with the one shortcut "globalPause", bound with the combination as its
// preferred trigger. The desktop may ask the user and may bind another
// trigger; registration() names the one it bound. A session the desktop
// closes is made again. Calls wait for the portal's answers (with a local
// event loop) on the GUI thread, each at most `answerTimeout`.
class PortalGlobalShortcut final : public HotKeyGrabber {
    Q_OBJECT
public:
    PortalGlobalShortcut(shortcuts::EvdevForKey evdevForKey, const QDBusConnection& bus = QDBusConnection::sessionBus(),
        std::chrono::milliseconds answerTimeout = std::chrono::minutes(2), QObject* parent = nullptr);
    ~PortalGlobalShortcut() override;

    // The bus has a portal with GlobalShortcuts.
    static bool available(const QDBusConnection& bus = QDBusConnection::sessionBus());

    Status set(std::optional<HotKey> hotKey) override;
    std::optional<HotKey> current() const override { return m_hotKey; }
    QString registration() const override;

private slots:
    void onActivated(const QDBusMessage& signal);
    void onClosed();

private:
    Status bind(const HotKey& hotKey);
    void closeSession();

    shortcuts::EvdevForKey m_evdevForKey;
    QDBusConnection m_bus;
    std::chrono::milliseconds m_timeout;
    std::optional<HotKey> m_hotKey;
    QString m_session;
    QString m_trigger; // as the desktop bound it
    int m_tokens = 0;
};

} // namespace pm::portal

Q_DECLARE_METATYPE(pm::portal::PortalShortcut)
