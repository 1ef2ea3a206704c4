#include "program/ProductionParts.h"

#include "actions/Clipboard.h"
#include "actions/DefaultActionRunner.h"
#include "actions/DefaultWindowCommands.h"
#include "actions/RealAppLauncher.h"
#include "actions/RealCGEventPoster.h"
#include "actions/SystemControls.h"
#include "actions/Workers.h"
#include "app/CompletionPlayer.h"
#include "app/ForeignMicMonitor.h"
#include "app/HostPermissions.h"
#include "app/MicUseWatch.h"
#include "app/NotchHUDPresenter.h"
#include "app/PermissionManager.h"
#include "app/PreferenceCatalog.h"
#include "base/AppLog.h"
#include "base/Clock.h"
#include "base/Paths.h"
#include "core/JSONPhraseStore.h"
#include "hud/NotchHUDController.h"
#include "platform/Applications.h"
#include "platform/Brightness.h"
#include "platform/ChildProcess.h"
#include "platform/DesktopServices.h"
#include "platform/HostWords.h"
#include "platform/Keyboard.h"
#include "platform/Screen.h"
#include "platform/UserAccounts.h"
#include "platform/WindowRoute.h"
#include "platform/WindowSystem.h"
#include "platform/linux/apps/DesktopSettingsPanes.h"
#include "platform/linux/pulse/PulseAudioControl.h"
#include "platform/linux/pulse/PulseAudioInput.h"
#include "platform/linux/pulse/PulseCaptureProbe.h"
#include "platform/linux/pulse/PulseInputRoute.h"
#include "platform/linux/pulse/PulseRecordingScan.h"
#include "platform/linux/pulse/PulseSoundOutput.h"
#include "platform/linux/session/CrashLog.h"
#include "platform/linux/session/FileSizeSignal.h"
#include "platform/linux/session/QuitOnTermination.h"
#include "platform/linux/sound/EspeakSynthesizer.h"
#include "platform/linux/sphinx/SphinxRecognizer.h"
#include "platform/linux/wayland/LayerShellOverlay.h"
#include "platform/linux/x11/X11Connection.h"
#include "platform/linux/x11/X11KeyInjector.h"
#include "speech/AudioTap.h"
#include "speech/BluetoothInputBypass.h"
#include "speech/CustomLanguageModel.h"
#include "speech/CustomModelProvider.h"
#include "speech/SFSpeechRecognizerEngine.h"

#include <QDateTime>
#include <QGuiApplication>

namespace pm {

namespace {

// Without a consent dialog nothing is ever granted: no recording before the
// user agreed.
class RefusingPrompt final : public ConsentPrompt {
public:
    // The answer comes before ask() returns, so callers must be ready for it at once.
    void ask(const QList<PermissionKind>&, std::function<void(bool)> answer) override { answer(false); }
};

// Stands in until the shell supplies the real watch: nobody else records.
class QuietMicWatch final : public MicUseWatch {
public:
    // start() and stop() only record the state for isPolling(); nothing is watched.
    bool otherAppUsingMic() const override { return false; }
    void start() override { m_polling = true; }
    void stop() override { m_polling = false; }
    bool isPolling() const override { return m_polling; }

private:
    bool m_polling = false;
};

// A shell layer where the compositor has one; else a window that the X
// server (Xorg or XWayland) keeps above and unfocused; else, on a Wayland
// compositor with neither, an ordinary window the compositor places.
HUDSurfaceFactory notchDisplaySurface()
{
    const Logger& log = appLog::hud();
    // Tried first because it does not depend on which Qt platform runs; a null overlay means there
    // is no such layer to use.
    if (std::shared_ptr<LayerShellOverlay> overlay = LayerShellOverlay::connect()) {
        log.info(QStringLiteral("The notch display is a surface of the compositor's overlay layer"));
        return overlayHUDPanelFactory(overlay);
    }
    // The xcb platform means that Qt itself talks to an X server, which on a Wayland desktop is
    // XWayland.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        log.info(QStringLiteral("The notch display is an X11 notification window%1"),
            {pub(desktopSessionName() == QLatin1String("Wayland") ? " under XWayland" : "")});
    } else {
        log.error(QStringLiteral("The notch display cannot be kept at the top, above other windows and out of the "
                                 "focus here: this compositor has no layer shell and no XWayland runs"));
        // Recorded as well as logged, with wording meant for the user.
        setDisplayLimitation(QStringLiteral("This desktop places it like any window: it may take the focus or be "
                                            "covered (no layer shell here, and no XWayland)."));
    }
    // Both remaining cases share this factory; it gets the translucency test as a function, not as
    // an answer fixed now.
    return notchHUDPanelFactory(nullptr, &translucentWindows);
}

void logWindowRoute()
{
    // Having no route is logged as an error, since window commands then have nothing to go
    // through.
    const WindowRoute route = sessionWindowRoute();
    if (route == WindowRoute::none)
        appLog::coordinator().error(QStringLiteral("Window commands: %1"), {pub(windowRouteName(route))});
    else
        appLog::coordinator().info(QStringLiteral("Window commands go through %1"), {pub(windowRouteName(route))});
}

} // namespace

