#pragma once

#include "actions/WindowCommands.h"

#include <QString>

#include <functional>
#include <memory>

namespace pm {

class KeyChordPosting;
class Scheduler;
class WindowSystem;

// The production window commands over EWMH, run on one serial worker.
class DefaultWindowCommands final : public WindowCommands {
public:
    using WindowSystemFactory = std::function<std::unique_ptr<WindowSystem>()>;

    // The overviews are the desktop's chords, typed through `keys`;
    // `desktop` is XDG_CURRENT_DESKTOP.
    // The scheduler times the re-activation after a minimise; it must belong
    // to the thread that made this object.
    DefaultWindowCommands(WindowSystemFactory factory, Scheduler& scheduler, std::shared_ptr<KeyChordPosting> keys = {},
        QString desktop = {});
    ~DefaultWindowCommands() override;
    DefaultWindowCommands(const DefaultWindowCommands&) = delete;
    DefaultWindowCommands& operator=(const DefaultWindowCommands&) = delete;

    QFuture<ActionResult> perform(WindowAction action) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d; // the destructor waits for running commands
};

} // namespace pm
