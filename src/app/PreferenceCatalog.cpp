/*
 * Defines the two preferences whose defaults come from build macros and gathers the catalogue's
 * keys into one list, which registerDefaults() walks to hand their defaults to the store.
 */
#include "app/PreferenceCatalog.h"

#include "base/Preferences.h"

namespace pm::catalog {

const Pref<QString> feedbackServiceURL{"feedbackServiceURL", QStringLiteral(PARLOMATIC_FEEDBACK_SERVICE_URL)};
const Pref<QString> supportEmail{"supportEmail", QStringLiteral(PARLOMATIC_SUPPORT_EMAIL)};

const std::vector<PreferenceKey>& all()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // returned reference.
    static const std::vector<PreferenceKey> keys{
        playSoundOnMatch.describe(),
        showNotchHUD.describe(),
        hudTarget.describe(),
        autoPauseWhenOtherAppUsesMic.describe(),
        avoidAirPodsCallQuality.describe(),
        prefixHoldOffMs.describe(),
        debugLiveCaptions.describe(),
        hideMenuBarIcon.describe(),
        hasCompletedOnboarding.describe(),
        globalPauseShortcut.describe(),
        updateFeedURL.describe(),
        microphoneConsent.describe(),
        speechRecognitionConsent.describe(),
        feedbackServiceURL.describe(),
        supportEmail.describe(),
    };
    return keys;
}

void registerDefaults(Preferences& preferences)
{
    // A key described without a valid default registers nothing, so its absence stays visible to
    // readers.
    for (const PreferenceKey& key : all())
        if (key.defaultValue.isValid())
            preferences.registerDefault(key.name, key.defaultValue);
}

} // namespace pm::catalog