bool translucentWindows()
{
    // A Wayland compositor blends windows itself; on X11 transparency needs a compositing manager
    // to be running, so that is asked at each call.
    return QGuiApplication::platformName() == QLatin1String("wayland") || x11::compositingManagerRunning();
}

std::shared_ptr<RealCGEventPoster> makeKeyPoster() { return std::make_shared<RealCGEventPoster>(makeKeyInjector()); }

void installCrashHandlers()
{
    crashlog::install(Paths::crashesFolder());
    // Lets a crash release keys that are still held down; otherwise a shortcut cut off in the
    // middle would leave them pressed for the whole desktop.
    crashlog::addCrashAction(&x11::releaseHeldKeysOnCrash);
    ignoreFileSizeSignal();
}

// Covers two ways a session ends: the display goes away, or the program is told to terminate. The
// second is handled by the returned object, which the caller owns.
std::unique_ptr<QObject> endWithTheSession()
{
    x11::endProgramWhenDisplayLost();
    return std::make_unique<QuitOnTermination>();
}

std::unique_ptr<MicUseWatch> makeMicWatch(Preferences& preferences, Scheduler& scheduler)
{
    return std::make_unique<ForeignMicMonitor>(preferences, scheduler, std::make_unique<PulseRecordingScan>());
}

// A null applications or opener means the platform's own. The window commands and the child
// processes are made once and given to both the system controls and the runner.
std::unique_ptr<DefaultActionRunner> makeActionRunner(std::shared_ptr<RealCGEventPoster> poster,
    std::shared_ptr<ApplicationCatalog> applications, std::shared_ptr<DesktopOpener> opener)
{
    // Empty when the variable is not set.
    const QString desktop = QString::fromLocal8Bit(qgetenv("XDG_CURRENT_DESKTOP"));
    logWindowRoute();
    // Takes its own share of the poster, so the move at the end of this function does not affect
    // it.
    auto windows = std::make_shared<DefaultWindowCommands>(&makeWindowSystem, QtScheduler::instance(), poster, desktop);
    std::shared_ptr<ChildProcesses> processes = makeChildProcesses();

    SystemControlServices system;
    system.audio = std::make_shared<PulseAudioControl>();
    // The kernel's backlight goes in before the display driver's property, which is meant for
    // panels without a kernel device.
    system.brightness.push_back(makeBacklightBrightness());
    system.brightness.push_back(makeDisplayBrightness());
    system.keys = poster;
    // Each call makes a new screen control, and with it a new X connection, so one lost earlier
    // does not spoil later screenshots.
    system.screens = [] { return makeScreenControl(); };
    // The time is taken when a screenshot is saved, not when the runner is built.
    system.saveScreenshot
        = [](const QImage& image) { return saveScreenshotPng(image, picturesFolder(), QDateTime::currentDateTime()); };
    system.copyToClipboard = &copyImageToClipboard;
    system.locker = makeScreenLocker();
    system.settings = makeDesktopSettings();
    system.radios = makeRadios();
    system.windows = windows;
    system.desktop = desktop;
    system.processes = processes;

    RunnerServices services;
    services.windows = windows;
    // Moves system away, so every field of it must be set above this line.
    services.system = std::make_shared<SystemControls>(std::move(system));
    services.opener = opener ? std::move(opener) : std::shared_ptr<DesktopOpener>(makeDesktopOpener());
    services.processes = processes;
    services.users = makeUserAccounts();
    return std::make_unique<DefaultActionRunner>(std::move(poster),
        std::make_shared<RealAppLauncher>(
            applications ? std::move(applications) : makeApplicationCatalog(), &makeWindowSystem),
        std::move(services));
}

SpeechParts makeSpeechParts(const CoordinatorEnvironment& env, std::shared_ptr<SphinxRecognizer> recognizer)
{
    SpeechParts parts;
    // A given recognizer is shared with the caller; without one these parts get their own.
    parts.recognizer = recognizer
        ? std::move(recognizer)
        : std::make_shared<SphinxRecognizer>(env.preferences, catalog::speechRecognitionConsent);
    auto input = std::make_shared<PulseAudioInput>();
    auto route = std::make_shared<PulseInputRoute>();
    // The bypass gets the route by reference and no share in it, so the route must be kept alive
    // elsewhere: in supports.
    auto bypass = std::make_shared<BluetoothInputBypass>(
        *route, env.preferences, catalog::avoidAirPodsCallQuality, env.clock, env.scheduler);
    // A vector's items go front to back: the bypass before the route it
    // listens to, the capture last.
    parts.supports.push_back(bypass);
    parts.supports.push_back(route);
    parts.supports.push_back(input);
    // The tap gets the input and the bypass without a share in them; once this function returns,
    // supports is what keeps both alive.
    auto tap = std::make_unique<AudioTap>(*input, bypass.get(), env.clock, env.scheduler);
    // Uses the recognizer by reference, so parts.recognizer has to be set before this line.
    auto models = std::make_unique<TriggerModelProvider>(std::make_unique<CustomLanguageModel>(*parts.recognizer));
    parts.engine = std::make_unique<SFSpeechRecognizerEngine>(
        parts.recognizer, std::move(tap), std::move(models), env.clock, env.scheduler);
    return parts;
}

