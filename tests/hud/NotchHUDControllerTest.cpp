/*
 * Drives the HUD's controller on a hand-moved clock with fake screens, surface and level source,
 * so that timings are checked to the millisecond without waiting. A test calls the controller,
 * advances the clock and reads the outcome in three places: the stage, the state holder's text and
 * amplitude, and the surface's log of layouts, fronts and outs. A stage is a notice, a trigger or
 * its result, then closing and idle, and the timers of an older stage must not touch a newer one.
 * The level tests also pump Qt's event loop, as levels cross threads.
 */
#include "HUDFakes.h"
#include "base/Preferences.h"
#include "hud/NotchHUDController.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

using namespace std::chrono_literals;

namespace pm {
namespace {

using test::FakeLevelSource;
using test::FakeScreens;
using test::FakeSurface;

// The controller is built at the first hud() call, so a test can still change the screens or
// preferences before that.
class NotchHUDControllerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::ensureOffscreenApp("hud_controller_test"); }

    NotchHUDControllerTest()
    {
        test::registerDefaults(prefs, keys);
        screens.list = {test::plainScreen({0, 0, 1920, 1080})};
        screens.main = 0;
    }

    NotchHUDController& hud()
    {
        if (!m_hud) {
            // One clock fills two of the services, so a single advance() moves both together. Text
            // is 7 wide per UTF-16 unit, or 6 when compact, which lets pill sizes be worked out by
            // hand.
            m_hud = std::make_unique<NotchHUDController>(NotchHUDController::Services{clock, clock, prefs, keys,
                screens, [this](HUDStateHolder&, const HUDLayout&) { return std::make_unique<FakeSurface>(surface); },
                [](const QString& text, bool compact) { return text.size() * (compact ? 6.0 : 7.0); }});
        }
        return *m_hud;
    }
    HUDStageKind kind() { return hud().stage().kind(); }

    QTemporaryDir dir;
    Preferences prefs{dir.filePath("prefs.json")};
    const NotchHUDController::Keys keys = test::hudKeys();
    ManualClock clock;
    FakeScreens screens;
    FakeSurface::Log surface;
    FakeLevelSource levels;

private:
    // Declared last and so destroyed first, while the clock, preferences, screens and level source
    // it was given still exist.
    std::unique_ptr<NotchHUDController> m_hud;
};

TEST_F(NotchHUDControllerTest, TypewriterTypesOneCharacterEvery25ms)
{
    hud().show(QStringLiteral("copy that"), nullptr); // 9 characters
    EXPECT_EQ(hud().state().displayedText(), QStringLiteral("c")) << "the first character shows at once";
    // Six steps of 25 ms after the first character make seven, the space included.
    clock.advance(150ms);
    EXPECT_EQ(hud().state().displayedText(), QStringLiteral("copy th"));
    // 199 ms in all: the eighth character came at 175 ms and the ninth is due at 200.
    clock.advance(49ms);
    EXPECT_EQ(hud().state().displayedText(), QStringLiteral("copy tha"));
    clock.advance(1ms);
    EXPECT_EQ(hud().state().displayedText(), QStringLiteral("copy that")) << "(9 - 1) x 25 ms";
    EXPECT_FALSE(hud().state().isTyping());

    // A success keeps the trigger's text: nothing is typed again.
    int changes = 0;
    // Connected once the text is complete, so a change counted here can come from the result
    // alone.
    QObject::connect(&hud().state(), &HUDStateHolder::displayedTextChanged, [&] { ++changes; });
    hud().showResult(ActionResult::success());
    EXPECT_EQ(kind(), HUDStageKind::success);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(hud().state().displayedText(), QStringLiteral("copy that"));
}

TEST_F(NotchHUDControllerTest, TypewriterStepsByUserPerceivedCharacters)
{
    // "e" + combining acute, a thumbs-up with a skin tone, a flag: three characters.
    const QString text = QStringLiteral("e\u0301\U0001F44D\U0001F3FD\U0001F1EB\U0001F1F7");
    // The three characters are ten UTF-16 units: two for the accented e, four for the thumb and
    // its tone, four for the flag. Stepping by unit would show half a surrogate pair or a bare
    // thumb on the way.
    hud().show(text, nullptr);
    EXPECT_EQ(hud().state().displayedText(), QStringLiteral("e\u0301"));
    clock.advance(25ms);
    EXPECT_EQ(hud().state().displayedText(), QStringLiteral("e\u0301\U0001F44D\U0001F3FD"));
    clock.advance(25ms);
    EXPECT_EQ(hud().state().displayedText(), text);
}

