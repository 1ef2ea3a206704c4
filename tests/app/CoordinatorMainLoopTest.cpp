/*
 * Follows a spoken trigger through the coordinator: the match is shown, sounded and followed by an
 * engine restart, the action runs after 350 ms, and its result brings a verdict on the display, a
 * sound if there is one and a second restart. Matches are handled one at a time, and a later one
 * waits until the action before it has finished. say() stands for recognised text, wait() moves
 * time on and finishAction() ends the running action, so the tests can stop between these steps
 * and read the calls with take().
 */
#include "CoordinatorHarness.h"
#include "app/PreferenceCatalog.h"
#include "platform/HostWords.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace pm::test {
namespace {

using MainLoop = CoordinatorHarness;

TEST_F(MainLoop, ShowsSoundsRestartsWaitsRunsShowsResultCompletesAndRestarts)
{
    make({phrase(QStringLiteral("copy"), PhraseCompletion::systemSound(QStringLiteral("Hero")), true, 120)});

    say(QStringLiteral("copy"));
    EXPECT_THAT(take(), ElementsAre("hud.show copy +levels", "sound Pop", "engine.restart"));
    ASSERT_TRUE(coordinator->lastMatch());
    EXPECT_EQ(coordinator->lastMatch()->phrase.trigger, QStringLiteral("copy"));

    // 349 and then 1 pin the wait at 350 ms. The phrase's own delay of 120 is handed to the runner
    // and not added here, or the action would start at 470 ms.
    wait(349);
    EXPECT_THAT(take(), IsEmpty());
    wait(1);
    EXPECT_THAT(take(), ElementsAre("run u:copy delay=120"));

    finishAction(ActionResult::success());
    EXPECT_THAT(take(), ElementsAre("hud.result success", "completion Hero", "engine.restart"));
}

TEST_F(MainLoop, FailurePlaysTheFailureSoundAndSuccessWithoutCompletionPlaysNothing)
{
    make();

    say(QStringLiteral("copy"));
    wait(350);
    take();
    // A denied key event is an ordinary failed action for the loop, so the engine restarts as
    // after a success. The reason goes to the permissions log, while the coordinator's line hides
    // it.
    finishAction(ActionResult::failure(ActionError::postEventDenied(QStringLiteral("No access to /dev/uinput"))));
    EXPECT_THAT(take(), ElementsAre("hud.result failure", "sound Funk", "engine.restart"));
    EXPECT_TRUE(logged(QStringLiteral("coordinator"), QStringLiteral("Action failed: <private>")));
    EXPECT_TRUE(logged(QStringLiteral("permissions"),
        QStringLiteral("Keys could not be sent (No access to /dev/uinput); the pill says so, %1 stays closed.")
            .arg(hostWord(HostWord::settingsApp))));

    say(QStringLiteral("paste"));
    wait(350);
    take();
    finishAction(ActionResult::success());
    EXPECT_THAT(take(), ElementsAre("hud.result success", "engine.restart"));
}

TEST_F(MainLoop, ASecondMatchWaitsForTheFirstAndKeepsItsOwnWait)
{
    make();

    say(QStringLiteral("copy"));
    wait(350);
    take();
    EXPECT_EQ(runner->running(), 1u);

    // Heard while copy's action runs: matched, but handled only afterwards.
    wait(100);
    say(QStringLiteral("paste"));
    // Far beyond paste's own 350 ms, so the silence shows that it waits for copy's action and not
    // for time.
    wait(1000);
    EXPECT_THAT(take(), IsEmpty());
    // lastMatch() changes when a match is handled, not when it is heard.
    EXPECT_EQ(coordinator->lastMatch()->phrase.trigger, QStringLiteral("copy"));

    finishAction(ActionResult::success());
    // The end of the first action and the showing of the second phrase come in one go, with no
    // time passing between them.
    EXPECT_THAT(take(),
        ElementsAre("hud.result success", "engine.restart", "hud.show paste +levels", "sound Pop", "engine.restart"));
    EXPECT_EQ(coordinator->lastMatch()->phrase.trigger, QStringLiteral("paste"));

    // paste was heard 1000 ms ago, yet its 350 ms count from the moment it is shown.
    wait(349);
    EXPECT_THAT(take(), IsEmpty());
    wait(1);
    EXPECT_THAT(take(), ElementsAre("run u:paste delay=0"));
    finishAction(ActionResult::success());
    EXPECT_THAT(take(), ElementsAre("hud.result success", "engine.restart"));
}

TEST_F(MainLoop, MatchesQueuedTogetherRunInOrder)
{
    make({phrase(QStringLiteral("one")), phrase(QStringLiteral("two")), phrase(QStringLiteral("three"))});

    say(QStringLiteral("one"));
    say(QStringLiteral("two"));
    say(QStringLiteral("three"));
    std::vector<std::string> runs;
    // A round starts one action and finishes it, which lets the next phrase be shown and begin its
    // own 350 ms, so three rounds see three runs. rfind with position 0 tests for a prefix.
    for (int i = 0; i < 3; ++i) {
        wait(350);
        for (const std::string& call : take())
            if (call.rfind("run ", 0) == 0)
                runs.push_back(call);
        finishAction(ActionResult::success());
    }
    EXPECT_THAT(runs, ElementsAre("run u:one delay=0", "run u:two delay=0", "run u:three delay=0"));
}

TEST_F(MainLoop, MatchAndFailureSoundsPlayUnlessStoredOffWhileCompletionsAlwaysPlay)
{
    struct Case {
        const char* name;
        QVariant stored; // invalid: never written
        bool sounds;
    };
    const Case cases[] = {
        {"absent", QVariant(), true},
        {"stored true", QVariant(true), true},
        {"stored false", QVariant(false), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        coordinator.reset();
        preferences.setValue(catalog::playSoundOnMatch.name(), c.stored);
        make({phrase(QStringLiteral("copy"), PhraseCompletion::systemSound(QStringLiteral("Ping"))),
            phrase(QStringLiteral("paste"))});

        say(QStringLiteral("copy"));
        wait(350);
        finishAction(ActionResult::success());
        say(QStringLiteral("paste"));
        wait(350);
        finishAction(ActionResult::failure(ActionError::unknown(QStringLiteral("no"))));
        // The toggle sounds obey the same preference as the match and failure sounds. Stored false
        // thus takes five of the six sounds away and leaves Ping, the phrase's own completion.
        coordinator->toggleListening(); // on -> off
        coordinator->toggleListening(); // off -> on

        std::vector<std::string> sounds;
        for (const std::string& call : take())
            if (call.rfind("sound ", 0) == 0 || call.rfind("completion ", 0) == 0)
                sounds.push_back(call);
        if (c.sounds)
            EXPECT_THAT(sounds,
                ElementsAre("sound Pop", "completion Ping", "sound Pop", "sound Funk", "sound Bottle", "sound Glass"));
        else
            EXPECT_THAT(sounds, ElementsAre("completion Ping"));
    }
}

// The two named lines must carry the placeholder, and the trigger must also be absent from the
// recent lines fetched at the end, so another line that spells it out fails the test as well.
TEST_F(MainLoop, TriggersAndRecognisedTextAreLoggedAsPrivate)
{
    make();
    say(QStringLiteral("copy"));
    EXPECT_TRUE(logged(QStringLiteral("matcher"), QStringLiteral("Match fired: <private>")));
    EXPECT_TRUE(
        logged(QStringLiteral("matcher"), QStringLiteral("Recognized text → matcher: '<private>' isFinal=true")));
    // (The matcher's own decision lines name triggers by design.)
    for (const LogEntry& entry : LogStore::recent(500, QStringLiteral("com.tallowmere.parlomatic")))
        EXPECT_FALSE(entry.line.contains(QStringLiteral("copy"))) << entry.line.toStdString();
}

TEST_F(MainLoop, HoldBacksShowTheMatchingAnimationAndClearOnlyClosesIt)
{
    make();
    const Phrase held = phrase(QStringLiteral("open"));

    // Events are pushed straight into the matcher's queue, so "open" need not be a stored phrase
    // and no hold-off has to run out.
    coordinator->matcher().pendingEvents().push(PendingMatchEvent::started(held));
    settle();
    coordinator->matcher().pendingEvents().push(PendingMatchEvent::cleared());
    settle();
    EXPECT_THAT(take(), ElementsAre("hud.matching open", "hud.collapse"));

    // Cleared after a fired phrase took the display over: left alone.
    coordinator->matcher().pendingEvents().push(PendingMatchEvent::started(held));
    settle();
    say(QStringLiteral("copy"));
    coordinator->matcher().pendingEvents().push(PendingMatchEvent::cleared());
    settle();
    // No hud.collapse follows: the cleared event arrives while copy is on display, and closing
    // then would hide a phrase whose action is still to come.
    EXPECT_THAT(take(), ElementsAre("hud.matching open", "hud.show copy +levels", "sound Pop", "engine.restart"));
}

TEST_F(MainLoop, AnUnreadablePhraseFileIsToldOnTheDisplayAndLoggedWithWhereItIs)
{
    using Outcome = PhraseFileLoad::Outcome;
    // The display names just the file, while the log line gives its whole path and the reason.
    struct Case {
        const char* name;
        PhraseFileLoad load;
        const char* shown; // null: the launch shows no failure
        const char* logLine;
    } cases[] = {
        {"read", {Outcome::read, {}, {}}, nullptr, nullptr},
        {"absent", {Outcome::absent, {}, {}}, nullptr, nullptr},
        {"moved aside",
            {Outcome::setAside, QStringLiteral("/home/u/.config/Parlomatic/config.json.corrupted-2025-01-31T09-15-02Z"),
                QStringLiteral("The phrase file is not JSON: unterminated object.")},
            "hud.failure Couldn't read your phrases. The old file was kept as "
            "config.json.corrupted-2025-01-31T09-15-02Z.",
            "Phrase file could not be read (The phrase file is not JSON: unterminated object.); kept it as "
            "/home/u/.config/Parlomatic/config.json.corrupted-2025-01-31T09-15-02Z and started with no phrases"},
        {"left in place",
            {Outcome::leftInPlace, QStringLiteral("/home/u/.config/Parlomatic/config.json"),
                QStringLiteral("Permission denied")},
            "hud.failure Couldn't read your phrases. Move config.json away to save changes.",
            "Phrase file /home/u/.config/Parlomatic/config.json could not be read (Permission denied) nor moved "
            "aside; no change is saved until it is"},
    };
    // The log outlives a coordinator, so the rows compare counts from before and after the launch.
    const auto phraseFileLines = [this] {
        const auto lines = logLines(QStringLiteral("coordinator"));
        return std::count_if(lines.begin(), lines.end(),
            [](const QString& line) { return line.startsWith(QStringLiteral("Phrase file")); });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto linesBefore = phraseFileLines();
        // Has to be set before make(), since the launch reports the outcome and its calls are kept
        // in launchCalls.
        phraseFileLoad = c.load;
        coordinator.reset();
        make({});
        const auto failures = std::count_if(launchCalls.begin(), launchCalls.end(),
            [](const std::string& call) { return call.rfind("hud.failure", 0) == 0; });
        if (c.shown) {
            EXPECT_EQ(failures, 1);
            EXPECT_NE(std::find(launchCalls.begin(), launchCalls.end(), c.shown), launchCalls.end());
            EXPECT_TRUE(logged(QStringLiteral("coordinator"), QString::fromUtf8(c.logLine)));
            EXPECT_EQ(phraseFileLines(), linesBefore + 1);
        } else {
            EXPECT_EQ(failures, 0);
            EXPECT_EQ(phraseFileLines(), linesBefore);
        }
    }
}

TEST_F(MainLoop, TheRunnersHooksToggleListeningAndAskForTheSettingsWindow)
{
    make();
    // Both hooks are called below, so the test ends here if the coordinator has not set them.
    ASSERT_TRUE(runnerToggle && runnerSettings);
    ASSERT_TRUE(coordinator->isListening());

    runnerToggle();
    EXPECT_FALSE(coordinator->isListening());

    int requested = 0;
    QObject::connect(coordinator.get(), &AppCoordinator::settingsWindowRequested, [&] { ++requested; });
    // The hook ends in a signal, which leaves opening the window to whoever is connected.
    runnerSettings();
    EXPECT_EQ(requested, 1);
    EXPECT_EQ(AppCoordinator::shared(), coordinator.get());
}

} // namespace
} // namespace pm::test
