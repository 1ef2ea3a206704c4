// The settings window in the program's own setting, on the test desktop:
// the X server with its window manager and tray, the sound server with the
// virtual microphone, the recogniser.

#include "actions/ActionRunner.h"
#include "app/AppFakes.h"
#include "core/JSONPhraseStore.h"
#include "design/PMInlineToggle.h"
#include "platform/linux/pulse/PulseAudioInput.h"
#include "platform/linux/sphinx/SphinxRecognizer.h"
#include "program/ProgramWindows.h"
#include "settings/ListeningHeroCard.h"
#include "settings/PhraseRow.h"
#include "settings/PhrasesTab.h"
#include "settings/SettingsRootView.h"
#include "shell/AppDelegate.h"
#include "shell/SingleInstance.h"
#include "shell/StatusMenu.h"
#include "speech/AudioTap.h"
#include "speech/CustomLanguageModel.h"
#include "speech/SFSpeechRecognizerEngine.h"
#include "support/FakePhraseStore.h"
#include "support/ProductionPartsFixture.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace pm::test {
namespace {

// The program's windows on the host's pieces, with the tray whatever the
// test desktop's panel says.
class TrayWindows final : public ProgramWindows {
public:
    TrayWindows(Preferences& preferences, const Clock& clock, Scheduler& scheduler)
        : ProgramWindows(preferences, clock, scheduler, nullptr)
    {
    }

protected:
    bool trayAvailable() override { return true; }
};

// The program as main builds it: production parts, the delegate with the
// tray, the real settings window.
class SettingsOnTheDesktop : public ProductionPartsFixture {
protected:
    void SetUp() override
    {
        ProductionPartsFixture::SetUp();
        if (HasFatalFailure())
            return;
        catalog::registerDefaults(preferences);
        preferences.setValue(catalog::hasCompletedOnboarding.name(), true);
        grantConsent();
        windows = std::make_unique<TrayWindows>(preferences, SystemClock::instance(), QtScheduler::instance());
        ShellParts shell;
        shell.applications = windows->applications();
        shell.opener = windows->opener();
        delegate = windows->makeDelegate(build(std::move(shell)));
        delegate->finishLaunching();
    }
    void TearDown() override
    {
        delegate.reset();
        coordinator.reset();
    }
    SettingsRootView* view() const
    {
        return delegate->settingsWindow() ? delegate->settingsWindow()->findChild<SettingsRootView*>() : nullptr;
    }
    static bool isFront(QWidget* window)
    {
        return eventually([window] { return window->isVisible() && QApplication::activeWindow() == window; }, 10'000);
    }

    std::unique_ptr<TrayWindows> windows;
    std::unique_ptr<AppDelegate> delegate;
};

TEST_F(SettingsOnTheDesktop, OpensFromTheTrayMenuAndASecondStartComesForwardAndClosingKeepsTheProgram)
{
    ASSERT_NE(delegate->statusMenu(), nullptr);
    EXPECT_EQ(delegate->settingsWindow(), nullptr) << "nothing opens by itself with a tray";

    delegate->statusMenu()->settingsAction().trigger();
    QWidget* window = delegate->settingsWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(isFront(window)) << "the tray's Settings… brings the window forward";
    EXPECT_EQ(window->size(), QSize(960, 680));
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "a window of one size";
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(view()->selectedIndex(), 0);

    // Another window on top, then a second start: the settings come forward again.
    QWidget other;
    other.setWindowTitle(QStringLiteral("Another window"));
    other.resize(400, 300);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(isFront(&other));
    delegate->handleRequest(SingleInstance::openSettingsRequest);
    EXPECT_TRUE(isFront(window)) << "a second start brings the same window forward";
    EXPECT_EQ(delegate->settingsWindow(), window);

    // Closing hides the window; the program goes on and opens it again.
    bool quitting = false;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&] { quitting = true; });
    window->close();
    QTest::qWait(300);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(quitting);
    bool alive = false;
    QTimer::singleShot(50, [&] { alive = true; });
    EXPECT_TRUE(eventually([&] { return alive; }, 2000)) << "the event loop still runs";
    delegate->statusMenu()->settingsAction().trigger();
    EXPECT_TRUE(isFront(window));
}

TEST_F(SettingsOnTheDesktop, TheListeningCardsButtonStopsAndStartsTheEngine)
{
    ASSERT_TRUE(eventually([&] { return coordinator->isListening(); })) << "set up: listening starts at launch";
    delegate->showSettingsWindow();
    ASSERT_NE(view(), nullptr);
    ListeningHeroCard* hero = view()->heroCard();
    ASSERT_TRUE(eventually([&] { return hero->statusText() == QStringLiteral("LISTENING"); }));

    QTest::mouseClick(hero->button(), Qt::LeftButton);
    EXPECT_TRUE(eventually([&] { return !coordinator->isListening(); }));
    EXPECT_TRUE(eventually([&] { return coordinator->speechEngine().state() == SpeechState::idle(); }));
    EXPECT_EQ(hero->statusText(), "PAUSED");

    QTest::mouseClick(hero->button(), Qt::LeftButton);
    EXPECT_TRUE(eventually([&] { return coordinator->isListening(); }));
    EXPECT_TRUE(eventually([&] { return coordinator->speechEngine().state() == SpeechState::listening(); }))
        << AppCoordinator::describe(coordinator->speechEngine().state()).toStdString();
    EXPECT_EQ(hero->statusText(), "LISTENING");
    // The level bars follow the real microphone while it runs.
    EXPECT_TRUE(hero->isFollowingLevels());
}