TEST_F(NotchHUDControllerTest, ANewTextRestartsTheTypewriterAndClosingEmptiesIt)
{
    hud().show(QStringLiteral("open browser"), nullptr);
    // "ope" is out by now, with nine characters still to come.
    clock.advance(50ms);
    hud().show(QStringLiteral("mute"), nullptr);
    EXPECT_EQ(hud().state().displayedText(), QStringLiteral("m"));
    // "mute" is complete after 75 ms; the wait also outlasts the 225 ms of typing the old text had
    // left.
    clock.advance(500ms);
    EXPECT_EQ(hud().state().displayedText(), QStringLiteral("mute")) << "the old text's steps are gone";
    hud().collapse();
    EXPECT_EQ(hud().state().displayedText(), QString());
}

// closesAfterResult holds for a success; a failure raises it to readMinimum where that is longer.
struct ResultTiming {
    std::chrono::milliseconds shownBeforeResult;
    std::chrono::milliseconds closesAfterResult;
};

class ResultTimingTest : public NotchHUDControllerTest, public ::testing::WithParamInterface<ResultTiming> {};

TEST_P(ResultTimingTest, AResultClosesAfterTheMinimumVisibleTimeButNotSoonerThan400ms)
{
    const auto [before, after] = GetParam();
    // A one-character failure is read as soon as it shows; a longer one
    // waits for its text (below).
    for (const bool success : {true, false}) {
        SCOPED_TRACE(success ? "success" : "failure");
        hud().show(QStringLiteral("next tab"), &levels);
        clock.advance(before);
        hud().showResult(
            success ? ActionResult::success() : ActionResult::failure(ActionError::unknown(QStringLiteral("!"))));
        const auto closes = success ? after : std::max(after, NotchHUDController::readMinimum);
        // Stops one millisecond short and then takes the last one, which pins the close to its
        // exact moment from both sides.
        clock.advance(closes - 1ms);
        EXPECT_EQ(kind(), success ? HUDStageKind::success : HUDStageKind::failure);
        clock.advance(1ms);
        EXPECT_EQ(kind(), HUDStageKind::closing);
        clock.advance(NotchHUDController::closeDuration);
        EXPECT_EQ(kind(), HUDStageKind::idle);
        EXPECT_FALSE(surface.onScreen);
    }
}

// A failure closes only once its whole text has been typed and has stood
// long enough to be read, however long the trigger showed before.
TEST_F(NotchHUDControllerTest, AFailureStaysUntilItsTextIsTypedAndCanBeRead)
{
    const QString notice = QStringLiteral("Couldn't read your phrases. Move config.json.corrupted-2025 away.");
    // The short text is typed in 12 x 25 = 300 ms and gets the one-second floor, as 40 x 13 is
    // just 520. The notice has 65 characters: 64 x 25 = 1600 ms of typing, then 40 x 65 = 2600 ms
    // of reading.
    for (const QString& text : {QStringLiteral("App not found"), notice}) {
        for (const auto before : {0ms, 1400ms, 5000ms}) {
            SCOPED_TRACE(text.toStdString() + " after " + std::to_string(before.count()) + " ms");
            hud().show(QStringLiteral("open"), nullptr);
            clock.advance(before);
            hud().showResult(ActionResult::failure(ActionError::unknown(text)));
            // Stays empty until the whole text is seen, so a pill that closes too early fails at
            // the assertion below.
            std::optional<std::chrono::milliseconds> typedAt;
            std::chrono::milliseconds elapsed{0};
            // The 60 s bound ends the loop if the pill stays up. Steps of 5 ms divide the
            // typewriter's 25, so no character falls between two looks.
            while (kind() == HUDStageKind::failure && elapsed < 60s) {
                if (!typedAt && hud().state().displayedText() == text)
                    typedAt = elapsed;
                clock.advance(5ms);
                elapsed += 5ms;
            }
            ASSERT_TRUE(typedAt) << "closed at " << elapsed.count() << " ms showing \""
                                 << hud().state().displayedText().toStdString() << "\"";
            // Reading speed: a second at least, about 25 characters a second.
            const std::chrono::milliseconds reading(std::max<qint64>(1000, 40 * text.size()));
            EXPECT_GE(elapsed - *typedAt, reading);
            // With less time before the result, the minimum visible time can be what holds the
            // pill: "App not found" straight after its trigger has been read by 300 + 1000 = 1300
            // ms, yet stays until 1500. The 10 ms allow for the loop's 5 ms grid.
            if (before >= NotchHUDController::minVisible) {
                EXPECT_LE(elapsed - *typedAt, reading + 10ms) << "and then it goes";
            }
            clock.advance(NotchHUDController::closeDuration);
        }
    }
}

