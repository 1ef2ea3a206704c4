// The wizard's flow on fake permission answers: the buttons, the skip
// confirmations, the grant round, the pages' appearing work and the
// welcome page's demonstration, without the views.

#include "onboarding/OnboardingFakes.h"
#include "onboarding/OnboardingFlow.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace pm::test {
namespace {

class Flow : public ::testing::Test {
protected:
    void make(PermissionStatus mic, PermissionStatus speech)
    {
        flow.reset();
        permissions = FakePermissionState{};
        permissions.microphone = mic;
        permissions.speech = speech;
        // As on this host: asking again after a refusal asks the user again.
        permissions.asksAgain = true;
        manager = makePermissionManager(permissions);
        flow = std::make_unique<OnboardingFlow>(
            *manager, listening, clock, OnboardingFlow::Hooks{[this] { ++seeds; }, [this] { ++finishes; }});
    }
    // Answers the oldest open question.
    void answer(bool agreed)
    {
        ASSERT_FALSE(permissions.openPrompts.empty());
        auto prompt = std::move(permissions.openPrompts.front());
        permissions.openPrompts.erase(permissions.openPrompts.begin());
        prompt(agreed);
    }
    std::string footer() const
    {
        return std::to_string(flow->step()) + " " + flow->primaryTitle().toStdString()
            + (flow->showsBack() ? " +back" : "") + (flow->showsSkip() ? " +skip" : "");
    }

