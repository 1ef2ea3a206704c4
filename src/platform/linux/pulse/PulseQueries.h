#pragma once

#include "base/Result.h"
#include "platform/linux/pulse/PulseConnection.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <pulse/volume.h>

namespace pm::pulse {

// Names the server resolves to its current defaults.
inline constexpr auto defaultSink = "@DEFAULT_SINK@";
inline constexpr auto defaultSource = "@DEFAULT_SOURCE@";

struct ServerInfo {
    QString defaultSinkName;
    QString defaultSourceName;
};

// A sink or a source as the calls below read it.
struct DeviceInfo {
    std::uint32_t index = 0;
    QString name;
    QString description;
    QString bus; // the "device.bus" property: "pci", "usb", "bluetooth", ...
    QString formFactor; // "device.form_factor": "internal", "headset", ...
    bool isMonitor = false; // a source that monitors a sink
    bool muted = false;
    pa_cvolume volume{};
};

// Blocking calls; each takes the loop lock and must not run on the loop
// thread. Failures carry the server's text.
Result<ServerInfo> serverInfo(PulseConnection& c);
Result<DeviceInfo> sourceInfo(PulseConnection& c, const QString& name);
Result<QList<DeviceInfo>> sources(PulseConnection& c); // in index order
Result<DeviceInfo> sinkInfo(PulseConnection& c, const QString& name);
Status setDefaultSource(PulseConnection& c, const QString& name);
Status setSinkVolume(PulseConnection& c, const QString& name, const pa_cvolume& volume);
Status setSinkMute(PulseConnection& c, const QString& name, bool muted);
Status setSourceMute(PulseConnection& c, const QString& name, bool muted);

} // namespace pm::pulse