// A script's 40-line traceback or a 64 KB line once kept the pill up for
// minutes: only what can be read in passing is typed and waited for.
TEST_F(NotchHUDControllerTest, ALongFailureIsCutAndGoneInAFewSeconds)
{
    const QString traceback
        = QStringLiteral("Traceback (most recent call last):\n") + QString(40 * 60, QLatin1Char('x'));
    const QString line(64 * 1024, QLatin1Char('y'));
    for (const QString& text : {traceback, line}) {
        hud().show(QStringLiteral("open"), nullptr);
        // Uses up the minimum visible time, so that what is measured next is due to the failure's
        // text alone.
        clock.advance(NotchHUDController::minVisible);
        hud().showResult(ActionResult::failure(ActionError::unknown(text)));
        std::chrono::milliseconds elapsed{0};
        QString shown;
        while (kind() == HUDStageKind::failure && elapsed < 60s) {
            // Read before the clock moves, so it keeps the last text of the failure stage; closing
            // empties the holder.
            shown = hud().state().displayedText();
            clock.advance(5ms);
            elapsed += 5ms;
        }
        EXPECT_LE(elapsed, 8s);
        EXPECT_LE(shown.size(), NotchHUDController::failureCharacters);
        // Leaves the last character out of the comparison, since a cut text may end in something
        // other than the original's next character.
        EXPECT_TRUE(text.startsWith(shown.chopped(1))) << shown.toStdString();
        clock.advance(NotchHUDController::closeDuration);
    }
    // The first line has 34 characters, so here the line break makes the cut and not the length
    // limit.
    EXPECT_EQ(NotchHUDController::shownFailure(traceback), QStringLiteral("Traceback (most recent call last):"));
}

// The two numbers add up to 1500 ms as long as that leaves at least 400: 200 + 1300, 1000 + 500,
// 1100 + 400. After 1400 ms just 100 would be left and after 5000 none, so the 400 ms floor
// applies.
INSTANTIATE_TEST_SUITE_P(Cases, ResultTimingTest,
    ::testing::Values(ResultTiming{200ms, 1300ms}, ResultTiming{1400ms, 400ms}, ResultTiming{1100ms, 400ms},
        ResultTiming{1000ms, 500ms}, ResultTiming{5000ms, 400ms}));

TEST_F(NotchHUDControllerTest, FailureTexts)
{
    const std::pair<ActionError, QString> cases[] = {
        {ActionError::appNotInstalled(QStringLiteral("org.gnome.Nautilus")), QStringLiteral("App not found")},
        {ActionError::launchTimeout(QStringLiteral("org.gnome.Nautilus")), QStringLiteral("App didn't launch")},
        {ActionError::postEventDenied(), QStringLiteral("Enable in Accessibility")},
        // The key poster's own reason where it gives one: the desktop's refusal is not a missing grant.
        {ActionError::postEventDenied(QStringLiteral("Desktop refused keyboard control")),
            QStringLiteral("Desktop refused keyboard control")},
        {ActionError::unknown(QStringLiteral("Script exited with status 2")),
            QStringLiteral("Script exited with status 2")},
    };
    for (const auto& [error, text] : cases) {
        hud().show(QStringLiteral("files"), nullptr);
        hud().showResult(ActionResult::failure(error));
        EXPECT_EQ(hud().stage(), HUDStage::failure(text));
    }
}

