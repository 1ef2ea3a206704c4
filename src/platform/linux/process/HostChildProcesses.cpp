/*
 * Passes each request on to runChildProcess or startChildProcess behind the ChildProcesses
 * interface, and keeps no state of its own, so its objects are interchangeable.
 */
#include "platform/ChildProcess.h"

namespace pm {

namespace {

class HostChildProcesses final : public ChildProcesses {
public:
    ChildProcessOutcome run(const ChildProcessRequest& request) override { return runChildProcess(request); }
    QFuture<ChildProcessOutcome> start(ChildProcessRequest request) override
    {
        return startChildProcess(std::move(request));
    }
};

} // namespace

std::shared_ptr<ChildProcesses> makeChildProcesses() { return std::make_shared<HostChildProcesses>(); }

} // namespace pm
