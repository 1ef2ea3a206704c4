#pragma once

namespace pm {

// A write past the process's file-size limit (`ulimit -f`) raises SIGXFSZ,
// which ends the process by default. Ignored, the write fails with EFBIG
// instead and reaches the writer's own error path, which tells it like a
// full disk.
void ignoreFileSizeSignal();

} // namespace pm
