#pragma once

#include "app/WindowContext.h"

#include <QWidget>

namespace pm {

// The onboarding window's root view, for now the least the program needs:
// what Parlomatic does, and one button that asks once for the microphone and
// speech recognition together; when both are granted it starts listening and
// ends onboarding. It closes its own window, found by the identifier
// "parlomatic-onboarding", and opens the settings window. The onboarding
// steps replace it.
class OnboardingView final : public QWidget {
    Q_OBJECT
public:
    static constexpr auto windowIdentifier = "parlomatic-onboarding";

    explicit OnboardingView(const WindowContext& context, QWidget* parent = nullptr);

private:
    void finish();

    WindowContext m_context;
};

} // namespace pm
