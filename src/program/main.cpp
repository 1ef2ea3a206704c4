// The program's entry: everything is built here, in one fixed order, so that
// nothing waits for anything else to exist.
//   1. crash handlers, before anything can crash;
//   2. the application object (closing a window never quits; the session's
//      stop signals end the event loop as Quit does);
//   3. the single-instance check: a later start hands over and exits;
//   4. the default preferences, before anything reads a preference;
//   5. the coordinator with its services;
//   6. the launch work: log lines, tray, global shortcut, onboarding; the
//      windows' contents are built here too, each with the windows' context.

#include "actions/ActionRunner.h"
#include "actions/KeyMap.h"
#include "app/AppCoordinator.h"
#include "app/ConsentDialog.h"
#include "app/EngineLevelSource.h"
#include "app/ForeignMicMonitor.h"
#include "app/HUDPresenting.h"
#include "app/PermissionHelpDialog.h"
#include "app/PermissionManager.h"
#include "app/PreferenceCatalog.h"
#include "app/SoundPlaying.h"
#include "app/UpdateController.h"
#include "core/PhraseStore.h"
#include "editor/PhraseEditorWindow.h"
#include "editor/SheetWiring.h"
#include "onboarding/OnboardingView.h"
#include "platform/AppLog.h"
#include "platform/Applications.h"
#include "platform/ChildProcess.h"
#include "platform/Clock.h"
#include "platform/DesktopServices.h"
#include "platform/FileLock.h"
#include "platform/LoginItem.h"
#include "platform/MailComposer.h"
#include "platform/Paths.h"
#include "platform/Preferences.h"
#include "platform/linux/pulse/PulseRecordingScan.h"
#include "platform/linux/session/CrashLog.h"
#include "platform/linux/session/QuitOnTermination.h"
#include "platform/linux/x11/X11Connection.h"
#include "platform/linux/x11/X11HotKeyGrabber.h"
#include "platform/linux/x11/X11KeyInjector.h"
#include "program/ProductionParts.h"
#include "settings/SettingsRootView.h"
#include "settings/SettingsTabs.h"
#include "shell/AppDelegate.h"
#include "shell/SingleInstance.h"
#include "speech/SpeechEngine.h"

#include <QApplication>
#include <QSystemTrayIcon>

#include <cstdio>

int main(int argc, char** argv)
{
    pm::crashlog::install(pm::Paths::crashesFolder());
    pm::crashlog::addCrashAction(&pm::x11::releaseHeldKeysOnCrash);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Parlomatic"));
    QApplication::setApplicationVersion(QStringLiteral(PARLOMATIC_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("parlomatic"));
    QApplication::setQuitOnLastWindowClosed(false);
    pm::x11::endProgramWhenDisplayLost();
    const pm::QuitOnTermination quitOnTermination;

    pm::SingleInstance instance(
        &pm::tryLockFile, pm::SingleInstance::defaultFolder(pm::privateTempFolder()), pm::SingleInstance::defaultKey());
    switch (instance.claim()) {
    case pm::SingleInstance::Role::primary:
        break;
    case pm::SingleInstance::Role::handedOver:
        return 0;
    case pm::SingleInstance::Role::failed:
        std::fprintf(stderr, "parlomatic: %s\n", qPrintable(instance.error()));
        return 1;
    }

    pm::Preferences& preferences = pm::Preferences::shared();
    pm::catalog::registerDefaults(preferences);
    pm::appLog::coordinator().info(QStringLiteral("Default preferences registered"));

    pm::Scheduler& scheduler = pm::QtScheduler::instance();
    pm::UpdateController updates(
        preferences, QVersionNumber::fromString(QStringLiteral(PARLOMATIC_VERSION)), scheduler);

    pm::ShellParts shell;
    shell.makeMicWatch = [&preferences, &scheduler] {
        return std::make_unique<pm::ForeignMicMonitor>(
            preferences, scheduler, std::make_unique<pm::PulseRecordingScan>());
    };
    shell.consentPrompt = std::make_unique<pm::ConsentDialog>();
    shell.permissionHelp = std::make_shared<pm::PermissionHelpDialog>();
    shell.startUpdater = [&updates] { updates.start(); };
    const pm::CoordinatorEnvironment environment{pm::SystemClock::instance(), scheduler, preferences};
    pm::AppCoordinator coordinator(environment, pm::makeProductionParts(environment, std::move(shell)));

    pm::AppDelegate::Options windows;
    windows.trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
    windows.makeHotKeyGrabber = [] { return std::make_unique<pm::X11HotKeyGrabber>(&pm::keymap::evdevForMacKey); };
    pm::SettingsParts settingsParts;
    settingsParts.applications = pm::makeApplicationCatalog();
    // The phrase editor: the spoken capture over the coordinator's listening,
    // the confirmation, the input level, the previews and the sounds folder.
    pm::EngineLevelSource editorLevels(coordinator.speechEngine());
    pm::PhraseEditorOptions editorOptions;
    editorOptions.applications = settingsParts.applications;
    editorOptions.makeCapture
        = pm::spokenTriggerCapture(coordinator, coordinator.speechEngine(), pm::SystemClock::instance(), scheduler);
    editorOptions.makeConfirmation = pm::savedPhraseConfirmation(scheduler);
    editorOptions.levels = &editorLevels;
    editorOptions.player = &coordinator.sounds();
    editorOptions.soundsFolder = pm::Paths::soundsFolder();
    editorOptions.translucentWindows = [] {
        return QGuiApplication::platformName() == QStringLiteral("wayland") || pm::x11::compositingManagerRunning();
    };
    settingsParts.opener = pm::makeDesktopOpener();
    windows.makeSettingsView = [settingsParts, editorOptions](const pm::WindowContext& context) {
        pm::SettingsParts parts = settingsParts;
        // Add and Edit of the phrases page open the sheet over the page.
        parts.openPhraseEditor = [context, editorOptions](const pm::PhraseEditRequest& request) {
            pm::PhraseEditorWindow::open(
                request.page, context, request.phrase, request.isNew, editorOptions, request.save, request.close);
        };
        return new pm::SettingsRootView(context, pm::makeSettingsTabs(context, parts));
    };
    windows.makeOnboardingView = [](const pm::WindowContext& context) {
        pm::OnboardingOptions onboarding;
        onboarding.isInstalled
            = [apps = pm::makeApplicationCatalog()](const QString& id) { return apps->find(id).has_value(); };
        onboarding.registerLoginItem = [item = context.loginItem] {
            return item ? item->setEnabled(true) : pm::failed(QStringLiteral("no login item"));
        };
        return new pm::OnboardingView(context, std::move(onboarding));
    };
    windows.loginItem = pm::makeLoginItem();
    windows.mail = pm::makeMailComposer(pm::makeChildProcesses());
    windows.opener = pm::makeDesktopOpener();
    windows.updates = &updates;
    pm::AppDelegate delegate(coordinator, preferences, std::move(windows));
    QObject::connect(&instance, &pm::SingleInstance::requestReceived, &delegate, &pm::AppDelegate::handleRequest);
    QObject::connect(&updates, &pm::UpdateController::checkFinished, &delegate,
        [&delegate](const pm::UpdateCheck& check, bool automatic) {
            if (automatic)
                delegate.tellAboutUpdate(check);
        });
    delegate.finishLaunching();

    return QApplication::exec();
}
