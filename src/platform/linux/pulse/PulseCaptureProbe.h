#pragma once

namespace pm {

// Whether the sound server has a source to record from (monitors of outputs
// do not count); false without a server.
bool pulseCaptureSourceExists();

} // namespace pm
