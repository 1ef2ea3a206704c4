#pragma once

#include <functional>

namespace pm {

class ActionRunner;
class AppCoordinator;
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
};

// The identifier (object name) of the onboarding window, by which the
// onboarding view finds and closes its own window.
inline constexpr auto onboardingWindowIdentifier = "parlomatic-onboarding";

// The context of the program's windows: the coordinator's services.
WindowContext windowContext(AppCoordinator& coordinator, Preferences& preferences, std::function<void()> openSettings);

} // namespace pm
