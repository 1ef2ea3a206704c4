#pragma once

#include <functional>

namespace pm {

class ActionRunner;
class AppCoordinator;
class DesktopOpener;
class GlobalPauseShortcut;
class LoginItem;
class MailComposer;
class UpdateController;
class ListeningControl;
class PermissionManager;
class PhraseStore;
class Preferences;
class SpeechEngine;
class SpeechSynthesis;

// What a window, a settings tab or a sheet may use. It is handed to the view
// when the view is built, never looked up: a view takes it (or the few fields
// it needs) in its constructor. Every service outlives every window.
struct WindowContext {
    PhraseStore& phrases;
    ActionRunner& runner;
    Preferences& preferences;
    PermissionManager& permissions;
    ListeningControl& listening;
    // The voices of spoken completion signals; may be null.
    SpeechSynthesis* synthesis;
    // The engine whose recognised text the phrase editor hears while it
    // captures a spoken trigger.
    SpeechEngine& engine;
    // Brings the settings window forward (the end of onboarding, for one).
    std::function<void()> openSettings;
    // The host's pieces the settings pages use; each may be null, and a page
    // then says that the thing is not available here.
    LoginItem* loginItem = nullptr;
    UpdateController* updates = nullptr;
    GlobalPauseShortcut* globalPause = nullptr;
    MailComposer* mail = nullptr;
    // Opens links and folders; its calls may block, so pages call it off the
    // main thread.
    DesktopOpener* opener = nullptr;
};

// The identifier (object name) of the onboarding window, by which the
// onboarding view finds and closes its own window.
inline constexpr auto onboardingWindowIdentifier = "parlomatic-onboarding";

// The context of the program's windows on the coordinator's services; the
// host's pieces are null until the caller sets them.
WindowContext windowContext(AppCoordinator& coordinator, Preferences& preferences, std::function<void()> openSettings);

} // namespace pm
