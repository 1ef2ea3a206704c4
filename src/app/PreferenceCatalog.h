#pragma once

#include "base/PreferenceKey.h"

#include <vector>

namespace pm {

class Preferences;

// Every preference of the program, each declared here once: name, type,
// default, range and what an absent value means. Readers and controls take
// the key from here; parts below the application (the notch display, the
// matcher, the speech engine) are handed theirs when they are built. A new
// key joins this list and all().
namespace catalog {

// Event sounds: match, listening on and off, failure.
inline const Pref<bool> playSoundOnMatch{"playSoundOnMatch", true};
inline const Pref<bool> showNotchHUD{"showNotchHUD", true};
// The notch display's screen: "builtIn" or "active".
inline const Pref<QString> hudTarget{"hudTarget", QStringLiteral("builtIn")};
inline const Pref<bool> autoPauseWhenOtherAppUsesMic{"autoPauseWhenOtherAppUsesMic", true};
// Keeps a Bluetooth headset out of its call profile; no control shows it.
inline const Pref<bool> avoidAirPodsCallQuality{"avoidAirPodsCallQuality", true};
// Milliseconds a trigger waits while a longer one could still complete it;
// the matcher caps what it reads at 2 s.
inline const Pref<int> prefixHoldOffMs{"prefixHoldOffMs", 250, WhenAbsent::meansDefault, PreferenceRange{0, 700, 50}};
inline const Pref<bool> debugLiveCaptions{"debugLiveCaptions", false};
// Written by the settings only; the tray icon shows whatever it says.
inline const Pref<bool> hideMenuBarIcon{"hideMenuBarIcon", false};
// Written only when the user finishes onboarding; nothing sets it back.
inline const Pref<bool> hasCompletedOnboarding{"hasCompletedOnboarding", false, WhenAbsent::meansFalse};
// The shortcut component's entry for the name "globalPause"; no default.
inline const Pref<std::optional<HotKey>> globalPauseShortcut{"KeyboardShortcuts_globalPause", std::nullopt};
// The release feed's address; empty means no update checks and no request.
inline const Pref<QString> updateFeedURL{"updateFeedURL", QString()};
// The user's answers to the program's own consent question: absent is not
// asked yet, false refused.
inline const Pref<bool> microphoneConsent{"microphoneConsent", false, WhenAbsent::meansFalse};
inline const Pref<bool> speechRecognitionConsent{"speechRecognitionConsent", false, WhenAbsent::meansFalse};
// The product's web service; feedback is posted to its "/api/feedback".
// Must be HTTPS (plain HTTP only to a loopback host). Default: the build
// setting PARLOMATIC_FEEDBACK_SERVICE_URL (defined in PreferenceCatalog.cpp,
// the one file the build hands it to).
extern const Pref<QString> feedbackServiceURL;
// Where feedback mail and crash logs go. Default: the build setting
// PARLOMATIC_SUPPORT_EMAIL.
extern const Pref<QString> supportEmail;

// Every key above, in this order.
const std::vector<PreferenceKey>& all();

// Registers the default of every key whose absence means its default.
// Idempotent.
void registerDefaults(Preferences& preferences);

} // namespace catalog
} // namespace pm
