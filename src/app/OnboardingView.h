#pragma once

#include <QWidget>

namespace pm {

class AppCoordinator;
class Preferences;

// The onboarding window's root view, for now the least the program needs:
// what Parlomatic does, and one button that asks once for the microphone and
// speech recognition together; when both are granted it starts listening and
// ends onboarding. It closes its own
// window, found by the identifier "parlomatic-onboarding", and opens the
// settings window. The onboarding steps replace it.
class OnboardingView final : public QWidget {
    Q_OBJECT
public:
    static constexpr auto windowIdentifier = "parlomatic-onboarding";

    // Defaults: the process's coordinator and preferences.
    explicit OnboardingView(
        AppCoordinator* coordinator = nullptr, Preferences* preferences = nullptr, QWidget* parent = nullptr);

private:
    void finish();

    AppCoordinator* m_coordinator;
    Preferences* m_preferences;
};

} // namespace pm
