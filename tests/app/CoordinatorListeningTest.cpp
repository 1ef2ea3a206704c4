/*
 * Runs the coordinator on fakes and pins when listening starts, stops, pauses and resumes, and
 * what the user is told. Building the coordinator with make() also runs its launch, which may
 * already start listening, so a test that depends on the launch sets permissions and preferences
 * first. It then acts on the coordinator or on a fake, and take() returns and empties the ordered
 * record of calls, without those of the launch. ElementsAre over that record therefore also proves
 * that nothing else was called.
 */
#include "CoordinatorHarness.h"
#include "app/PreferenceCatalog.h"

#include <gmock/gmock.h>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

namespace pm::test {
namespace {

using Listening = CoordinatorHarness;

// No test code calls startListening() here. The launch starts the watch, and its first answer,
// that nobody else records, is what starts listening. With automatic pausing off this path is
// closed.
TEST_F(Listening, TheWatchsFirstValueStartsListeningAtLaunchWithDefaultsNotYetRegistered)
{
    // Nothing registered the defaults before the coordinator was built:
    // automatic pausing still reads as on.
    make();
    EXPECT_TRUE(coordinator->isListening());
    EXPECT_TRUE(watch->isPolling());
    // And the parts it drives read theirs too, from the moment it exists.
    EXPECT_EQ(preferences.value(catalog::showNotchHUD.name()), QVariant(true));
    EXPECT_EQ(preferences.value(catalog::prefixHoldOffMs.name()), QVariant(250));
}

// The two gates are tried one at a time, each with the other open. Onboarding is not marked as
// done, so the launch lacks its second way to start, the one that asks for permissions and then
// listens.
TEST_F(Listening, LaunchStartsNothingWithoutPermissionsOrWithAutomaticPausingOff)
{
    permissions.microphone = PermissionStatus::notRequested;
    make();
    EXPECT_FALSE(coordinator->isListening());

    coordinator.reset();
    permissions.microphone = PermissionStatus::granted;
    preferences.setValue(catalog::autoPauseWhenOtherAppUsesMic.name(), false);
    make();
    EXPECT_FALSE(coordinator->isListening());
}

TEST_F(Listening, StartNeedsBothPermissionsAndHappensOnce)
{
    permissions.speech = PermissionStatus::denied;
    make();
    coordinator->startListening();
    EXPECT_FALSE(coordinator->isListening());
    EXPECT_THAT(take(), ElementsAre(StartsWith("hud.failure Allow the microphone and speech recognition")));
    EXPECT_TRUE(logged(QStringLiteral("coordinator"),
        QStringLiteral("startListening blocked: Allow the microphone and speech recognition in Settings → "
                       "Permissions, then press Start.")));

    // Accessibility is not needed to listen.
    permissions.speech = PermissionStatus::granted;
    permissions.canPost = false;
    coordinator->startListening();
    coordinator->startListening();
    EXPECT_TRUE(coordinator->isListening());
    // Hints go in before the engine starts, and the watch starts last, once the engine is running.
    // The second start adds nothing to this list.
    EXPECT_THAT(take(), ElementsAre("engine.hints copy|paste", "engine.start", "watch.start"));
    EXPECT_TRUE(logged(QStringLiteral("coordinator"), QStringLiteral("startListening: already listening, no-op")));
}

// A Start that cannot listen says why, where the user pressed and on the
// display; so does an engine that fails, and a trigger model that could not
// be made. Each goes once what caused it is gone.
TEST_F(Listening, WhatStopsOrWeakensListeningIsToldUntilItIsGone)
{
    struct Case {
        const char* name;
        PermissionStatus microphone;
        PermissionStatus speech;
        ListeningProblem told;
    };
    // With restricted, the detail is the fake's own text about what is missing, and the title is
    // its part before the dash. With denied it is the general text instead, even though both
    // missing texts are set during that row too.
    const Case cases[] = {
        {"no microphone", PermissionStatus::restricted, PermissionStatus::granted,
            {QStringLiteral("No microphone found"),
                QStringLiteral("No microphone found — connect one, then press Start.")}},
        {"no speech model", PermissionStatus::granted, PermissionStatus::restricted,
            {QStringLiteral("Speech model not installed"),
                QStringLiteral("Speech model not installed — install pocketsphinx-en-us")}},
        {"not allowed", PermissionStatus::denied, PermissionStatus::granted,
            {QStringLiteral("Permission needed"),
                QStringLiteral("Allow the microphone and speech recognition in Settings → Permissions, then press "
                               "Start.")}},
    };
    permissions.microphoneMissing = QStringLiteral("No microphone found — connect one, then press Start.");
    permissions.speechMissing = QStringLiteral("Speech model not installed — install pocketsphinx-en-us");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        permissions.microphone = c.microphone;
        permissions.speech = c.speech;
        make();
        // Listening is off, so the toggle acts as a start. It plays a sound as well, which is why
        // the failure is looked for with Contains.
        coordinator->toggleListening();
        EXPECT_FALSE(coordinator->isListening());
        EXPECT_EQ(coordinator->problem(), c.told);
        EXPECT_THAT(take(), Contains("hud.failure " + str(c.told.detail)));

        // Put right (plugged in, installed, allowed): the next look clears it.
        int changes = 0;
        QObject iteration; // the connection ends with `changes`
        QObject::connect(coordinator.get(), &ListeningControl::problemChanged, &iteration, [&] { ++changes; });
        permissions.microphone = permissions.speech = PermissionStatus::granted;
        // A refresh alone, with no start, has to clear the problem, and it must announce that
        // exactly once.
        coordinator->permissionManager().refresh();
        EXPECT_TRUE(coordinator->problem().isEmpty());
        EXPECT_EQ(changes, 1);
        coordinator->startListening();
        EXPECT_TRUE(coordinator->isListening());
    }

