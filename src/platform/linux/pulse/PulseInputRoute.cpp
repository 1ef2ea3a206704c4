/*
 * Answers questions about the sound server's sources and tells subscribers when the default source
 * changes. The lookups go through connection() and then make one blocking query, so they must stay
 * off the loop thread. A subscription works the other way round: a server event on the loop thread
 * starts an asynchronous read of the default source's name, and a name that differs from the last
 * one is posted as a queued call to the subscriber's QObject. The watch fields that this path
 * shares with removal are guarded by the loop lock.
 */
#include "platform/linux/pulse/PulseInputRoute.h"

#include "platform/linux/pulse/PulseQueries.h"

#include <QMetaObject>
#include <QObject>

#include <pulse/introspect.h>

namespace pm {

// The order of the tests decides. A monitor is virtual whatever its bus, and "usb" with form
// factor "internal" is still usb. An empty bus with "internal" gives builtIn, because the form
// factor is tested before the empty bus. A bus that is set but not listed, such as "firewire",
// ends as unknown.
InputTransport transportFromProperties(const QString& bus, const QString& formFactor, bool isMonitor)
{
    if (isMonitor)
        return InputTransport::virtualDevice;
    if (bus == QLatin1String("bluetooth"))
        return InputTransport::bluetooth;
    if (bus == QLatin1String("usb"))
        return InputTransport::usb;
    if (formFactor == QLatin1String("internal"))
        return InputTransport::builtIn;
    // Sound chips on the board: PCI (HDA), platform devices (SoC codecs), ISA.
    for (const char* onBoard : {"pci", "platform", "isa", "soc"})
        if (bus == QLatin1String(onBoard))
            return InputTransport::builtIn;
    if (bus.isEmpty())
        return InputTransport::virtualDevice;
    return InputTransport::unknown;
}

namespace {

InputDevice inputDeviceFrom(const pulse::DeviceInfo& d)
{
    return {d.name, transportFromProperties(d.bus, d.formFactor, d.isMonitor), d.bus};
}

} // namespace

// One listener: the server's changes, filtered to changes of the default source.
struct PulseInputRoute::Watch {
    // Keeps alive the connection that the listener id belongs to, even after the route has moved
    // on to a newer one.
    std::shared_ptr<PulseConnection> connection;
    int listener = 0;
    // A bare pointer, so the object must outlive the registration.
    QObject* context = nullptr;
    std::shared_ptr<std::function<void()>> handler;
    QString lastDefault; // loop thread only, after the first read
    pa_operation* query = nullptr; // loop lock

    void onServerChanged()
    {
        // There is room for one operation at a time, so events that arrive during a read start no
        // second one.
        if (query)
            return;
        query = pa_context_get_server_info(
            connection->context(),
            [](pa_context*, const pa_server_info* info, void* self) {
                auto* watch = static_cast<Watch*>(self);
                // The slot is freed before the reply is looked at, so a failed read (null info)
                // does not block the next event.
                pa_operation_unref(watch->query);
                watch->query = nullptr;
                if (!info)
                    return;
                const QString now = QString::fromUtf8(info->default_source_name);
                // Server events also report other changes, such as a new default sink; those leave
                // this name as it was.
                if (now == watch->lastDefault)
                    return;
                watch->lastDefault = now;
                // The queued call holds the handler weakly. If the watch is removed before the
                // call is delivered, lock() yields null and nothing runs.
                std::weak_ptr<std::function<void()>> weak = watch->handler;
                QMetaObject::invokeMethod(
                    watch->context,
                    [weak] {
                        if (auto handler = weak.lock())
                            (*handler)();
                    },
                    Qt::QueuedConnection);
            },
            this);
    }
};

PulseInputRoute::PulseInputRoute() = default;

PulseInputRoute::~PulseInputRoute()
{
    // Each removal erases its entry, so the loop starts again from begin() instead of keeping an
    // iterator.
    while (!m_watches.empty())
        removeDefaultInputListener(m_watches.begin()->first);
}

std::shared_ptr<PulseConnection> PulseInputRoute::connection()
{
    if (!m_connection || !m_connection->isConnected()) {
        auto shared = PulseConnection::shared();
        m_connection = shared ? shared.value() : nullptr;
    }
    return m_connection;
}

std::optional<QString> PulseInputRoute::defaultInputDevice()
{
    auto c = connection();
    if (!c)
        return std::nullopt;
    auto info = pulse::serverInfo(*c);
    if (!info || info->defaultSourceName.isEmpty())
        return std::nullopt;
    return info->defaultSourceName;
}

std::optional<InputDevice> PulseInputRoute::device(const QString& id)
{
    auto c = connection();
    if (!c)
        return std::nullopt;
    auto info = pulse::sourceInfo(*c, id);
    if (!info)
        return std::nullopt;
    return inputDeviceFrom(*info);
}

QList<InputDevice> PulseInputRoute::inputDevices()
{
    QList<InputDevice> devices;
    auto c = connection();
    if (!c)
        return devices;
    auto listed = pulse::sources(*c);
    if (!listed)
        return devices;
    // Monitors are left out here, while device() still describes one when asked by name. A failed
    // query gives the same empty list as a server without inputs.
    for (const auto& d : *listed)
        if (!d.isMonitor)
            devices.push_back(inputDeviceFrom(d));
    return devices;
}

Status PulseInputRoute::setDefaultInputDevice(const QString& id)
{
    auto c = connection();
    if (!c)
        return failed(QStringLiteral("Couldn't make %1 the default input: no sound server").arg(id));
    return pulse::setDefaultSource(*c, id);
}

int PulseInputRoute::addDefaultInputListener(QObject* context, std::function<void()> handler)
{
    auto c = connection();
    if (!c || !context || !handler)
        return 0;
    auto watch = std::make_shared<Watch>();
    watch->connection = c;
    watch->context = context;
    watch->handler = std::make_shared<std::function<void()>>(std::move(handler));
    // The starting name is read before the listener exists, so the loop thread cannot be using
    // lastDefault yet. Without it the first event would look like a change.
    if (auto info = pulse::serverInfo(*c))
        watch->lastDefault = info->defaultSourceName;
    else
        return 0;
    PulseConnection::Listener listener;
    listener.mask = PA_SUBSCRIPTION_MASK_SERVER;
    Watch* raw = watch.get();
    listener.onEvent = [raw](pa_subscription_event_type_t, uint32_t) { raw->onServerChanged(); };
    watch->listener = c->addListener(std::move(listener));
    // Tokens start at 1, which leaves 0 to mean that nothing was registered.
    const int token = m_nextToken++;
    m_watches.emplace(token, std::move(watch));
    return token;
}

void PulseInputRoute::removeDefaultInputListener(int token)
{
    auto it = m_watches.find(token);
    if (it == m_watches.end())
        return;
    std::shared_ptr<Watch> watch = std::move(it->second);
    m_watches.erase(it);
    // The listener goes first so that no event can start another query; then the outstanding one
    // is cancelled, because its callback holds a bare pointer to the watch. The local shared_ptr
    // is declared before the lock, so the watch and its connection outlast it.
    watch->connection->removeListener(watch->listener);
    PulseConnection::Lock lock(*watch->connection);
    if (watch->query) {
        pa_operation_cancel(watch->query);
        pa_operation_unref(watch->query);
        watch->query = nullptr;
    }
    watch->handler.reset();
}

} // namespace pm