TEST_F(NotchHUDControllerTest, AResultAfterThePillClosedBringsNothingBack)
{
    hud().show(QStringLiteral("screenshot"), nullptr);
    hud().collapse();
    // Longer than the 520 ms close, so the pill is idle rather than still closing.
    clock.advance(600ms);
    ASSERT_EQ(kind(), HUDStageKind::idle);
    const int fronts = surface.fronts;

    hud().showResult(ActionResult::success());
    EXPECT_EQ(kind(), HUDStageKind::idle);
    EXPECT_EQ(clock.pendingCount(), 0) << "a late success schedules no close";

    // Unlike a success, a failure without a pill still becomes the stage and closes in its own
    // time, but the panel stays off the screen.
    hud().showResult(ActionResult::failure(ActionError::launchTimeout(QStringLiteral("x"))));
    EXPECT_EQ(hud().stage(), HUDStage::failure(QStringLiteral("App didn't launch")));
    EXPECT_EQ(surface.fronts, fronts);
    EXPECT_FALSE(surface.onScreen);
    // Once its text is typed and read.
    clock.advance(HUDStateHolder::typingTime(QStringLiteral("App didn't launch")) + NotchHUDController::readMinimum
        + NotchHUDController::closeDuration);
    // At 17 characters the text would need 40 x 17 = 680 ms by length, less than the reading
    // minimum, so the minimum is what counts.
    EXPECT_EQ(kind(), HUDStageKind::idle);
}

TEST_F(NotchHUDControllerTest, NoticesNeverCoverAFiredPhrase)
{
    // No result leaves the trigger listening; the other two passes put a success and a failure
    // there. Notices are turned away in all three stages.
    for (const auto& result : {std::optional<ActionResult>(), std::optional(ActionResult::success()),
             std::optional(ActionResult::failure(ActionError::postEventDenied()))}) {
        hud().show(QStringLiteral("play"), nullptr);
        if (result)
            hud().showResult(*result);
        const HUDStage before = hud().stage();
        hud().showState(QStringLiteral("Listening"));
        hud().showHeard(QStringLiteral("play some music"));
        hud().showMatching(QStringLiteral("play next"));
        EXPECT_EQ(hud().stage(), before);
    }
}

TEST_F(NotchHUDControllerTest, ANoticeReplacesANoticeAndRestartsItsTimer)
{
    hud().showHeard(QStringLiteral("hello there"));
    // The caption would close at 1000 ms, 200 ms into the notice that replaces it.
    clock.advance(800ms);
    hud().showState(QStringLiteral("Listening"));
    EXPECT_EQ(hud().stage(), HUDStage::state(QStringLiteral("Listening")));
    clock.advance(1299ms);
    EXPECT_EQ(kind(), HUDStageKind::state) << "the caption's close was cancelled";
    clock.advance(1ms);
    EXPECT_EQ(kind(), HUDStageKind::closing);

    // Comes while the pill is closing: the caption takes over and gets its full 1000 ms.
    hud().showHeard(QStringLiteral("again"));
    clock.advance(999ms);
    EXPECT_EQ(kind(), HUDStageKind::heard);
    clock.advance(1ms);
    EXPECT_EQ(kind(), HUDStageKind::closing);
}

TEST_F(NotchHUDControllerTest, MatchingClosesByItselfUnlessTheTriggerFires)
{
    hud().showMatching(QStringLiteral("open"));
    clock.advance(2499ms);
    EXPECT_EQ(hud().stage(), HUDStage::matching(QStringLiteral("open")));
    clock.advance(1ms);
    EXPECT_EQ(kind(), HUDStageKind::closing);
    clock.advance(1s);

    hud().showMatching(QStringLiteral("open"));
    clock.advance(1s);
    hud().show(QStringLiteral("open"), nullptr);
    // Well past the 1500 ms the matching stage had left. The trigger sets no close in its place
    // and goes on listening.
    clock.advance(10s);
    EXPECT_EQ(kind(), HUDStageKind::listening) << "the matching timer was cancelled";
}

TEST_F(NotchHUDControllerTest, ANoticeJustBeforeATriggerDoesNotCloseItEarly)
{
    hud().showState(QStringLiteral("Listening"));
    // 800 of the notice's 1300 ms are left, which the ten seconds below far outlast.
    clock.advance(500ms);
    hud().show(QStringLiteral("volume up"), nullptr);
    clock.advance(10s);
    EXPECT_EQ(kind(), HUDStageKind::listening);
    EXPECT_TRUE(surface.onScreen);
}