    // Listening, and then the engine cannot go on.
    const QString damaged = QStringLiteral("Speech model damaged — reinstall pocketsphinx-en-us");
    engine->publish(SpeechState::error(damaged));
    EXPECT_EQ(coordinator->problem(), (ListeningProblem{QStringLiteral("Speech model damaged"), damaged}));
    engine->publish(SpeechState::listening());
    EXPECT_TRUE(coordinator->problem().isEmpty());

    // The phrases' own model could not be written: listening goes on, told.
    take();
    const QString notBuilt = QStringLiteral("Your phrases could not be prepared, so they are heard less well.");
    // Unlike a failed start this leaves the engine running, so the problem stands beside active
    // listening. The text has no dash to cut at, and the title is a fixed one.
    engine->setModelProblem(notBuilt);
    EXPECT_EQ(coordinator->problem(), (ListeningProblem{QStringLiteral("Phrases not prepared"), notBuilt}));
    EXPECT_THAT(take(), Contains("hud.failure " + str(notBuilt)));
    EXPECT_TRUE(coordinator->isListening());
    engine->setModelProblem({});
    EXPECT_TRUE(coordinator->problem().isEmpty());
}

TEST_F(Listening, HintsAreTheEnabledTriggersOfThatMoment)
{
    permissions.microphone = PermissionStatus::notRequested;
    make({phrase(QStringLiteral("copy")), phrase(QStringLiteral("off"), std::nullopt, false),
        phrase(QStringLiteral("paste"))});
    permissions.microphone = PermissionStatus::granted;
    // Added after the coordinator was built, yet hinted: the list is put together at the start,
    // and the disabled phrase is left out.
    store->add(phrase(QStringLiteral("undo")));
    coordinator->startListening();
    EXPECT_THAT(take(), Contains("engine.hints copy|paste|undo"));
}

TEST_F(Listening, AnEngineThatFailsToStartLeavesListeningOffAndTheWatchAlone)
{
    // Holding the microphone back keeps the launch from starting the engine before failStart is
    // set.
    permissions.microphone = PermissionStatus::notRequested;
    make();
    permissions.microphone = PermissionStatus::granted;
    engine->failStart = true;
    // The watch starts after the engine has, so a failed start ends before watch.start and leaves
    // no polling behind.
    coordinator->startListening();
    EXPECT_FALSE(coordinator->isListening());
    // The sound server's words reach the user, not only the log.
    EXPECT_THAT(take(), ElementsAre("engine.hints copy|paste", "engine.start", "hud.failure no capture source"));
    EXPECT_EQ(coordinator->problem(),
        (ListeningProblem{QStringLiteral("Couldn't start listening"), QStringLiteral("no capture source")}));
    EXPECT_TRUE(
        logged(QStringLiteral("coordinator"), QStringLiteral("Failed to start speech engine: no capture source")));
}

// Both stops are sent even though listening never began. During a pause for another recorder
// listening is also off while the watch still polls, so a stop that first asked isListening()
// would leave the watch running.
TEST_F(Listening, StopAlwaysStopsEngineAndWatch)
{
    permissions.microphone = PermissionStatus::notRequested;
    make();
    coordinator->stopListening();
    EXPECT_THAT(take(), ElementsAre("watch.stop", "engine.stop"));
    EXPECT_TRUE(logged(QStringLiteral("coordinator"), QStringLiteral("Listening stopped")));
}

// Off before the toggle gives Glass, on gives Bottle. The sound comes last in each list, so it
// plays after the start or stop has been carried out.
TEST_F(Listening, ToggleSoundFollowsTheStateBeforeTheToggle)
{
    permissions.microphone = PermissionStatus::notRequested;
    make();
    // A refused start still sounds like "on", and says why.
    coordinator->toggleListening();
    EXPECT_FALSE(coordinator->isListening());
    EXPECT_THAT(take(), ElementsAre(StartsWith("hud.failure Allow the microphone"), "sound Glass"));

    permissions.microphone = PermissionStatus::granted;
    coordinator->toggleListening();
    EXPECT_TRUE(coordinator->isListening());
    EXPECT_THAT(take(), ElementsAre("engine.hints copy|paste", "engine.start", "watch.start", "sound Glass"));
    coordinator->toggleListening();
    EXPECT_FALSE(coordinator->isListening());
    EXPECT_THAT(take(), ElementsAre("watch.stop", "engine.stop", "sound Bottle"));
}

TEST_F(Listening, ListeningNoticeShowsOncePerListeningPeriod)
{
    make();
    listen();
    engine->firstBuffer();
    engine->firstBuffer(); // a new recognition session, same listening period
    EXPECT_THAT(take(), ElementsAre("hud.state Listening"));

    coordinator->stopListening();
    engine->firstBuffer(); // a late buffer after the stop
    coordinator->startListening();
    // Drops what the stop, the late buffer and the new start recorded. The late buffer must not
    // use up the notice of the period that follows.
    take();
    engine->firstBuffer();
    EXPECT_THAT(take(), ElementsAre("hud.state Listening"));
}

TEST_F(Listening, OnlyTroubleStatesReachTheDisplay)
{
    make();
    struct Case {
        SpeechState state;
        const char* shown; // nullptr: nothing
    };
    // A plain listening state stays silent because its notice comes with the first buffer instead.
    // The download's 0.4 does not appear in the text.
    const Case cases[] = {
        {SpeechState::idle(), nullptr},
        {SpeechState::starting(), nullptr},
        {SpeechState::listening(), nullptr},
        {SpeechState::restarting(), nullptr},
        {SpeechState::paused(PauseReason::user), nullptr},
        {SpeechState::paused(PauseReason::otherAppUsingMic), "hud.state Paused (other app on mic)"},
        {SpeechState::paused(PauseReason::rateLimited), "hud.state Paused (rate-limited, 60s backoff)"},
        {SpeechState::error(QStringLiteral("mic gone")), "hud.state Error: mic gone"},
        {SpeechState::needsLocaleDownload(QStringLiteral("en-US"), 0.4), "hud.state Downloading locale en-US"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(AppCoordinator::describe(c.state).toStdString());
        engine->publish(c.state);
        EXPECT_EQ(coordinator->lastState(), c.state);
        if (c.shown)
            EXPECT_THAT(take(), ElementsAre(c.shown));
        else
            EXPECT_THAT(take(), IsEmpty());
    }
}

TEST_F(Listening, CaptionsShowFinalWordLikeTextsWhenSwitchedOn)
{
    make();
    say(QStringLiteral("okay then"));
    EXPECT_THAT(take(), IsEmpty());

    preferences.setValue(catalog::debugLiveCaptions.name(), true);
    // Of these three texts one is shown: the first is not final, and "hmm" has no vowel. The
    // preference takes effect without a new coordinator.
    say(QStringLiteral("okay then"), false);
    say(QStringLiteral("hmm"));
    say(QStringLiteral("okay then"));
    EXPECT_THAT(take(), ElementsAre("hud.heard okay then"));
}

TEST_F(Listening, WhileAPhraseIsRecordedTextReachesNeitherMatcherNorCaptions)
{
    make();
    preferences.setValue(catalog::debugLiveCaptions.name(), true);
    coordinator->beginPhraseRecording();
    const auto linesBefore = logLines(QStringLiteral("matcher")).size();
    say(QStringLiteral("copy"));
    // Longer than the 250 ms prefix hold-off and the 350 ms before an action, so a match that was
    // merely delayed would show up.
    wait(1000);
    EXPECT_THAT(take(), IsEmpty());
    EXPECT_EQ(logLines(QStringLiteral("matcher")).size(), linesBefore);

    coordinator->endPhraseRecording();
    // Ending the recording restarts the engine and does nothing more: the "copy" said meanwhile is
    // dropped, not matched late.
    EXPECT_THAT(take(), ElementsAre("engine.restart"));
    say(QStringLiteral("copy"));
    EXPECT_THAT(take(), Contains("hud.show copy +levels"));
}

TEST_F(Listening, AnotherRecorderPausesListeningAndItsEndResumesIt)
{
    make();
    ASSERT_TRUE(coordinator->isListening());

    // The pause stops the engine but not the watch, which has to keep polling to notice that the
    // other recording has ended.
    watch->measure(true);
    EXPECT_FALSE(coordinator->isListening());
    EXPECT_TRUE(watch->isPolling());
    EXPECT_THAT(take(), ElementsAre("engine.stop"));
    EXPECT_EQ(coordinator->lastState(), SpeechState::idle());

    // Resuming is a complete start, with fresh hints and another watch.start although the watch
    // was already polling.
    watch->measure(false);
    EXPECT_TRUE(coordinator->isListening());
    EXPECT_THAT(take(), ElementsAre("engine.hints copy|paste", "engine.start", "watch.start"));
}

TEST_F(Listening, AUserStopDuringAPauseEndsTheWatchAndAManualStartIsNotPausedAgain)
{
    make();
    watch->measure(true);
    // Listening is already off during the pause, so what this stop changes is the watch: once it
    // no longer polls, the end of the other recording cannot bring listening back.
    coordinator->stopListening();
    EXPECT_FALSE(watch->isPolling());
    EXPECT_FALSE(coordinator->isListening());

    // The other process still records: the flag is already true, nothing is
    // published, so the user's own start stands.
    coordinator->startListening();
    watch->measure(true);
    EXPECT_TRUE(coordinator->isListening());
    EXPECT_TRUE(watch->isPolling());
}

TEST_F(Listening, WithAutomaticPausingOffTheWatchChangesNothing)
{
    make();
    // Switched off after make(), since the launch needs it on to start through the watch.
    preferences.setValue(catalog::autoPauseWhenOtherAppUsesMic.name(), false);
    watch->measure(true);
    EXPECT_TRUE(coordinator->isListening());
    coordinator->stopListening();
    watch->measure(false);
    EXPECT_FALSE(coordinator->isListening());
}

TEST_F(Listening, TurningAutomaticPausingOffDuringAPauseResumesListening)
{
    make();
    watch->measure(true);
    ASSERT_FALSE(coordinator->isListening());
    take();
    // Writing the preference is enough, with no new measurement in between.
    preferences.setValue(catalog::autoPauseWhenOtherAppUsesMic.name(), false);
    EXPECT_TRUE(coordinator->isListening());
    EXPECT_THAT(take(), ElementsAre("engine.hints copy|paste", "engine.start", "watch.start"));
    // Not paused again while the other recording goes on.
    watch->measure(false);
    // The false comes first because a second true would be no change. This one is a real change to
    // true and must still be ignored.
    watch->measure(true);
    EXPECT_TRUE(coordinator->isListening());
}

// Coming back to the program after onboarding shows what changed meanwhile
// and asks only for what was never asked; a refusal is not asked again.
TEST_F(Listening, AnActivationRefreshesAndAsksOnlyWhatWasNeverAsked)
{
    permissions.microphone = PermissionStatus::denied;
    permissions.speech = PermissionStatus::notRequested;
    make();
    catalog::hasCompletedOnboarding.write(preferences, true);
    const auto asked = permissions.openPrompts.size();
    permissions.speech = PermissionStatus::notRequested;
    permissions.microphone = PermissionStatus::granted; // changed outside the program
    coordinator->onApplicationActivated();
    EXPECT_EQ(coordinator->permissionManager().microphone(), PermissionStatus::granted);
    EXPECT_EQ(permissions.openPrompts.size(), asked + 1); // speech only
    EXPECT_TRUE(permissions.panesOpened.empty());
}

TEST_F(Listening, AfterOnboardingLaunchAsksForMissingPermissionsThenStarts)
{
    preferences.setValue(catalog::hasCompletedOnboarding.name(), true);
    // With automatic pausing off the watch cannot start listening, so the start below has to come
    // from the answered prompts.
    preferences.setValue(catalog::autoPauseWhenOtherAppUsesMic.name(), false);
    permissions.microphone = PermissionStatus::notRequested;
    permissions.speech = PermissionStatus::notRequested;
    make();
    EXPECT_FALSE(coordinator->isListening());
    ASSERT_EQ(permissions.openPrompts.size(), 1u); // the microphone first
    // Answers the open prompt as allowed. settle() lets the queued follow-up run, which is what
    // puts up the next prompt.
    permissions.openPrompts[0](true);
    settle();
    ASSERT_EQ(permissions.openPrompts.size(), 2u); // then speech, only after the answer
    permissions.openPrompts[1](true);
    settle();
    EXPECT_TRUE(coordinator->isListening());
    EXPECT_TRUE(logged(
        QStringLiteral("coordinator"), QStringLiteral("Auto-start on launch: permissions granted, starting listen.")));
}

TEST_F(Listening, BeforeOnboardingNothingIsAskedAtLaunch)
{
    permissions.microphone = PermissionStatus::notRequested;
    permissions.speech = PermissionStatus::notRequested;
    // Automatic pausing is on by default, so the missing permissions alone hold listening back,
    // and that refusal must not put up a prompt.
    make();
    EXPECT_EQ(permissions.promptsAsked, 0);
    EXPECT_FALSE(coordinator->isListening());
}

// The welcome window asks, when its button is pressed; the program becoming
// active (it does at first launch) must not ask over it.
TEST_F(Listening, BeforeOnboardingAnActivationOnlyRefreshes)
{
    permissions.microphone = PermissionStatus::notRequested;
    permissions.speech = PermissionStatus::notRequested;
    make();
    permissions.microphone = PermissionStatus::granted; // changed outside the program
    coordinator->onApplicationActivated();
    settle();
    EXPECT_EQ(coordinator->permissionManager().microphone(), PermissionStatus::granted);
    EXPECT_EQ(permissions.promptsAsked, 0);
    EXPECT_TRUE(permissions.panesOpened.empty());
    // The microphone is allowed now, but speech was never asked for, and a start needs both.
    EXPECT_FALSE(coordinator->isListening());
}

} // namespace
} // namespace pm::test
