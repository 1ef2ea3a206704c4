/*
 * Pins the default input to the built-in microphone in engage() and guards the pin in two ways: a
 * repeating tick for up to four seconds, and a listener on default changes until release().
 * m_savedDefaultInput holds the device to give back and m_pinnedTo the one put in its place; they
 * are set and cleared together, and release() restores only when both are set and the pin still
 * stands. Calling engage() again while the pin holds leaves that state alone, as the default is
 * then no Bluetooth device.
 */
#include "speech/BluetoothInputBypass.h"

#include "base/Preferences.h"

#include <QMetaType>

namespace pm {

namespace {

QString transportText(const std::optional<InputDevice>& device)
{
    if (!device || device->transportName.isEmpty())
        return QStringLiteral("none");
    return device->transportName;
}

} // namespace

BluetoothInputBypass::BluetoothInputBypass(AudioInputRoute& route, Preferences& preferences, Pref<bool> enabledKey,
    Clock& clock, Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_route(route)
    , m_preferences(preferences)
    , m_enabledKey(std::move(enabledKey))
    , m_clock(clock)
    , m_scheduler(scheduler)
{
}

BluetoothInputBypass::~BluetoothInputBypass()
{
    m_reassertTimer.cancel();
    removeDefaultInputListener();
}

bool BluetoothInputBypass::disabledByPreference() const
{
    // Only a stored false switches it off; no value, or one that is no flag, leaves it on.
    return !m_enabledKey.stored(m_preferences).value_or(true);
}

bool BluetoothInputBypass::isBluetooth(const std::optional<InputDevice>& device)
{
    return device && device->transport == InputTransport::bluetooth;
}

std::optional<QString> BluetoothInputBypass::defaultInputDevice()
{
    auto id = m_route.defaultInputDevice();
    if (!id || id->isEmpty())
        return std::nullopt;
    return id;
}

std::optional<QString> BluetoothInputBypass::builtInInputDevice()
{
    for (const InputDevice& device : m_route.inputDevices())
        if (device.transport == InputTransport::builtIn)
            return device.id;
    return std::nullopt;
}

bool BluetoothInputBypass::engage()
{
    if (disabledByPreference()) {
        m_log.info(QStringLiteral("Bluetooth input bypass disabled by preference"));
        return false;
    }
    const auto current = defaultInputDevice();
    if (!current)
        return false;
    const auto device = m_route.device(*current);
    if (!isBluetooth(device)) {
        m_log.info(QStringLiteral("Default input is non-Bluetooth (transport=%1); no bypass needed"),
            {pub(transportText(device))});
        return false;
    }
    const auto builtIn = builtInInputDevice();
    if (!builtIn) {
        m_log.error(QStringLiteral("System default input is Bluetooth but no built-in mic was found; bypass aborted"));
        return false;
    }
    m_savedDefaultInput = current;
    m_pinnedTo = builtIn;
    m_route.setDefaultInputDevice(*builtIn); // a write that does not take effect shows at the next tick
    m_log.info(QStringLiteral("Pinned default input → built-in mic (was %1)"), {pub(*current)});
    startReassertTimer(*builtIn, reassertDuration, reassertInterval);
    addDefaultInputListener();
    return true;
}

void BluetoothInputBypass::startReassertTimer(
    const QString& target, std::chrono::milliseconds duration, std::chrono::milliseconds interval)
{
    m_reassertTimer.cancel();
    // The deadline is fixed once here and handed from tick to tick, so rearming can't extend it:
    // 4000 ms at 250 ms apart gives about sixteen ticks.
    scheduleReassertTick(target, m_clock.monotonicNow() + duration, interval);
}

void BluetoothInputBypass::scheduleReassertTick(
    const QString& target, MonotonicTime deadline, std::chrono::milliseconds interval)
{
    std::weak_ptr<int> alive = m_alive;
    // Each tick is a one-shot call that sets up the next only when reassertTick() returns true.
    // The weak pointer is tested before any member is used, as it expires with this object.
    m_reassertTimer = m_scheduler.after(interval, [this, alive, target, deadline, interval] {
        if (alive.expired())
            return;
        if (reassertTick(target, deadline))
            scheduleReassertTick(target, deadline, interval);
    });
}

bool BluetoothInputBypass::reassertTick(const QString& target, MonotonicTime deadline)
{
    if (m_clock.monotonicNow() > deadline)
        return false;
    const auto current = defaultInputDevice();
    if (!current || *current == target)
        return true;
    // With a headset saved and the microphone as target, finding the headset means the pin was
    // undone and is written again, while finding a USB input counts as a choice to respect.
    // Clearing both fields then keeps release() from restoring the headset over it.
    if (!m_savedDefaultInput || *current != *m_savedDefaultInput) {
        m_log.info(QStringLiteral("Input changed to non-target during reassert; honoring user choice"));
        m_savedDefaultInput.reset();
        m_pinnedTo.reset();
        return false;
    }
    // The system went back to the headset on its own.
    m_route.setDefaultInputDevice(target);
    m_log.debug(QStringLiteral("Reasserted built-in mic"));
    return true;
}

void BluetoothInputBypass::addDefaultInputListener()
{
    // Removing first keeps a single listener however often engage() pins.
    removeDefaultInputListener();
    m_listenerToken = m_route.addDefaultInputListener(this, [this] { handleDefaultInputChange(); });
}

void BluetoothInputBypass::removeDefaultInputListener()
{
    if (m_listenerToken == 0)
        return;
    m_route.removeDefaultInputListener(m_listenerToken);
    m_listenerToken = 0;
}

void BluetoothInputBypass::handleDefaultInputChange()
{
    const auto current = defaultInputDevice();
    // The write below changes the default as well; if that calls this again, the built-in
    // microphone is found and the call ends here instead of looping.
    if (!current || !isBluetooth(m_route.device(*current)))
        return;
    const auto builtIn = builtInInputDevice();
    if (!builtIn || *builtIn == *current)
        return;
    // A different headset selected meanwhile becomes the device to restore, and the one
    // reassertTick() compares with.
    m_savedDefaultInput = current;
    m_pinnedTo = builtIn;
    m_route.setDefaultInputDevice(*builtIn);
    m_log.info(QStringLiteral("Default flipped back to BT (%1); repinned to built-in"), {pub(*current)});
}

void BluetoothInputBypass::release()
{
    // Both guards must be down before the headset is restored; otherwise the listener or a late
    // tick could take that write for a flip back and pin the microphone again.
    m_reassertTimer.cancel();
    removeDefaultInputListener();
    if (m_savedDefaultInput && m_pinnedTo) {
        const auto current = defaultInputDevice();
        // A default that can't be read is handled like a changed one: nothing is written.
        if (!current || *current != *m_pinnedTo) {
            m_log.info(QStringLiteral("User changed default input during pin window; not overwriting their choice"));
        } else {
            m_route.setDefaultInputDevice(*m_savedDefaultInput);
            m_log.info(QStringLiteral("Restored default input → %1"), {pub(*m_savedDefaultInput)});
        }
    }
    m_savedDefaultInput.reset();
    m_pinnedTo.reset();
}

} // namespace pm
