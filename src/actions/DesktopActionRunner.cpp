/*
 * Assembles the action runner for this desktop session and provides the clipboard copy its system
 * controls call. The factory first creates the services that several parts share, then fills the
 * system-control bundle and moves it into the runner's services. The key poster and the window
 * commands are held by shared pointers, so their users work through the same instances.
 */
#include "actions/DesktopActionRunner.h"

#include "actions/DefaultWindowCommands.h"
#include "actions/RealAppLauncher.h"
#include "actions/RealCGEventPoster.h"
#include "actions/SystemControls.h"
#include "platform/Brightness.h"
#include "platform/DesktopServices.h"
#include "platform/Screen.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QThread>

namespace pm {

Status copyImageToClipboard(const QImage& image)
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return failed(QStringLiteral("no clipboard outside a graphical session"));
    // This failure stands unless put() reaches a clipboard, so a missing clipboard or a call that
    // is never delivered is reported without further checks.
    Status result = failed(QStringLiteral("the clipboard did not answer"));
    auto put = [&] {
        if (QClipboard* clipboard = QGuiApplication::clipboard()) {
            clipboard->setImage(image);
            result = succeeded();
        }
    };
    // A blocking queued call to one's own thread would deadlock, so the application's thread runs
    // put() directly. Other threads wait until it has run, which keeps the references to image and
    // result valid.
    if (QThread::currentThread() == app->thread())
        put();
    else
        QMetaObject::invokeMethod(app, put, Qt::BlockingQueuedConnection);
    return result;
}

std::unique_ptr<DefaultActionRunner> makeDesktopActionRunner(DesktopRunnerParts parts)
{
    auto poster = std::make_shared<RealCGEventPoster>();
    const QString desktop = QString::fromLocal8Bit(qgetenv("XDG_CURRENT_DESKTOP"));
    auto windows = std::make_shared<DefaultWindowCommands>(poster, desktop);
    std::shared_ptr<DesktopSettings> settings = makeDesktopSettings();
    std::shared_ptr<Radios> radios = makeRadios();

    SystemControlServices system;
    system.audio = std::move(parts.audio);
    system.brightness.push_back(makeBacklightBrightness());
    for (auto& more : parts.moreBrightness)
        system.brightness.push_back(std::move(more));
    system.keys = poster;
    system.screens = [] { return makeScreenControl(); };
    // The folder and the time are looked up for each screenshot, not once when the runner is
    // built.
    system.saveScreenshot
        = [](const QImage& image) { return saveScreenshotPng(image, picturesFolder(), QDateTime::currentDateTime()); };
    system.copyToClipboard = &copyImageToClipboard;
    system.locker = makeScreenLocker();
    system.settings = settings;
    system.radios = radios;
    system.windows = windows;
    system.desktop = desktop;

    RunnerServices services;
    services.windows = windows;
    services.system = std::make_shared<SystemControls>(std::move(system));
    services.opener = makeDesktopOpener();
    return std::make_unique<DefaultActionRunner>(poster, std::make_shared<RealAppLauncher>(), std::move(services));
}

} // namespace pm
