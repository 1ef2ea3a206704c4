// The program's entry: everything is built here, in one fixed order, so that
// nothing waits for anything else to exist.
//   1. crash handlers, before anything can crash;
//   2. the application object (closing a window never quits; the session's
//      stop signals end the event loop as Quit does);
//   3. the single-instance check: a later start hands over and exits;
//   4. the default preferences, before anything reads a preference;
//   5. the coordinator with its services;
//   6. the windows (ProgramWindows) and the launch work: log lines, tray,
//      global shortcut, onboarding.

#include "app/AppCoordinator.h"
#include "app/AppIcon.h"
#include "app/ConsentDialog.h"
#include "app/PermissionHelpDialog.h"
#include "app/PreferenceCatalog.h"
#include "app/UpdateController.h"
#include "base/AppLog.h"
#include "base/Clock.h"
#include "base/Paths.h"
#include "base/Preferences.h"
#include "platform/FileLock.h"
#include "platform/linux/wayland/WaylandGlobals.h"
#include "platform/linux/x11/X11Connection.h"
#include "program/ProductionParts.h"
#include "program/ProgramWindows.h"
#include "shell/AppDelegate.h"
#include "shell/SingleInstance.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

namespace {

// Nothing else of the program exists yet: the terminal gets the reason, and a
// user who started it from a menu gets it in a box.
int refuseToStart(const QString& why)
{
    std::fprintf(stderr, "parlomatic: %s\n", qPrintable(why));
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal")) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Parlomatic"),
            QStringLiteral("Parlomatic could not start."), QMessageBox::Close);
        box.setInformativeText(why);
        box.setTextFormat(Qt::PlainText);
        // The main loop, not a nested one: the session's stop signals end it too.
        QObject::connect(&box, &QMessageBox::finished, qApp, &QCoreApplication::quit);
        box.show();
        QApplication::exec();
    }
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    pm::installCrashHandlers();

    // Qt takes the launcher's startup ID from the environment when it
    // connects; a start that hands over has to end that startup itself.
    const QByteArray startupId = qgetenv("DESKTOP_STARTUP_ID");
    const pm::wayland::CompositorGlobals wayland = pm::wayland::probeGlobals();
    if (const QByteArray platform = pm::wayland::chooseQtPlatform(
            wayland, !qEnvironmentVariableIsEmpty("DISPLAY"), !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"));
        !platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Parlomatic"));
    QApplication::setApplicationVersion(QStringLiteral(PARLOMATIC_VERSION));
    QApplication::setDesktopFileName(QStringLiteral(PARLOMATIC_APP_ID));
    // Every window, the tray's messages and the views that show the
    // application's icon take it from here.
    QApplication::setWindowIcon(pm::applicationIcon(pm::installedIconFolder()));
    QApplication::setQuitOnLastWindowClosed(false);
    const std::unique_ptr<QObject> sessionEnd = pm::endWithTheSession();

    const pm::Result<QString> runtimeFolder = pm::SingleInstance::defaultFolder(&pm::privateTempFolder);
    if (!runtimeFolder)
        return refuseToStart(runtimeFolder.error());
    pm::SingleInstance instance(
        &pm::tryLockFile, runtimeFolder.value(), pm::SingleInstance::defaultKey(), pm::Paths::productFolder());
    // A desktop's shortcut starts the program to mute or unmute the running one.
    const bool toggle = QCoreApplication::arguments().contains(QStringLiteral("--toggle-listening"));
    switch (
        instance.claim(toggle ? pm::SingleInstance::toggleListeningRequest : pm::SingleInstance::openSettingsRequest)) {
    case pm::SingleInstance::Role::primary:
        break;
    case pm::SingleInstance::Role::handedOver:
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            pm::x11::endStartupNotification(startupId);
        return 0;
    case pm::SingleInstance::Role::failed:
        return refuseToStart(instance.error());
    }

    pm::Preferences& preferences = pm::Preferences::shared();
    pm::catalog::registerDefaults(preferences);
    pm::appLog::coordinator().info(QStringLiteral("Default preferences registered"));

    pm::Clock& clock = pm::SystemClock::instance();
    pm::Scheduler& scheduler = pm::QtScheduler::instance();
    pm::UpdateController updates(
        preferences, QVersionNumber::fromString(QStringLiteral(PARLOMATIC_VERSION)), scheduler);
    pm::ProgramWindows windows(preferences, clock, scheduler, &updates);

    pm::ShellParts shell;
    shell.makeMicWatch = [&preferences, &scheduler] { return pm::makeMicWatch(preferences, scheduler); };
    shell.consentPrompt = std::make_unique<pm::ConsentDialog>();
    shell.permissionHelp = std::make_shared<pm::PermissionHelpDialog>();
    shell.startUpdater = [&updates] { updates.start(); };
    shell.applications = windows.applications();
    shell.opener = windows.opener();
    const pm::CoordinatorEnvironment environment{clock, scheduler, preferences};
    pm::AppCoordinator coordinator(environment, pm::makeProductionParts(environment, std::move(shell)));

    const std::unique_ptr<pm::AppDelegate> delegate = windows.makeDelegate(coordinator);
    QObject::connect(&instance, &pm::SingleInstance::requestReceived, delegate.get(), &pm::AppDelegate::handleRequest);
    delegate->finishLaunching();

    return QApplication::exec();
}
