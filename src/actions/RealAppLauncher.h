#pragma once

#include "actions/AppLaunching.h"

#include <functional>
#include <memory>

namespace pm {

class ApplicationCatalog;
class WindowSystem;

// The production launcher: the host's installed applications, windows
// through the window manager. Every call and every launch
// task opens its own window-system connection, so calls from several
// threads never share one.
class RealAppLauncher final : public AppLaunching {
public:
    using WindowSystemFactory = std::function<std::unique_ptr<WindowSystem>()>;

    RealAppLauncher(std::shared_ptr<const ApplicationCatalog> apps, WindowSystemFactory factory);
    ~RealAppLauncher() override;
    RealAppLauncher(const RealAppLauncher&) = delete;
    RealAppLauncher& operator=(const RealAppLauncher&) = delete;

    bool isInstalled(const QString& bundleID) override;
    bool isRunning(const QString& bundleID) override;
    QFuture<ActionResult> launchAndWait(const QString& bundleID, double timeoutSeconds) override;
    QFuture<ActionResult> activate(const QString& bundleID) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d; // the destructor waits for running tasks
};

} // namespace pm