TEST_F(NotchHUDControllerTest, AShowDuringClosingKeepsThePanelOnScreen)
{
    hud().show(QStringLiteral("mute"), nullptr);
    hud().collapse();
    // The panel would go out at 520 ms. The notice comes before that, and the next 300 ms run past
    // that moment.
    clock.advance(300ms);
    hud().showState(QStringLiteral("Paused"));
    clock.advance(300ms);
    EXPECT_EQ(kind(), HUDStageKind::state);
    EXPECT_EQ(surface.outs, 0);
    EXPECT_TRUE(surface.onScreen);
}

TEST_F(NotchHUDControllerTest, ANewerCloseCancelsEveryOlderClose)
{
    hud().show(QStringLiteral("mute"), nullptr);
    hud().collapse(); // its panel close is due at 520 ms
    clock.advance(100ms);
    hud().show(QStringLiteral("unmute"), nullptr);
    clock.advance(200ms);
    hud().collapse(); // at 300 ms, due at 820 ms
    clock.advance(300ms); // 600 ms: the older close would have hidden the pill mid-animation
    EXPECT_EQ(kind(), HUDStageKind::closing);
    EXPECT_EQ(surface.outs, 0);
    // 820 ms in all. A single out shows that the first close was dropped, not merely late.
    clock.advance(220ms);
    EXPECT_EQ(kind(), HUDStageKind::idle);
    EXPECT_EQ(surface.outs, 1);
}

TEST_F(NotchHUDControllerTest, AStaleSuccessDoesNotCloseANewerStage)
{
    hud().showMatching(QStringLiteral("open"));
    hud().showResult(ActionResult::success()); // for a trigger no longer shown
    clock.advance(2499ms);
    EXPECT_EQ(kind(), HUDStageKind::matching);
}

TEST_F(NotchHUDControllerTest, ThePreferenceGatesTriggersAndMatchingButNotNotices)
{
    keys.enabled.write(prefs, false);
    hud().show(QStringLiteral("copy"), &levels);
    EXPECT_EQ(kind(), HUDStageKind::idle);
    EXPECT_FALSE(levels.subscribed());
    hud().showMatching(QStringLiteral("copy"));
    EXPECT_EQ(kind(), HUDStageKind::idle);
    // The surface is made when a stage is first placed, so a null one shows that the gate came
    // before the layout.
    EXPECT_EQ(hud().surface(), nullptr) << "nothing laid out";

    hud().showState(QStringLiteral("Listening"));
    EXPECT_EQ(hud().stage(), HUDStage::state(QStringLiteral("Listening")));
    EXPECT_TRUE(surface.onScreen);
    // Outlasts the notice's 1300 ms and the 520 ms of closing, so the failure meets an idle pill
    // and becomes the stage in spite of the preference.
    clock.advance(2s);
    hud().showResult(ActionResult::failure(ActionError::postEventDenied()));
    EXPECT_EQ(kind(), HUDStageKind::failure);

    // Removing the key, unlike writing true, makes the next read fall back to the default the
    // fixture registered.
    keys.enabled.remove(prefs);
    hud().show(QStringLiteral("copy"), nullptr);
    EXPECT_EQ(kind(), HUDStageKind::listening) << "the registered default is on";
}

TEST_F(NotchHUDControllerTest, ThePanelIsPlacedOnceThenGlidesAndGoesOutWhenIdle)
{
    hud().show(QStringLiteral("go"), nullptr);
    ASSERT_EQ(surface.layouts.size(), 1);
    EXPECT_FALSE(surface.layouts[0].second) << "the first layout places at once";
    // "go" needs 2 x 7 + 160 = 174, so the least width of 424 applies, centred at (1920 - 424) / 2
    // = 748.
    EXPECT_EQ(surface.layouts[0].first.frame, QRectF(748, 0, 424, 56));
    EXPECT_EQ(surface.fronts, 1);

    const QString longer(50, QLatin1Char('w')); // 350 pixels + 160
    hud().show(longer, nullptr);
    ASSERT_EQ(surface.layouts.size(), 2);
    // The panel is already up, so it glides to the new size instead of jumping.
    EXPECT_TRUE(surface.layouts[1].second);
    EXPECT_EQ(surface.layouts[1].first.frame.width(), 510);

    hud().showResult(ActionResult::success());
    EXPECT_EQ(surface.layouts.size(), 2) << "a result keeps the trigger's size";
    clock.advance(1500ms + NotchHUDController::closeDuration);
    EXPECT_EQ(surface.outs, 1);
}

