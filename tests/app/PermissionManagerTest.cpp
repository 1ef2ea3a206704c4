/*
 * Checks how permission requests become prompts, settings panes and answers, with a fake host in
 * place of the platform. The tests set statuses in a FakePermissionState, call the manager, then
 * read back what it recorded: prompts, questions and opened panes. A prompt stays open until the
 * test calls its entry in openPrompts, so each test decides when and in what order the user
 * answers. Requests that need no prompt are expected to answer before the call returns.
 */
#include "AppFakes.h"
#include "CoordinatorHarness.h"

#include <gmock/gmock.h>

#include <optional>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace pm::test {
namespace {

// Starts each test with neither permission asked for. Tests go on changing the state after the
// manager exists, and the manager is expected to see it.
class Permissions : public ::testing::Test {
protected:
    Permissions()
    {
        // The application object and both statuses are in place before the manager is built, which
        // is why it is made here and not in its member initializer.
        ensureApplication();
        state.microphone = PermissionStatus::notRequested;
        state.speech = PermissionStatus::notRequested;
        manager = makePermissionManager(state);
    }

    // Declared before the manager, so it is destroyed after it: the manager works on this object
    // for its whole life.
    FakePermissionState state;
    std::unique_ptr<PermissionManager> manager;
};

TEST_F(Permissions, OverlappingRequestsJoinTheOneInFlight)
{
    // Tagged strings show who was answered and in which order, which a plain count could not.
    std::vector<std::string> answers;
    manager->requestMicrophone([&](bool ok) { answers.push_back(ok ? "first yes" : "first no"); });
    manager->requestMicrophone([&](bool ok) { answers.push_back(ok ? "second yes" : "second no"); });
    // An activation meanwhile asks for everything not asked yet: it joins too.
    bool allDone = false;
    manager->requestAll([&] { allDone = true; });
    // Three callers, one prompt. The assertion also guards the index into openPrompts below.
    ASSERT_EQ(state.promptsAsked, 1);

    state.openPrompts[0](true);
    EXPECT_THAT(answers, ElementsAre("first yes", "second yes"));
    EXPECT_EQ(manager->microphone(), PermissionStatus::granted);
    // Speech is asked only once the microphone was answered.
    ASSERT_EQ(state.promptsAsked, 2);
    // requestAll still waits here: the microphone has its answer, but the speech prompt it led to
    // is open.
    EXPECT_FALSE(allDone);
    state.openPrompts[1](false);
    EXPECT_TRUE(allDone);
    EXPECT_EQ(manager->speech(), PermissionStatus::denied);

    // A prompt that answers again is not heard twice.
    state.openPrompts[0](false);
    EXPECT_EQ(manager->microphone(), PermissionStatus::granted);
}

// Both callers must be called back although they share the prompts: two permissions give two
// prompts, not four.
TEST_F(Permissions, TwoRequestAllsAskEachPermissionOnce)
{
    int done = 0;
    manager->requestAll([&] { ++done; });
    manager->requestAll([&] { ++done; });
    // The order matters: the second prompt exists only after the first was answered.
    state.openPrompts.at(0)(true);
    state.openPrompts.at(1)(true);
    EXPECT_EQ(state.promptsAsked, 2);
    EXPECT_EQ(done, 2);
    EXPECT_EQ(manager->speech(), PermissionStatus::granted);
}

TEST_F(Permissions, RefusedOrUnavailableOpensTheSettingsInsteadOfAsking)
{
    // Changed behind the manager's back, with no refresh(): a request has to go by the host's
    // status of the moment, not the one from construction.
    state.microphone = PermissionStatus::denied;
    state.speech = PermissionStatus::restricted;
    std::vector<bool> answers;
    manager->requestMicrophone([&](bool ok) { answers.push_back(ok); });
    manager->requestSpeech([&](bool ok) { answers.push_back(ok); });
    // No prompt is open that could answer later, so both refusals must arrive during the calls.
    EXPECT_THAT(answers, ElementsAre(false, false));
    EXPECT_THAT(state.panesOpened, ElementsAre(PermissionKind::microphone, PermissionKind::speech));

    bool done = false;
    // With nothing left to ask, requestAll has to finish at once, or its caller would wait for a
    // prompt that never comes.
    manager->requestAll([&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_EQ(state.promptsAsked, 0);
}

// Where the refusal is our own stored answer, a single request asks the user
// again (nothing else could undo it); what the platform restricts still goes
// to the settings, and activations (requestAll) never nag about a refusal.
// A microphone to connect or a model to install is no setting: nothing opens,
// and the reason is there for the windows.
TEST_F(Permissions, WhatIsMissingHereOpensNoSettingsAndIsNamed)
{
    // The same status opened a settings pane for speech in the test before; the reason texts below
    // make the difference.
    state.microphone = PermissionStatus::restricted;
    state.speech = PermissionStatus::restricted;
    state.microphoneMissing = QStringLiteral("No microphone found — connect one, then press Start.");
    state.speechMissing = QStringLiteral("Speech model not installed — install pocketsphinx-en-us");
    manager->refresh();
    std::vector<bool> answers;
    manager->requestMicrophone([&](bool ok) { answers.push_back(ok); });
    manager->requestSpeech([&](bool ok) { answers.push_back(ok); });
    EXPECT_THAT(answers, ElementsAre(false, false));
    EXPECT_TRUE(state.panesOpened.empty());
    EXPECT_EQ(state.promptsAsked, 0);
    // The host's text has to come through unchanged, since it is what the user reads.
    EXPECT_EQ(manager->unavailableReason(PermissionKind::microphone), state.microphoneMissing);
    EXPECT_EQ(manager->unavailableReason(PermissionKind::speech), state.speechMissing);

    // Granted, nothing is missing whatever the host would say.
    state.microphone = PermissionStatus::granted;
    // microphoneMissing is still set, so the empty reason shows that the granted status outranks
    // the text.
    manager->refresh();
    EXPECT_TRUE(manager->unavailableReason(PermissionKind::microphone).isEmpty());
}

TEST_F(Permissions, AStoredRefusalIsAskedAgainOnlyByASingleRequest)
{
    // Lets a denied permission be prompted for again. Restricted speech is there to show that the
    // flag does not reach it.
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
    // Speech was refused during its call, the microphone granted later through the prompt, hence
    // false before true.
    EXPECT_THAT(answers, ElementsAre(false, true));
    EXPECT_EQ(manager->microphone(), PermissionStatus::granted);
}

// The windows' allow button: whatever of the two can still be asked is one
// question, and the caller hears once, when both have their answers.
TEST_F(Permissions, MicrophoneAndSpeechTogetherAreOneQuestion)
{
    using K = PermissionKind;
    using S = PermissionStatus;
    // One row: the statuses before the request, the user's answer if a question is expected, and
    // what must follow from it.
    struct Case {
        const char* name;
        S microphone, speech;
        bool asksAgain;
        std::optional<bool> answer; // none: no question expected
        QList<K> asked;
        std::vector<K> panes;
        bool bothGranted;
    };
    // In the restricted row only speech is asked and allowed, yet the result is false: the
    // microphone stays restricted and its pane opens. One granted permission is not enough for
    // "both".
    const Case cases[] = {
        {"never asked, allowed", S::notRequested, S::notRequested, false, true, {K::microphone, K::speech}, {}, true},
        {"never asked, refused", S::notRequested, S::notRequested, false, false, {K::microphone, K::speech}, {}, false},
        {"the microphone granted already", S::granted, S::notRequested, false, true, {K::speech}, {}, true},
        {"our own refusal is asked again", S::denied, S::notRequested, true, true, {K::microphone, K::speech}, {},
            true},
        {"a restricted microphone goes to the settings", S::restricted, S::notRequested, false, true, {K::speech},
            {K::microphone}, false},
        {"both granted", S::granted, S::granted, false, std::nullopt, {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs its own state, because questions and panes pile up in it; the fixture's
        // state would carry them from row to row.
        FakePermissionState fresh;
        fresh.microphone = c.microphone;
        fresh.speech = c.speech;
        fresh.asksAgain = c.asksAgain;
        auto permissions = makePermissionManager(fresh);
        std::vector<bool> heard;
        permissions->requestMicrophoneAndSpeech([&](bool both) { heard.push_back(both); });
        if (c.answer) {
            // Must hold before questions[0] and openPrompts[0] are used. A failure here ends the
            // whole test, not just the row.
            ASSERT_EQ(fresh.questions.size(), 1u);
            EXPECT_EQ(fresh.questions[0], c.asked);
            EXPECT_TRUE(heard.empty()) << "nothing is decided before the answer";
            // One answer settles every kind the question named.
            fresh.openPrompts[0](*c.answer);
        } else {
            EXPECT_TRUE(fresh.questions.empty());
        }
        EXPECT_EQ(fresh.panesOpened, c.panes);
        // Comparing with a one-element vector checks the value and also that the callback ran
        // exactly once.
        EXPECT_EQ(heard, std::vector<bool>{c.bothGranted});
        EXPECT_EQ(permissions->microphone() == S::granted && permissions->speech() == S::granted, c.bothGranted);
    }
}

TEST_F(Permissions, TogetherJoinsASingleRequestInFlight)
{
    std::vector<std::string> heard;
    // Opens the speech prompt first, so the combined request finds half of its work already in
    // flight.
    manager->requestSpeech([&](bool ok) { heard.push_back(ok ? "speech yes" : "speech no"); });
    manager->requestMicrophoneAndSpeech([&](bool both) { heard.push_back(both ? "both yes" : "both no"); });
    ASSERT_EQ(state.questions.size(), 2u);
    EXPECT_EQ(state.questions[1], QList<PermissionKind>{PermissionKind::microphone}) << "speech is asked already";
    // Answered out of order on purpose: the microphone's yes alone must not complete the combined
    // request.
    state.openPrompts[1](true);
    EXPECT_TRUE(heard.empty());
    state.openPrompts[0](true);
    // One speech answer serves both callers, and the single request, which came first, hears
    // first.
    EXPECT_THAT(heard, ElementsAre("speech yes", "both yes"));
}

TEST_F(Permissions, GrantedAnswersAtOnce)
{
    // Set without a refresh; the callback has to run inside the call, as the local answer is read
    // right after it.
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
    // Being unable to post counts as not requested, not as denied, and the user is led to the pane
    // instead of a prompt.
    EXPECT_EQ(manager->postEvent(), PermissionStatus::notRequested);
    EXPECT_THAT(state.panesOpened, ElementsAre(PermissionKind::accessibility));

    state.canPost = true;
    EXPECT_TRUE(manager->requestAccessibility());
    EXPECT_EQ(manager->postEvent(), PermissionStatus::granted);
    EXPECT_EQ(state.promptsAsked, 0);
}

// Where the desktop asks (its portal), Grant asks it again; only a refusal
// sends the user to the settings page or help.
TEST_F(Permissions, EventPostingAsksTheDesktopAgainWhereItAsks)
{
    state.canPost = false;
    state.desktopAsksForKeys = true;
    int published = 0;
    QObject::connect(manager.get(), &PermissionManager::changed, [&] { ++published; });
    // False means "not yet" here: the desktop's question is still open when the call returns.
    EXPECT_FALSE(manager->requestAccessibility());
    ASSERT_EQ(state.keyQuestions.size(), 1u);
    EXPECT_TRUE(state.panesOpened.empty()) << "nothing opens while the desktop asks";
    // Compared with the count just before the answer, as the request itself may have published
    // too.
    const int before = published;
    state.keyQuestions[0](true);
    EXPECT_GT(published, before);
    EXPECT_EQ(manager->postEvent(), PermissionStatus::granted);
    EXPECT_TRUE(state.panesOpened.empty());

    // Takes the ability away again so that the second request has a reason to ask.
    state.canPost = false;
    EXPECT_FALSE(manager->requestAccessibility());
    ASSERT_EQ(state.keyQuestions.size(), 2u);
    state.keyQuestions[1](false);
    EXPECT_EQ(manager->postEvent(), PermissionStatus::notRequested);
    // One pane in total: the refusal opened it, while the granted round before left none.
    EXPECT_THAT(state.panesOpened, ElementsAre(PermissionKind::accessibility));
    EXPECT_EQ(state.promptsAsked, 0);
}

// Nothing changes between the two refreshes, so listeners must not take the signal as proof of a
// new status.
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
    // The form without a callback joins a prompt in flight just as the other does: one answer
    // finishes both futures.
    QFuture<bool> first = manager->requestMicrophone();
    QFuture<bool> second = manager->requestMicrophone();
    EXPECT_FALSE(first.isFinished());
    state.openPrompts.at(0)(true);
    // Asserted before result() is called, because that would block on an unfinished future and
    // hang the test instead of failing it.
    ASSERT_TRUE(first.isFinished() && second.isFinished());
    EXPECT_TRUE(first.result());
    EXPECT_TRUE(second.result());
}

} // namespace
} // namespace pm::test
