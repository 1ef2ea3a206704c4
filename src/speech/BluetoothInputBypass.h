#pragma once

#include "base/Clock.h"
#include "base/Logger.h"
#include "base/PreferenceKey.h"
#include "platform/AudioInputRoute.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace pm {

// While the microphone is captured, keeps the default input off a Bluetooth
// headset (whose microphone forces it into its narrowband call profile): it
// makes the built-in microphone the default for as long as capture runs and
// gives the default back afterwards, unless the user chose another input in
// the meantime. The flag `enabledKey` switches it (read at each engage; only a
// stored false turns it off). One instance serves every audio tap of the process; main thread.
class BluetoothInputBypass final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds reassertDuration{4000};
    static constexpr std::chrono::milliseconds reassertInterval{250};

    BluetoothInputBypass(AudioInputRoute& route, Preferences& preferences, Pref<bool> enabledKey, Clock& clock,
        Scheduler& scheduler, QObject* parent = nullptr);
    ~BluetoothInputBypass() override;

    // True when it pinned the built-in microphone.
    bool engage();
    void release();

    std::optional<QString> defaultInputDevice();
    // The first capturing device in the system's order that is built in.
    std::optional<QString> builtInInputDevice();

    std::optional<QString> savedDefaultInput() const { return m_savedDefaultInput; }
    std::optional<QString> pinnedTo() const { return m_pinnedTo; }
    bool isListening() const { return m_listenerToken != 0; }

private:
    bool disabledByPreference() const;
    static bool isBluetooth(const std::optional<InputDevice>& device);
    void startReassertTimer(
        const QString& target, std::chrono::milliseconds duration, std::chrono::milliseconds interval);
    void scheduleReassertTick(const QString& target, MonotonicTime deadline, std::chrono::milliseconds interval);
    bool reassertTick(const QString& target, MonotonicTime deadline); // false: the timer ends
    void addDefaultInputListener();
    void removeDefaultInputListener();
    void handleDefaultInputChange();

    AudioInputRoute& m_route;
    Preferences& m_preferences;
    Pref<bool> m_enabledKey;
    Clock& m_clock;
    Scheduler& m_scheduler;
    Logger m_log{QStringLiteral("parlomatic.speech"), QStringLiteral("audio-route")};
    std::optional<QString> m_savedDefaultInput;
    std::optional<QString> m_pinnedTo;
    TimerHandle m_reassertTimer;
    int m_listenerToken = 0;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace pm