// The pill once widened from 424 to about 560 for a failure's text; it keeps
// its trigger's size and cuts the text at its end.
TEST_F(NotchHUDControllerTest, AFailureKeepsItsTriggersSizeWhateverItsLength)
{
    hud().show(QStringLiteral("run"), nullptr);
    const QString message(60, QLatin1Char('e')); // 420 + 152: wider than the trigger's pill
    hud().showResult(ActionResult::failure(ActionError::unknown(message)));
    ASSERT_EQ(surface.layouts.size(), 1) << "the pill was widened for the failure";
    EXPECT_EQ(surface.layouts[0].first.frame.width(), 424);
    EXPECT_EQ(surface.fronts, 1) << "a result is not brought to the front";
}

TEST_F(NotchHUDControllerTest, TheScreenIsChosenAtEveryShow)
{
    // The screens lie side by side, so the pill's centre tells which one was chosen: 1920 + 1280 /
    // 2 = 2560 on the second, 1920 / 2 = 960 on the first.
    screens.list = {test::plainScreen({0, 0, 1920, 1080}), test::plainScreen({1920, 0, 1280, 1024}, 0, "DP-2")};
    keys.target.write(prefs, QStringLiteral("active"));
    screens.main = 1;
    hud().showState(QStringLiteral("Listening"));
    EXPECT_EQ(surface.layouts.last().first.frame.center().x(), 2560);
    EXPECT_EQ(hud().screen()->name, QStringLiteral("DP-2"));
    // The main screen is still the second; the changed preference alone moves the pill back, with
    // the same controller.
    keys.target.write(prefs, QStringLiteral("builtIn"));
    hud().showState(QStringLiteral("Listening"));
    EXPECT_EQ(surface.layouts.last().first.frame.center().x(), 960);
}

TEST_F(NotchHUDControllerTest, WithoutScreensStagesAndTimersStillRun)
{
    screens.list.clear();
    screens.main.reset();
    hud().show(QStringLiteral("copy"), nullptr);
    // With nowhere to place a panel none is made, and the result and the close below must get by
    // with a null surface.
    EXPECT_EQ(hud().surface(), nullptr);
    EXPECT_EQ(kind(), HUDStageKind::listening);
    hud().showResult(ActionResult::success());
    clock.advance(1500ms + NotchHUDController::closeDuration);
    EXPECT_EQ(kind(), HUDStageKind::idle);
}

