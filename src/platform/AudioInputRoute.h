#pragma once

#include "base/Result.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace pm {

// How an input device is attached.
enum class InputTransport { unknown, builtIn, bluetooth, usb, virtualDevice };

struct InputDevice {
    QString id; // stable while the device exists (the sound server's name)
    InputTransport transport = InputTransport::unknown;
    QString transportName; // as the system names it, for logs ("pci", "bluetooth")
    friend bool operator==(const InputDevice&, const InputDevice&) = default;
};

// The system's choice of default input device. Calls block on the sound
// server briefly; make them on one thread (the main thread).
class AudioInputRoute {
public:
    virtual ~AudioInputRoute() = default;

    // Absent when there is none or it cannot be read.
    virtual std::optional<QString> defaultInputDevice() = 0;
    // Absent when the device does not exist (any more) or cannot be read.
    virtual std::optional<InputDevice> device(const QString& id) = 0;
    // Devices that capture (no monitors of outputs), in the system's order.
    virtual QList<InputDevice> inputDevices() = 0;
    virtual Status setDefaultInputDevice(const QString& id) = 0;

    // `handler` runs on the thread of `context` after the default input
    // changed. Answers a token for removeDefaultInputListener(), 0 on failure.
    virtual int addDefaultInputListener(QObject* context, std::function<void()> handler) = 0;
    virtual void removeDefaultInputListener(int token) = 0;
};

} // namespace pm
