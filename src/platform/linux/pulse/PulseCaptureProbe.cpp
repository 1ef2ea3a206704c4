#include "platform/linux/pulse/PulseCaptureProbe.h"

#include "platform/linux/pulse/PulseConnection.h"
#include "platform/linux/pulse/PulseQueries.h"

#include <algorithm>

namespace pm {

bool pulseCaptureSourceExists()
{
    Result<std::shared_ptr<PulseConnection>> connection = PulseConnection::shared();
    if (!connection)
        return false;
    const Result<QList<pulse::DeviceInfo>> found = pulse::sources(*connection.value());
    return found && std::any_of(found->begin(), found->end(), [](const pulse::DeviceInfo& d) { return !d.isMonitor; });
}

} // namespace pm
