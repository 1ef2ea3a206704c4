#pragma once

#include "platform/WindowSystem.h"

#include <QDBusConnection>
#include <QHash>
#include <QJsonValue>
#include <QString>

#include <chrono>
#include <memory>

namespace pm {

class KWinReplyInbox;

// The windows of KWin (Plasma, X11 or Wayland) through its scripting
// interface (org.kde.kwin.Scripting on the session bus): each call loads a
// small script, runs it and unloads it; the script answers by calling back
// over D-Bus with JSON. Needs no privilege and reaches native Wayland
// windows, which no X11 call does. Speaks KWin 5's scripting API (Debian
// 12's Plasma 5.27) and KWin 6's (Plasma 6). Window ids are this object's own, stable while
// it lives. Use it on one thread; each call waits (with a local event loop)
// for the script's answer, at most `answerTimeout`.
class KWinWindowSystem final : public WindowSystem {
public:
    // `bus`: where KWin is (the session bus); the answers come back on a
    // connection of this object's own to the same bus.
    explicit KWinWindowSystem(QDBusConnection::BusType bus = QDBusConnection::SessionBus,
        std::chrono::milliseconds answerTimeout = std::chrono::seconds(3));
    explicit KWinWindowSystem(
        const QString& busAddress, std::chrono::milliseconds answerTimeout = std::chrono::seconds(3));
    ~KWinWindowSystem() override;
    KWinWindowSystem(const KWinWindowSystem&) = delete;
    KWinWindowSystem& operator=(const KWinWindowSystem&) = delete;

    Status available() override;
    bool supports(const char* hint) override;
    Result<std::vector<ClientWindow>> clientWindows() override;
    Result<WindowId> activeWindow() override;
    Status activate(WindowId window) override;
    Status iconify(WindowId window) override;
    Status close(WindowId window) override;
    Result<bool> showingDesktop() override;
    Status setShowingDesktop(bool on) override;
    Result<int> currentDesktop() override;
    Result<int> desktopCount() override;
    Status setCurrentDesktop(int index) override;

    // The script run for `body` (a function body returning a JSON-able
    // value), as KWin gets it; for the tests of its contract.
    static QString scriptFor(const QString& body, const QString& service, const QString& token);

private:
    Result<QJsonValue> run(const QString& body);
    Status onWindow(WindowId window, const QString& action);
    WindowId idFor(const QString& internalId);

    QString m_connectionName;
    QDBusConnection m_bus;
    std::chrono::milliseconds m_timeout;
    std::unique_ptr<KWinReplyInbox> m_inbox;
    QHash<QString, WindowId> m_ids;
    QHash<WindowId, QString> m_internalIds;
    int m_runs = 0;
};

} // namespace pm
