#pragma once

#include "platform/HotKey.h"
#include "platform/Result.h"

#include <QObject>

#include <functional>
#include <memory>

namespace pm {

class Preferences;
class HotKeyGrabber;

// The global pause shortcut: the combination stored under the component's
// entry for the name "globalPause" (catalog::globalPauseShortcut, no default),
// grabbed once at start-up and again only when that stored value changes, so
// that each press calls `onPress` once however often a settings page that
// shows it is opened. The host's `grabber` holds the keys.
class GlobalPauseShortcut final : public QObject {
    Q_OBJECT
public:
    GlobalPauseShortcut(Preferences& preferences, std::unique_ptr<HotKeyGrabber> grabber, std::function<void()> onPress,
        QObject* parent = nullptr);
    ~GlobalPauseShortcut() override;

    // The outcome of the latest registration (a failure names why).
    const Status& status() const { return m_status; }
    std::optional<HotKey> registered() const;

private:
    void registerStored();

    Preferences& m_preferences;
    HotKeyGrabber* m_grabber; // a child
    Status m_status = succeeded();
};

} // namespace pm