// The key the recogniser of this test takes its consent from.
const Pref<bool> consentKey{"speechConsent", false, WhenAbsent::meansFalse};

using SettingsSpeech = ProductionPartsFixture;

// A phrase switched on from its row is recognised from then on: the trigger
// model follows the enabled phrases without waiting for a save.
TEST_F(SettingsSpeech, APhraseSwitchedOnFromItsRowIsRecognised)
{
    preferences.setValue(consentKey.name(), true);
    auto recognizer = std::make_shared<SphinxRecognizer>(preferences, consentKey);
    ASSERT_TRUE(recognizer->isAvailable()) << "the en-us model is missing (pocketsphinx-en-us)";
    PulseAudioInput input;
    auto model = std::make_unique<CustomLanguageModel>(*recognizer, xdg.path(QStringLiteral("lm/triggers.bin")));
    const CustomLanguageModel* installedModel = model.get();
    // Whether the model the engine hands to its sessions holds the trigger.
    const auto installedHolds = [installedModel](const QString& trigger) {
        const auto config = installedModel->config();
        return config && std::any_of(config->triggers.begin(), config->triggers.end(), [&](const SpokenTrigger& t) {
            return t.written == trigger;
        });
    };
    SFSpeechRecognizerEngine engine(recognizer,
        std::make_unique<AudioTap>(input, nullptr, SystemClock::instance(), QtScheduler::instance()),
        std::make_unique<TriggerModelProvider>(std::move(model)), SystemClock::instance(), QtScheduler::instance());

    const auto make = [](const char* trigger, bool enabled) {
        return Phrase::make(QUuid::createUuid(), QString::fromUtf8(trigger), Action::toggleMute(), enabled, 0, 0,
            QDateTime::currentDateTimeUtc());
    };
    JSONPhraseStore store(xdg.path(QStringLiteral("config.json")));
    store.load();
    store.add(make("lock screen", true));
    store.add(make("open mail", false));

    // The page's other services are not used by a switch.
    struct Quiet final : ListeningControl {
        bool isListening() const override { return true; }
        const SpeechState& lastState() const override { return state; }
        void toggleListening() override {}
        void startListening() override {}
        void stopListening() override {}
        void beginPhraseRecording() override {}
        void endPhraseRecording() override {}
        SpeechState state = SpeechState::listening();
    } listening;
    struct NoRunner final : ActionRunner {
        QFuture<ActionResult> run(const Action&, std::int64_t) override
        {
            return QtFuture::makeReadyFuture(ActionResult::success());
        }
    } runner;
    FakePermissionState permissionState;
    const auto permissions = makePermissionManager(permissionState);
    const WindowContext context{store, runner, preferences, *permissions, listening, nullptr, engine, {}};

    engine.setContextualStrings(store.enabledTriggers());
    ASSERT_TRUE(eventually([&] { return installedHolds(QStringLiteral("lock screen")); }, 60'000))
        << "the first trigger model was not built";
    QStringList finals;
    QObject::connect(&engine, &SpeechEngine::textRecognized, [&](const RecognizedText& t) {
        if (t.isFinal)
            finals.push_back(t.text);
    });
    engine.start();
    ASSERT_EQ(engine.state(), SpeechState::listening());
    Speaker speaker;
    // The decoder's first utterance is its weakest: it is not the one tested.
    speaker.play(speaker.say(QStringLiteral("good morning"), QStringLiteral("warm-up")));
    ASSERT_TRUE(eventually([&] { return !finals.isEmpty(); }, 30'000));

    PhrasesPage page(context, {});
    page.resize(719, 680);
    page.show();
    PhraseRow* row = nullptr;
    for (PhraseRow* r : page.rows())
        if (r->phrase().trigger == QStringLiteral("open mail"))
            row = r;
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(engine.contextualStrings().contains(QStringLiteral("open mail")));
    ASSERT_FALSE(installedHolds(QStringLiteral("open mail")));
    QTest::mouseClick(row->toggle(), Qt::LeftButton);
    ASSERT_TRUE(store.phrases()[1].enabled);
    EXPECT_TRUE(engine.contextualStrings().contains(QStringLiteral("open mail")));
    ASSERT_TRUE(eventually([&] { return installedHolds(QStringLiteral("open mail")); }, 60'000))
        << "the switch did not rebuild the trigger model";

    // The old model has no "mail" at all, so hearing the trigger once shows
    // the switch reached the recogniser. The synthetic voice is not heard the
    // same way every time (the decoder adapts to what it heard before), so it
    // may say it three times, as a user would.
    finals.clear();
    const QString said = speaker.say(QStringLiteral("open mail"), QStringLiteral("switched-on"));
    bool heard = false;
    for (int attempt = 0; attempt < 3 && !heard; ++attempt) {
        speaker.play(said);
        heard = eventually([&] { return finals.contains(QStringLiteral("open mail")); }, 15'000);
    }
    EXPECT_TRUE(heard) << "finals: " << finals.join(" | ").toStdString();
    engine.stop();
}

} // namespace
} // namespace pm::test
