#pragma once

#include "app/AppCoordinator.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace pm {

class ApplicationCatalog;
class ConsentPrompt;
class DefaultActionRunner;
class DesktopOpener;
class PermissionHelp;
class Preferences;
class RealCGEventPoster;
class SFSpeechRecognizerEngine;
class Scheduler;
class SphinxRecognizer;

// The program's composition root: the one place where the host's Linux side
// meets the subsystems. The program and the tests of its wiring build the
// same parts through these functions.

// What the application shell supplies to the program's parts: the watch for
// other recorders, the consent dialog and the help for permissions.
struct ShellParts {
    std::function<std::unique_ptr<MicUseWatch>()> makeMicWatch;
    std::unique_ptr<ConsentPrompt> consentPrompt;
    std::shared_ptr<PermissionHelp> permissionHelp;
    std::function<void()> startUpdater;
    // The catalog and opener the windows use too; none: the runner's own.
    std::shared_ptr<ApplicationCatalog> applications;
    std::shared_ptr<DesktopOpener> opener;
};

// Whether something composites the session's transparent windows: Wayland
// always, X11 while a compositing manager runs. Without, their transparent
// pixels show black, so the windows drawn rounded cut or square themselves.
bool translucentWindows();

// What main sets up before anything else: the crash log in the crashes
// folder, with keys a synthetic chord holds released on a crash; and a write
// over the file-size limit fails (and is told) instead of ending the program.
void installCrashHandlers();
// Ends the event loop when the session asks the program to stop or the
// display goes away, as Quit does. Call after the QApplication exists; the
// program keeps what it returns.
std::unique_ptr<QObject> endWithTheSession();
// The watch for other programs recording, over the sound server.
std::unique_ptr<MicUseWatch> makeMicWatch(Preferences& preferences, Scheduler& scheduler);

// The session's synthetic keyboard: XTest on X11, uinput on Wayland.
std::shared_ptr<RealCGEventPoster> makeKeyPoster();

// The action runner with every desktop part of the host: `poster` for
// shortcuts, media keys and chords; the XDG applications; the window
// manager's commands; the sound server for volume and mute; the kernel
// backlight, then the display's Backlight property, for brightness; the
// D-Bus desktop services, the desktop's opener and child processes. Call on
// the main thread, after the QGuiApplication exists (the clipboard and the
// window commands' timers belong to it).
// `applications` and `opener`: made when not given.
std::unique_ptr<DefaultActionRunner> makeActionRunner(std::shared_ptr<RealCGEventPoster> poster,
    std::shared_ptr<ApplicationCatalog> applications = nullptr, std::shared_ptr<DesktopOpener> opener = nullptr);

// The speech engine with what it runs on: PocketSphinx, capture and input
// routing on the sound server, the Bluetooth input bypass, the trigger model
// in the product's lm folder (`recognizer` when given, else a new one).
// `supports` must outlive the engine; members go in reverse order, so it is
// declared first.
struct SpeechParts {
    std::vector<std::shared_ptr<void>> supports;
    std::shared_ptr<SphinxRecognizer> recognizer;
    std::unique_ptr<SFSpeechRecognizerEngine> engine;
};
SpeechParts makeSpeechParts(
    const CoordinatorEnvironment& environment, std::shared_ptr<SphinxRecognizer> recognizer = nullptr);

// Builds the program's services in their order: the permission manager, the
// microphone watch, the notch display, the product folder, the phrase store
// (loaded), the speech engine, the action runner, the sounds. Call on the
// main thread after the QApplication exists.
CoordinatorParts makeProductionParts(CoordinatorEnvironment environment, ShellParts shell);

} // namespace pm
