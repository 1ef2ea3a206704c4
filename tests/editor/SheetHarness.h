#pragma once

#include "EditorFakes.h"
#include "actions/ActionRunner.h"
#include "app/AppFakes.h"
#include "app/ListeningControl.h"
#include "app/WindowContext.h"
#include "base/Preferences.h"
#include "core/JSONPhraseStore.h"
#include "design/AnimationClock.h"
#include "editor/PhraseEditSheet.h"
#include "editor/PhraseEditorOptions.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPromise>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace pm::test {

// The queued events, deferred deletes included.
inline void flush()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// The queued events, then the animations run to their end on the tests'
// manual clock.
inline void settle()
{
    flush();
    if (auto* clock = dynamic_cast<ManualAnimationClock*>(&AnimationClock::defaultClock()))
        clock->advance(std::chrono::milliseconds(1500));
    flush();
}

// A stored phrase of the tests: enabled, 2 s cooldown, a fixed creation time.
inline Phrase stored(const QString& trigger, Action action)
{
    return Phrase::make(QUuid::createUuid(), trigger, std::move(action), true, 2.0, 300,
        QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC));
}

// Listening as the sheet's capture would drive it; counts the calls.
class FakeListening final : public ListeningControl {
public:
    bool isListening() const override { return listening; }
    const SpeechState& lastState() const override { return m_state; }
    void toggleListening() override { listening = !listening; }
    void startListening() override { listening = true; }
    void stopListening() override { listening = false; }
    void beginPhraseRecording() override { ++begun; }
    void endPhraseRecording() override { ++ended; }

    bool listening = false;
    int begun = 0;
    int ended = 0;

private:
    SpeechState m_state = SpeechState::idle();
};

// Records every run; finishes it at once with `result`, or leaves it
// running for the test to finish when `pending`.
class SheetRunner final : public ActionRunner {
public:
    QFuture<ActionResult> run(const Action& action, std::int64_t postLaunchDelayMs) override
    {
        actions.push_back(action);
        delays.push_back(postLaunchDelayMs);
        auto promise = std::make_shared<QPromise<ActionResult>>();
        promise->start();
        if (!pending) {
            promise->addResult(result);
            promise->finish();
        }
        m_running.push_back(promise);
        return promise->future();
    }
    void finishOldest(const ActionResult& with)
    {
        auto promise = m_running.front();
        m_running.pop_front();
        promise->addResult(with);
        promise->finish();
    }

    ActionResult result = ActionResult::success();
    bool pending = false;
    std::vector<Action> actions;
    std::vector<std::int64_t> delays;

private:
    std::deque<std::shared_ptr<QPromise<ActionResult>>> m_running;
};

// A capture the test speaks into; counts its ends.
class FakeCapture final : public TriggerCapturing {
public:
    using TriggerCapturing::TriggerCapturing;
    bool isRecording() const override { return m_recording; }
    void startRecording() override
    {
        ++starts;
        m_recording = true;
        emit recordingChanged(true);
        emit transcriptChanged(QString());
        emit triggerHeard(QString());
    }
    void stopRecording() override
    {
        ++stops;
        if (m_recording) {
            m_recording = false;
            emit recordingChanged(false);
        }
    }
    void hear(const QString& text)
    {
        emit transcriptChanged(text);
        emit triggerHeard(text.toLower());
    }

    int starts = 0;
    int stops = 0;

private:
    bool m_recording = false;
};

// A sheet over a real phrase file in a temporary folder, with the runner,
// listening and engine faked.
class SheetHarness : public ::testing::Test {
protected:
    SheetHarness()
        : preferences(dir.filePath(QStringLiteral("preferences.json")))
        , permissions(makePermissionManager(permissionState))
        , engine(log)
        , store(dir.filePath(QStringLiteral("config.json")))
    {
        store.load();
    }

    WindowContext context()
    {
        return WindowContext{store, runner, preferences, *permissions, listening, nullptr, engine, {}};
    }

    // A sheet whose Save stores through the store, as the window's does.
    std::unique_ptr<PhraseEditSheet> open(
        std::optional<Phrase> phrase, PhraseEditorOptions options = {}, SaveCallback onSave = {});

    QString fileText() const;
    // Options whose spoken capture is a fake, kept in `capture`.
    PhraseEditorOptions withFakeCapture()
    {
        PhraseEditorOptions options;
        options.makeCapture = [this](QObject* parent) {
            capture = new test::FakeCapture(parent);
            return capture;
        };
        return options;
    }

    // The sheet's animations run on this clock; the tests move it.
    ManualAnimationClock animations;
    ScopedAnimationClock scopedAnimations{animations};
    QTemporaryDir dir;
    Preferences preferences;
    FakePermissionState permissionState;
    std::unique_ptr<PermissionManager> permissions;
    CallLog log;
    FakeSpeechEngine engine;
    SheetRunner runner;
    FakeListening listening;
    JSONPhraseStore store;
    int cancels = 0;
    FakeCapture* capture = nullptr;
};

} // namespace pm::test