    FakePermissionState permissions;
    std::unique_ptr<PermissionManager> manager;
    FakeListening listening;
    ManualClock clock;
    std::unique_ptr<OnboardingFlow> flow;
    int seeds = 0;
    int finishes = 0;
};

// Each case: the statuses before, then a script of presses and answers,
// then where the wizard is and what its footer shows.
TEST_F(Flow, TheButtonsMoveTheWizardAsTheAnswersAllow)
{
    using S = PermissionStatus;
    struct Case {
        const char* name;
        S mic;
        S speech;
        const char* script; // p primary, b back, s skip, 1/2 first/second confirmation (Y proceed, N cancel),
                            // y/n answer the oldest question
        std::string footer;
        int seeds;
        int finishes;
        int questions;
    };
    const Case cases[] = {
        {"welcome", S::notRequested, S::notRequested, "", "0 Continue", 0, 0, 0},
        {"back at welcome stays", S::notRequested, S::notRequested, "b", "0 Continue", 0, 0, 0},
        {"permissions, asked by itself", S::notRequested, S::notRequested, "p", "1 Grant & Continue +back +skip", 0, 0,
            1},
        {"both agreed on the page", S::notRequested, S::notRequested, "pyy", "1 Continue +back", 0, 0, 2},
        {"continue when granted", S::notRequested, S::notRequested, "pyyp", "2 Start listening +back", 1, 0, 2},
        {"refused: stays at 1", S::notRequested, S::notRequested, "pnn", "1 Grant & Continue +back +skip", 0, 0, 2},
        {"grant after refusing asks again and moves on", S::notRequested, S::notRequested, "pnnpyy",
            "2 Start listening +back", 1, 0, 4},
        {"grant refused once more", S::notRequested, S::notRequested, "pnnpny", "1 Grant & Continue +back +skip", 0, 0,
            4},
        {"skip, go back and grant", S::denied, S::denied, "ps1N", "1 Grant & Continue +back +skip", 0, 0, 0},
        {"skip anyway, let me grant them", S::denied, S::denied, "ps1Y2N", "1 Grant & Continue +back +skip", 0, 0, 0},
        {"skip all the way", S::denied, S::denied, "ps1Y2Y", "2 Open Parlomatic +back", 1, 0, 0},
        {"finish without listening", S::denied, S::denied, "ps1Y2Yp", "2 Open Parlomatic +back", 1, 1, 0},
        {"granted before: continue and finish", S::granted, S::granted, "ppp", "2 Start listening +back", 1, 1, 0},
        {"back from ready and on again", S::granted, S::granted, "ppbp", "2 Start listening +back", 2, 0, 0},
        {"back twice", S::granted, S::granted, "ppbb", "0 Continue", 1, 0, 0},
        {"speech alone missing", S::granted, S::denied, "p", "1 Grant & Continue +back +skip", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seeds = finishes = 0;
        listening.reset();
        make(c.mic, c.speech);
        bool pendingConfirm = false;
        for (const char* op = c.script; *op; ++op) {
            switch (*op) {
            case 'p':
                flow->pressPrimary();
                if (flow->step() == 1 && op == c.script)
                    flow->permissionsPageShown(); // the page's appearing work
                break;
            case 'b':
                flow->pressBack();
                break;
            case 's':
                flow->pressSkip();
                EXPECT_TRUE(flow->showsFirstSkipConfirm());
                break;
            case '1':
                pendingConfirm = *++op == 'Y';
                flow->answerFirstSkip(pendingConfirm);
                EXPECT_FALSE(flow->showsFirstSkipConfirm());
                EXPECT_EQ(flow->showsFinalSkipConfirm(), pendingConfirm);
                break;
            case '2':
                flow->answerFinalSkip(*++op == 'Y');
                EXPECT_FALSE(flow->showsFinalSkipConfirm());
                break;
            case 'y':
            case 'n':
                answer(*op == 'y');
                break;
            }
        }
        EXPECT_EQ(footer(), c.footer);
        EXPECT_EQ(seeds, c.seeds);
        EXPECT_EQ(finishes, c.finishes);
        EXPECT_EQ(permissions.promptsAsked, c.questions);
        EXPECT_EQ(listening.starts, 0) << "only the ready page and the finish start listening";
    }
}

// The footer follows a grant made elsewhere, without a press.
TEST_F(Flow, TheFooterFollowsThePublishedStatuses)
{
    make(PermissionStatus::denied, PermissionStatus::granted);
    flow->pressPrimary();
    int changes = 0;
    QObject::connect(flow.get(), &OnboardingFlow::changed, [&] { ++changes; });
    EXPECT_EQ(footer(), "1 Grant & Continue +back +skip");
    permissions.microphone = PermissionStatus::granted;
    manager->refresh(); // the program came back to the front
    EXPECT_GT(changes, 0);
    EXPECT_EQ(footer(), "1 Continue +back");
}

// A second press while the first round's questions are open joins it: one
// question for each permission, one move to the ready page.
TEST_F(Flow, ASecondGrantPressJoinsTheRoundInFlight)
{
    make(PermissionStatus::notRequested, PermissionStatus::notRequested);
    flow->pressPrimary();
    flow->pressPrimary();
    EXPECT_TRUE(flow->grantInFlight());
    flow->pressPrimary();
    EXPECT_EQ(permissions.promptsAsked, 1);
    answer(true);
    flow->pressPrimary(); // while speech is being asked
    EXPECT_EQ(permissions.promptsAsked, 2);
    int steps = 0;
    QObject::connect(flow.get(), &OnboardingFlow::stepChanged, [&](int) { ++steps; });
    answer(true);
    EXPECT_EQ(flow->step(), 2);
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(seeds, 1);
    EXPECT_FALSE(flow->grantInFlight());
    EXPECT_EQ(permissions.promptsAsked, 2);
}

// Nothing records before the user agreed: the ready page starts listening
// only once both are granted, and never twice.
TEST_F(Flow, TheReadyPageStartsListeningOnlyWhenBothAreGranted)
{
    using S = PermissionStatus;
    struct Case {
        const char* name;
        S mic;
        S speech;
        bool alreadyListening;
        const char* answers; // to the questions the page asks
        int starts;
    };
    const Case cases[] = {
        {"granted, off", S::granted, S::granted, false, "", 1},
        {"granted, already on", S::granted, S::granted, true, "", 0},
        {"speech refused", S::granted, S::denied, false, "", 0},
        {"speech never asked, agreed there", S::granted, S::notRequested, false, "y", 1},
        {"speech never asked, refused there", S::granted, S::notRequested, false, "n", 0},
        {"nothing asked yet, mic refused", S::notRequested, S::notRequested, false, "ny", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        listening.reset();
        listening.listening = c.alreadyListening;
        make(c.mic, c.speech);
        flow->readyPageShown();
        for (const char* a = c.answers; *a; ++a)
            answer(*a == 'y');
        EXPECT_TRUE(permissions.openPrompts.empty());
        EXPECT_EQ(listening.starts, c.starts);
    }
}

TEST_F(Flow, TheDemonstrationListensThenFiresEachItemForASecondWithOneTimer)
{
    make(PermissionStatus::notRequested, PermissionStatus::notRequested);
    flow->startDemoTimer();
    auto at = [&] { return std::make_pair(flow->demoIndex(), flow->demoStage()); };
    EXPECT_EQ(at(), std::make_pair(0, 0));
    clock.advance(std::chrono::milliseconds(1000));
    EXPECT_EQ(at(), std::make_pair(0, 1));
    clock.advance(std::chrono::milliseconds(1000));
    EXPECT_EQ(at(), std::make_pair(1, 0));
    // Leaving and coming back: a fresh timer, the stage at listening, the item kept.
    clock.advance(std::chrono::milliseconds(1000));
    flow->stopDemoTimer();
    clock.advance(std::chrono::milliseconds(5000));
    EXPECT_EQ(at(), std::make_pair(1, 1));
    flow->startDemoTimer();
    flow->startDemoTimer();
    EXPECT_EQ(at(), std::make_pair(1, 0));
    EXPECT_EQ(clock.pendingCount(), 1);
    clock.advance(std::chrono::milliseconds(10'000)); // ten ticks, not twenty
    EXPECT_EQ(at(), std::make_pair(0, 0));
    clock.advance(std::chrono::milliseconds(1000));
    EXPECT_EQ(at(), std::make_pair(0, 1));
}

} // namespace
} // namespace pm::test