CoordinatorParts makeProductionParts(CoordinatorEnvironment env, ShellParts shell)
{
    CoordinatorParts parts;

    // The permission check and the speech engine use this same recognizer.
    auto recognizer = std::make_shared<SphinxRecognizer>(env.preferences, catalog::speechRecognitionConsent);
    // One keyboard for the runner and the permission check.
    std::shared_ptr<RealCGEventPoster> poster = makeKeyPoster();
    // Asked at every permission refresh on the main thread: the probe answers
    // from what the server last said.
    auto captureProbe = std::make_shared<PulseCaptureProbe>();
    // The probes hold shares of the poster, the capture probe and the recognizer, so these live at
    // least as long as the probes do.
    HostPermissions::Probes probes;
    probes.captureSourceExists = [captureProbe] { return captureProbe->sourceExists(); };
    probes.recognizer = recognizer;
    probes.canPostEvents = [poster] { return poster->isTrusted(); };
    probes.postEventsWay = [poster] { return poster->way(); };
    probes.postEventsHelp = [poster] { return poster->unavailableReason(); };
    // The desktop's question may wait for the user: asked off the GUI thread.
    probes.askToPostEvents = [poster](std::function<void(bool)> done) {
        // askAgain() runs on the worker, and the continuation is bound to qApp, so done is called
        // back on the GUI thread. The lambda holds its own share of the poster for as long as the
        // question takes.
        workers::run<bool>(workers::hostCalls(), [poster] {
            return poster->askAgain();
        }).then(qApp, [done = std::move(done)](bool granted) { done(granted); });
    };
    // Without a prompt from the shell every request is refused. The settings panes ask the poster
    // for its reason when they need it, so the text is not fixed at start.
    parts.permissions
        = std::make_unique<PermissionManager>(std::make_unique<HostPermissions>(env.preferences, std::move(probes)),
            shell.consentPrompt ? std::move(shell.consentPrompt) : std::make_unique<RefusingPrompt>(),
            std::make_unique<DesktopSettingsPanes>(shell.permissionHelp, DesktopSettingsPanes::Launch{},
                [poster] { return poster->unavailableReason(); }));

    // Without a watch from the shell the microphone always counts as free.
    parts.micWatch = shell.makeMicWatch ? shell.makeMicWatch() : std::make_unique<QuietMicWatch>();

    auto hud = NotchHUDController::systemServices(
        env.preferences, NotchHUDController::Keys{catalog::showNotchHUD, catalog::hudTarget});
    hud.makeSurface = notchDisplaySurface();
    parts.hud = std::make_unique<NotchHUDPresenter>(std::make_unique<NotchHUDController>(std::move(hud)));

    Paths::ensureFolder(Paths::productFolder()); // best effort
    // Loaded while the pointer still has the concrete type, and before parts.store hands it on, so
    // the others find the phrases in place.
    auto store = std::make_unique<JSONPhraseStore>(Paths::phraseFile());
    store->load();
    parts.store = std::move(store);

    SpeechParts speech = makeSpeechParts(env, recognizer);
    // Appended in the same order, which keeps the bypass ahead of the route and the capture last.
    parts.supports.insert(parts.supports.end(), speech.supports.begin(), speech.supports.end());
    parts.engine = std::move(speech.engine);

    std::unique_ptr<DefaultActionRunner> runner
        = makeActionRunner(poster, std::move(shell.applications), std::move(shell.opener));
    // Taken before runner is moved. Moving a unique_ptr does not move the object, so the pointer
    // stays good as long as parts.runner keeps it; bindRunner must not be called after that.
    DefaultActionRunner* runnerHooks = runner.get();
    parts.bindRunner = [runnerHooks](std::function<void()> toggle, std::function<void()> settings) {
        runnerHooks->setOnToggleMute(std::move(toggle));
        runnerHooks->setOnOpenSettings(std::move(settings));
    };
    parts.runner = std::move(runner);

    // The synthesizer and the player put their sound out through this one output, and the player
    // shares the synthesizer with parts.synthesis.
    auto output = std::make_shared<PulseSoundOutput>();
    auto synthesis = std::make_shared<EspeakSynthesizer>(output);
    parts.sounds = std::make_unique<CompletionPlayer>(
        output, synthesis, CompletionPlayer::defaultNamedSoundFolders(), Paths::soundsFolder());
    parts.synthesis = synthesis;
    parts.startUpdater = std::move(shell.startUpdater);
    return parts;
}

} // namespace pm
