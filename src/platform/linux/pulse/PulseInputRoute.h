#pragma once

#include "platform/AudioInputRoute.h"
#include "platform/linux/pulse/PulseConnection.h"

#include <QString>

#include <map>
#include <memory>
#include <mutex>

namespace pm {

// How a source's properties say it is attached: "device.bus" names the bus
// (bluetooth, usb, pci, ...), "device.form_factor" may say "internal".
// Monitors of outputs and sources without a bus are virtual.
InputTransport transportFromProperties(const QString& bus, const QString& formFactor, bool isMonitor);

// The default input as the sound server keeps it: the default source.
class PulseInputRoute final : public AudioInputRoute {
public:
    PulseInputRoute();
    ~PulseInputRoute() override;
    PulseInputRoute(const PulseInputRoute&) = delete;
    PulseInputRoute& operator=(const PulseInputRoute&) = delete;

    std::optional<QString> defaultInputDevice() override;
    std::optional<InputDevice> device(const QString& id) override;
    QList<InputDevice> inputDevices() override;
    Status setDefaultInputDevice(const QString& id) override;
    int addDefaultInputListener(QObject* context, std::function<void()> handler) override;
    void removeDefaultInputListener(int token) override;

private:
    struct Watch;
    std::shared_ptr<PulseConnection> connection();

    std::shared_ptr<PulseConnection> m_connection;
    std::map<int, std::shared_ptr<Watch>> m_watches;
    int m_nextToken = 1;
};

} // namespace pm
