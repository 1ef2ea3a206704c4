#include "AppFakes.h"
#include "CoordinatorHarness.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace pm::test {
namespace {

class Permissions : public ::testing::Test {
protected:
    Permissions()
    {
        ensureApplication();
        state.microphone = PermissionStatus::notRequested;
        state.speech = PermissionStatus::notRequested;
        manager = makePermissionManager(state);
    }

    FakePermissionState state;
    std::unique_ptr<PermissionManager> manager;
};

TEST_F(Permissions, OverlappingRequestsJoinTheOneInFlight)
{
    std::vector<std::string> answers;
    manager->requestMicrophone([&](bool ok) { answers.push_back(ok ? "first yes" : "first no"); });
    manager->requestMicrophone([&](bool ok) { answers.push_back(ok ? "second yes" : "second no"); });
    // An activation meanwhile asks for everything not asked yet: it joins too.
    bool allDone = false;
    manager->requestAll([&] { allDone = true; });
    ASSERT_EQ(state.promptsAsked, 1);

    state.openPrompts[0](true);
    EXPECT_THAT(answers, ElementsAre("first yes", "second yes"));
    EXPECT_EQ(manager->microphone(), PermissionStatus::granted);
    // Speech is asked only once the microphone was answered.
    ASSERT_EQ(state.promptsAsked, 2);
    EXPECT_FALSE(allDone);
    state.openPrompts[1](false);
    EXPECT_TRUE(allDone);
    EXPECT_EQ(manager->speech(), PermissionStatus::denied);

    // A prompt that answers again is not heard twice.
    state.openPrompts[0](false);
    EXPECT_EQ(manager->microphone(), PermissionStatus::granted);
}

TEST_F(Permissions, TwoRequestAllsAskEachPermissionOnce)
{
    int done = 0;
    manager->requestAll([&] { ++done; });
    manager->requestAll([&] { ++done; });
    state.openPrompts.at(0)(true);
    state.openPrompts.at(1)(true);
    EXPECT_EQ(state.promptsAsked, 2);
    EXPECT_EQ(done, 2);
    EXPECT_EQ(manager->speech(), PermissionStatus::granted);
}

TEST_F(Permissions, RefusedOrUnavailableOpensTheSettingsInsteadOfAsking)
{
    state.microphone = PermissionStatus::denied;
    state.speech = PermissionStatus::restricted;
    std::vector<bool> answers;
    manager->requestMicrophone([&](bool ok) { answers.push_back(ok); });
    manager->requestSpeech([&](bool ok) { answers.push_back(ok); });
    EXPECT_THAT(answers, ElementsAre(false, false));
    EXPECT_THAT(state.panesOpened, ElementsAre(PermissionKind::microphone, PermissionKind::speech));

    bool done = false;
    manager->requestAll([&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_EQ(state.promptsAsked, 0);
}

// Where the refusal is our own stored answer, a single request asks the user
// again (nothing else could undo it); what the platform restricts still goes
// to the settings, and activations (requestAll) never nag about a refusal.
TEST_F(Permissions, AStoredRefusalIsAskedAgainOnlyByASingleRequest)
{
    state.asksAgain = true;
    state.microphone = PermissionStatus::denied;
    state.speech = PermissionStatus::restricted;

    bool allDone = false;
    manager->requestAll([&] { allDone = true; });
    EXPECT_TRUE(allDone);
    EXPECT_EQ(state.promptsAsked, 0);

    std::vector<bool> answers;
    manager->requestSpeech([&](bool ok) { answers.push_back(ok); });
    EXPECT_THAT(state.panesOpened, ElementsAre(PermissionKind::speech));
    manager->requestMicrophone([&](bool ok) { answers.push_back(ok); });
    ASSERT_EQ(state.promptsAsked, 1);
    state.openPrompts[0](true);
    EXPECT_THAT(answers, ElementsAre(false, true));
    EXPECT_EQ(manager->microphone(), PermissionStatus::granted);
}

TEST_F(Permissions, GrantedAnswersAtOnce)
{
    state.microphone = PermissionStatus::granted;
    bool answer = false;
    manager->requestMicrophone([&](bool ok) { answer = ok; });
    EXPECT_TRUE(answer);
    EXPECT_EQ(state.promptsAsked, 0);
}

TEST_F(Permissions, EventPostingIsGrantedOrNotRequestedAndNeverPrompted)
{
    state.canPost = false;
    EXPECT_FALSE(manager->requestAccessibility());
    EXPECT_EQ(manager->postEvent(), PermissionStatus::notRequested);
    EXPECT_THAT(state.panesOpened, ElementsAre(PermissionKind::accessibility));

    state.canPost = true;
    EXPECT_TRUE(manager->requestAccessibility());
    EXPECT_EQ(manager->postEvent(), PermissionStatus::granted);
    EXPECT_EQ(state.promptsAsked, 0);
}

TEST_F(Permissions, EveryRefreshPublishes)
{
    int published = 0;
    QObject::connect(manager.get(), &PermissionManager::changed, [&] { ++published; });
    manager->refresh();
    manager->refresh();
    EXPECT_EQ(published, 2);
}

TEST_F(Permissions, TheFutureFormsFinishWithTheAnswer)
{
    QFuture<bool> first = manager->requestMicrophone();
    QFuture<bool> second = manager->requestMicrophone();
    EXPECT_FALSE(first.isFinished());
    state.openPrompts.at(0)(true);
    ASSERT_TRUE(first.isFinished() && second.isFinished());
    EXPECT_TRUE(first.result());
    EXPECT_TRUE(second.result());
}

} // namespace
} // namespace pm::test
