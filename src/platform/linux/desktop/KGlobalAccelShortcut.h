#pragma once

#include "platform/HotKeyGrabber.h"
#include "platform/linux/shortcuts/ShortcutText.h"

#include <QDBusConnection>

namespace pm {

// The pause combination as a global shortcut of KDE's kglobalaccel
// (org.kde.kglobalaccel on the session bus, which KWin hosts on Plasma 5.27
// and 6), registered the way KDE's own programs register theirs, without a
// dialog; System Settings → Shortcuts lists it under Parlomatic. Plasma
// 5.27's GlobalShortcuts portal binds nothing, so on KDE this goes first.
class KGlobalAccelShortcut final : public HotKeyGrabber {
    Q_OBJECT
public:
    explicit KGlobalAccelShortcut(shortcuts::EvdevForKey evdevForKey,
        const QDBusConnection& bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~KGlobalAccelShortcut() override;

    // The bus has kglobalaccel.
    static bool available(const QDBusConnection& bus = QDBusConnection::sessionBus());

    Status set(std::optional<HotKey> hotKey) override;
    std::optional<HotKey> current() const override { return m_hotKey; }
    QString registration() const override;

private slots:
    void onPressed(const QString& component, const QString& action, qlonglong timestamp);

private:
    void release();

    shortcuts::EvdevForKey m_evdevForKey;
    QDBusConnection m_bus;
    std::optional<HotKey> m_hotKey;
    QString m_componentPath;
    QString m_trigger;
};

} // namespace pm
