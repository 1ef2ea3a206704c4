#pragma once

#include <functional>

namespace pm {

// One measurement of whether another process records from an input device.
// scan() answers through `done` on the main thread, later, never after the
// scan object is gone; every failure answers false.
class RecordingScan {
public:
    virtual ~RecordingScan() = default;
    virtual void scan(std::function<void(bool otherProcessRecords)> done) = 0;
};

} // namespace pm
