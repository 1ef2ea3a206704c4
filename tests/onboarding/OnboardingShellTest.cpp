// A first launch through the program's shell, on a coordinator of fakes: the
// onboarding window opens with the wizard, nothing is asked over the welcome
// page and nothing records before the user agreed; finishing records the
// completion, listens and gives way to the settings window.

#include "app/CoordinatorHarness.h"
#include "app/PreferenceCatalog.h"
#include "design/PMButton.h"
#include "onboarding/OnboardingFlow.h"
#include "onboarding/OnboardingView.h"
#include "settings/TabFakes.h"
#include "shell/AppDelegate.h"
#include "shell/ShellWindows.h"

#include <QApplication>

namespace pm::test {
namespace {

// The harness supplies the coordinator, the preferences, the permission fake and the clock; this
// adds the shell's windows and the delegate on top. Every test step works through the delegate's
// onboarding window or the coordinator, so launch() has to run before wizard() is asked for.
class OnboardingShell : public CoordinatorHarness {
protected:
    // make() comes first because the delegate is built on the coordinator it leaves behind. The
    // login item fake goes into the windows before the delegate is made and launched, and the
    // shared pointer stays here so that a test can read its calls afterwards.
    void launch()
    {
        make({});
        loginItem = std::make_shared<FakeLoginItem>();
        windows = std::make_unique<ShellWindows>(preferences, clock, clock, nullptr);
        windows->loginItem = loginItem;
        delegate = windows->makeDelegate(*coordinator);
        delegate->finishLaunching();
        settle();
    }
    OnboardingView* wizard() const { return delegate->onboardingWindow()->findChild<OnboardingView*>(); }
    // Windows without an object name are left out and the rest sorted, so a test can compare the
    // whole list with an exact one: a second named window left open fails it too.
    static QStringList visibleWindows()
    {
        QStringList names;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !w->objectName().isEmpty())
                names << w->objectName();
        names.sort();
        return names;
    }
    // The delegate refers to the coordinator, so it goes here, before any member or the harness is
    // destroyed.
    void TearDown() override { delegate.reset(); }

    std::unique_ptr<ShellWindows> windows;
    std::unique_ptr<AppDelegate> delegate;
    std::shared_ptr<FakeLoginItem> loginItem;
};

TEST_F(OnboardingShell, AFirstLaunchWalksFromNothingToListeningWithStarterPhrases)
{
    struct Case {
        const char* name;
        bool allow;
    };
    for (const Case c : {Case{"allowed", true}, Case{"refused", false}}) {
        SCOPED_TRACE(c.name);
        // Both rounds share one fixture. The delegate goes before the coordinator it was built on,
        // and the completion flag of the round before is removed, or the second launch would not
        // open the wizard.
        delegate.reset();
        coordinator.reset();
        preferences.remove(catalog::hasCompletedOnboarding.name());
        permissions = FakePermissionState{};
        permissions.microphone = PermissionStatus::notRequested;
        permissions.speech = PermissionStatus::notRequested;
        permissions.asksAgain = true;
        launch();
        coordinator->onApplicationActivated();
        settle();
        EXPECT_EQ(visibleWindows(), QStringList{"parlomatic-onboarding"});
        EXPECT_EQ(delegate->onboardingWindow()->windowTitle(), QStringLiteral("Welcome to Parlomatic"));
        ASSERT_NE(wizard(), nullptr);
        EXPECT_EQ(permissions.promptsAsked, 0) << "nothing asked over the welcome page";

        wizard()->primaryButton()->click(); // Continue
        settle();
        ASSERT_EQ(permissions.questions.size(), 1u) << "the permissions page asks by itself";
        EXPECT_EQ(permissions.questions[0], QList<PermissionKind>{PermissionKind::microphone});
        EXPECT_FALSE(coordinator->isListening());
        // The answered prompt stays in the list, so the speech question, asked after this answer,
        // is found at index 1.
        permissions.openPrompts[0](c.allow);
        settle();
        ASSERT_EQ(permissions.questions.size(), 2u);
        EXPECT_EQ(permissions.questions[1], QList<PermissionKind>{PermissionKind::speech});
        permissions.openPrompts[1](c.allow);
        settle();
        EXPECT_FALSE(coordinator->isListening()) << "nothing records on the permissions page";

        if (c.allow) {
            EXPECT_EQ(wizard()->primaryButton()->text(), QStringLiteral("Continue"));
            wizard()->primaryButton()->click();
        } else {
            // Refusing leaves Skip as the way on. The answers go to the flow itself, without
            // clicking through the message boxes.
            wizard()->flow().pressSkip();
            wizard()->flow().answerFirstSkip(true);
            wizard()->flow().answerFinalSkip(true);
        }
        settle();
        EXPECT_EQ(wizard()->flow().step(), 2);
        EXPECT_EQ(store->phrases().size(), starter::hostSet().fixed.size()) << "no starter application installed";
        EXPECT_EQ(coordinator->isListening(), c.allow) << "the ready page starts listening once both are granted";
        EXPECT_EQ(wizard()->primaryButton()->text(), c.allow ? QStringLiteral("Start listening") : "Open Parlomatic");

        wizard()->primaryButton()->click();
        // Long enough for the delayed steps of the hand-over: listening after 300 ms, the settings
        // window 400 ms later, brought to the front 200 ms after that, 900 ms in all.
        wait(1000);
        EXPECT_TRUE(catalog::hasCompletedOnboarding.read(preferences));
        EXPECT_EQ(loginItem->calls, 1);
        EXPECT_TRUE(loginItem->enabled);
        EXPECT_EQ(coordinator->isListening(), c.allow);
        EXPECT_EQ(visibleWindows(), QStringList{"parlomatic-settings"});
        EXPECT_EQ(permissions.promptsAsked, 2) << "refused answers are not asked over again by the hand-over";
    }
}

} // namespace
} // namespace pm::test