// Pumps queued calls until `done` holds; the levels cross threads through the event loop.
template <typename F>
bool pumpUntil(F done)
{
    // Bounded by rounds, each at most 10 ms of events and shorter once the queue is empty, so a
    // level that fails to arrive ends in false instead of a hang. The yield lets a sending thread
    // run.
    for (int i = 0; i < 1000 && !done(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::yield();
    }
    return done();
}

TEST_F(NotchHUDControllerTest, LevelsFromAnotherThreadArriveThrottledOnTheMainThread)
{
    hud().show(QStringLiteral("louder"), &levels);
    ASSERT_TRUE(levels.subscribed());
    const auto mainThread = std::this_thread::get_id();
    std::thread::id seenOn;
    // Without a context object the lambda runs in whichever thread emits, so this records where
    // the amplitude was set.
    QObject::connect(&hud().state(), &HUDStateHolder::amplitudeChanged, [&] { seenOn = std::this_thread::get_id(); });

    std::thread([&] { levels.push(0.3f); }).join();
    ASSERT_TRUE(pumpUntil([&] { return hud().state().amplitude() == 0.3f; })) << "the first level passes at once";
    EXPECT_EQ(seenOn, mainThread);

    // The clock has stood still since 0.3 passed, so both levels fall within the same 66 ms and
    // the later one replaces the earlier.
    std::thread([&] {
        levels.push(0.5f);
        levels.push(0.6f);
    }).join();
    QCoreApplication::processEvents();
    EXPECT_EQ(hud().state().amplitude(), 0.3f) << "held until 66 ms after the last one";
    clock.advance(66ms);
    EXPECT_EQ(hud().state().amplitude(), 0.6f) << "the latest of the interval";

    // Not finite is silence.
    clock.advance(100ms);
    // The 100 ms above exceed the throttle's 66, so this level passes without another advance.
    std::thread([&] { levels.push(std::numeric_limits<float>::quiet_NaN()); }).join();
    ASSERT_TRUE(pumpUntil([&] { return hud().state().amplitude() == 0.0f; }));

    hud().collapse();
    EXPECT_FALSE(levels.subscribed()) << "closing ends the feed";
}

TEST_F(NotchHUDControllerTest, ClosingEndsTheFeedAndDropsALevelInFlight)
{
    hud().show(QStringLiteral("louder"), &levels);
    levels.push(0.5f);
    ASSERT_TRUE(pumpUntil([&] { return hud().state().amplitude() == 0.5f; }));
    // Opens the throttle again, so that 0.4 is not held back by it and collapse() alone can be
    // what drops the level.
    clock.advance(100ms);
    levels.push(0.4f); // queued, not yet delivered
    hud().collapse();
    QCoreApplication::processEvents();
    EXPECT_EQ(hud().state().amplitude(), 0.0f) << "silence, neither the old level nor the late one";
}

TEST_F(NotchHUDControllerTest, TheShownTextIsLoggedOnlyAsPrivate)
{
    // The log store is shared by the whole process. Its path and stderr switch are put back below,
    // ahead of the assertions, since a failed ASSERT leaves the test at once.
    LogStore::setFilePath(dir.filePath("hud.log"));
    LogStore::setStderrEnabled(false);
    hud().show(QStringLiteral("secret words"), nullptr);
    hud().showResult(ActionResult::failure(ActionError::unknown(QStringLiteral("secret failure"))));
    const auto entries = LogStore::recent(10);
    LogStore::setFilePath({});
    LogStore::setStderrEnabled(true);
    ASSERT_FALSE(entries.isEmpty());
    EXPECT_TRUE(entries.last().message.startsWith(QStringLiteral("HUD show: text=<private> frame=(748, 0, 424, 56)")))
        << entries.last().message.toStdString();
    // Looks at the whole line of each entry, so neither the trigger's words nor the failure's may
    // turn up outside the message either.
    for (const LogEntry& e : entries)
        EXPECT_FALSE(e.line.contains(QStringLiteral("secret"))) << e.line.toStdString();
}

TEST(HUDStateHolder, LevelsAreCleanedUp)
{
    ManualClock clock;
    HUDStateHolder holder(clock);
    const std::pair<float, float> cases[]
        = {{0.25f, 0.25f}, {-0.5f, 0}, {1.5f, 1}, {std::numeric_limits<float>::infinity(), 0},
            {-std::numeric_limits<float>::infinity(), 0}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    // Finite values are clamped to 0 and 1, but infinity counts as silence and gives 0, not 1.
    for (const auto& [in, out] : cases) {
        // Starts from a level that no case expects, so a zero must come from the next call and not
        // from the initial state.
        holder.setAmplitude(0.7f);
        holder.setAmplitude(in);
        EXPECT_EQ(holder.amplitude(), out) << in;
    }
}

TEST(HUDStage, KeysAndClasses)
{
    EXPECT_EQ(HUDStage::listening("copy").key(), QStringLiteral("listening:copy"));
    // An empty text keeps its colon; a stage that takes no text, such as closing, has none.
    EXPECT_EQ(HUDStage::state("").key(), QStringLiteral("state:"));
    EXPECT_EQ(HUDStage::closing().key(), QStringLiteral("closing"));
    EXPECT_NE(HUDStage::success("a"), HUDStage::listening("a"));
    EXPECT_TRUE(HUDStage::failure("x").isResult());
    EXPECT_FALSE(HUDStage::matching("x").isResult());
    EXPECT_TRUE(HUDStage::matching("x").isActive());
    EXPECT_FALSE(HUDStage::idle().isActive());
}

} // namespace
} // namespace pm
