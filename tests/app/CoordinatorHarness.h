/*
 * Runs an AppCoordinator on fakes, a manual clock and preferences in a temporary folder, and gives
 * tests short steps to drive it. A test calls make() first, as the part pointers are null before
 * that, then usually listen(), and then say(), wait() or finishAction(), reading the calls with
 * take(). The coordinator is handed ownership of the fakes, and the raw pointers only let the test
 * reach them. Each driving step settles queued work before it returns.
 */
#pragma once

#include "AppFakes.h"
#include "app/AppCoordinator.h"
#include "base/Clock.h"
#include "base/Logger.h"
#include "base/Preferences.h"
#include "matcher/DefaultMatcher.h"
#include "support/FakePhraseStore.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace pm::test {

inline void ensureApplication()
{
    // Static because QCoreApplication keeps references to argc and argv, which must stay valid as
    // long as it exists. It is created once and left alive for the tests that follow.
    static int argc = 1;
    static char name[] = "app_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

// A phrase whose action names its trigger, so the runner's log shows which
// phrase ran.
inline Phrase phrase(const QString& trigger, std::optional<PhraseCompletion> completion = std::nullopt,
    bool enabled = true, std::int64_t postLaunchDelayMs = 0)
{
    // The id is derived from the trigger and the date is fixed, so equal triggers give equal ids
    // in each run. The trigger copy gets the address u:copy.
    return Phrase::make(QUuid::createUuidV5(QUuid(), trigger), trigger, Action::openURL(QStringLiteral("u:") + trigger),
        enabled, 0, postLaunchDelayMs, QDateTime::fromSecsSinceEpoch(1'690'000'000, Qt::UTC), std::move(completion));
}

// The coordinator on fakes and a manual clock. The preferences start empty
// and no defaults are registered beforehand: the coordinator must not depend
// on the launch order for them.
class CoordinatorHarness : public ::testing::Test {
protected:
    CoordinatorHarness() : preferences(dir.filePath(QStringLiteral("preferences.json")))
    {
        ensureApplication();
        LogStore::setStderrEnabled(false);
        LogStore::setMinimumLevel(LogLevel::debug);
        LogStore::setFilePath(dir.filePath(QStringLiteral("app.log")));
    }
    ~CoordinatorHarness() override
    {
        // Destroyed while the log file is still set, so messages from the shutdown go there. The
        // path is cleared next, before the temporary folder is removed.
        coordinator.reset();
        LogStore::setFilePath({});
    }

    void make(QList<Phrase> phrases = {phrase(QStringLiteral("copy")), phrase(QStringLiteral("paste"))})
    {
        auto engineOwned = std::make_unique<FakeSpeechEngine>(log);
        auto runnerOwned = std::make_unique<FakeRunner>(log);
        auto hudOwned = std::make_unique<FakeHUD>(log);
        auto watchOwned = std::make_unique<FakeMicWatch>(log);
        auto storeOwned = std::make_unique<FakePhraseStore>(std::move(phrases));
        storeOwned->loadResult = phraseFileLoad;
        // The raw pointers must be taken before the moves below, which leave these owners null.
        engine = engineOwned.get();
        runner = runnerOwned.get();
        hud = hudOwned.get();
        watch = watchOwned.get();
        store = storeOwned.get();
        CoordinatorParts parts;
        parts.permissions = makePermissionManager(permissions);
        parts.micWatch = std::move(watchOwned);
        parts.hud = std::move(hudOwned);
        parts.store = std::move(storeOwned);
        parts.engine = std::move(engineOwned);
        parts.runner = std::move(runnerOwned);
        parts.sounds = std::make_unique<FakeSounds>(log);
        // Keeps the two callbacks the coordinator hands over, so a test can call them as the
        // runner would.
        parts.bindRunner = [this](std::function<void()> toggle, std::function<void()> settings) {
            runnerToggle = std::move(toggle);
            runnerSettings = std::move(settings);
        };
        coordinator
            = std::make_unique<AppCoordinator>(CoordinatorEnvironment{clock, clock, preferences}, std::move(parts));
        // Work queued during the launch has to run before the log is taken, or it would show up
        // among the test's own calls.
        settle();
        launchCalls = std::exchange(log, {});
    }

    // Delivers queued stream items and finished futures, and runs what is due now.
    void settle()
    {
        // One delivery may queue another, so a single pass can fall short. Twenty rounds is a
        // fixed limit, not a check that nothing is left. Advancing by zero runs what is already
        // due without moving time.
        for (int i = 0; i < 20; ++i) {
            clock.advance(std::chrono::milliseconds(0));
            QCoreApplication::processEvents();
        }
    }
    void wait(int ms)
    {
        clock.advance(std::chrono::milliseconds(ms));
        settle();
    }
    void say(const QString& text, bool isFinal = true)
    {
        engine->say(text, isFinal);
        settle();
    }
    void finishAction(const ActionResult& result)
    {
        runner->finish(result);
        settle();
    }
    // The calls since the last take.
    CallLog take() { return std::exchange(log, {}); }

    // Listening on, with the calls that took cleared.
    void listen()
    {
        coordinator->startListening();
        // Checked before settling, so listening must be on as soon as startListening() returns.
        ASSERT_TRUE(coordinator->isListening());
        settle();
        log.clear();
    }

    std::vector<QString> logLines(const QString& category) const
    {
        std::vector<QString> lines;
        for (const LogEntry& entry : LogStore::recent(500, QStringLiteral("com.tallowmere.parlomatic")))
            if (entry.category == category)
                lines.push_back(entry.message);
        return lines;
    }
    bool logged(const QString& category, const QString& message) const
    {
        const auto lines = logLines(category);
        // The whole message must match, not a part of it.
        return std::find(lines.begin(), lines.end(), message) != lines.end();
    }

    // Declared first, so the folder exists before preferences takes a path in it and is removed
    // last. The coordinator is declared last, after the clock, log and permissions it uses.
    QTemporaryDir dir;
    Preferences preferences;
    ManualClock clock;
    CallLog log;
    // The calls the launch made, before make() cleared the log.
    CallLog launchCalls;
    // What the store's load found, for the next make().
    PhraseFileLoad phraseFileLoad;
    // Set its fields before make() to launch with, say, a denied microphone.
    FakePermissionState permissions;
    FakeSpeechEngine* engine = nullptr;
    FakeRunner* runner = nullptr;
    FakeHUD* hud = nullptr;
    FakeMicWatch* watch = nullptr;
    FakePhraseStore* store = nullptr;
    std::function<void()> runnerToggle;
    std::function<void()> runnerSettings;
    std::unique_ptr<AppCoordinator> coordinator;
};

} // namespace pm::test
