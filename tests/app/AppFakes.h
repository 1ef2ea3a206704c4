/*
 * Lets tests drive the application code without a microphone, a desktop or real sounds. The
 * engine, runner, display, sound and watch fakes append a line for the calls they take to one
 * CallLog, held by reference, so the log must outlive them. The permission fakes read and write
 * one FakePermissionState instead. A test feeds input through extra methods such as publish(),
 * say(), finish() and measure(), then reads the log, the public fields or the state. Runs and
 * consent questions stay open until the test ends them.
 */
#pragma once

#include "actions/ActionRunner.h"
#include "app/HUDPresenting.h"
#include "app/MicUseWatch.h"
#include "app/PermissionManager.h"
#include "app/SoundPlaying.h"
#include "hud/LevelSource.h"
#include "speech/SpeechEngine.h"

#include <QPromise>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace pm::test {

// One log shared by every fake, so a test reads the order of the calls
// across engine, runner, display and sounds.
using CallLog = std::vector<std::string>;

inline std::string str(const QString& s) { return s.toStdString(); }

class FakeSpeechEngine final : public SpeechEngine {
public:
    explicit FakeSpeechEngine(CallLog& log) : m_log(log) {}

    void start() override
    {
        // Logged before the failure check, so a start that throws still shows in the log while
        // running keeps its old value.
        m_log.push_back("engine.start");
        if (failStart)
            throw SpeechEngineError("no capture source");
        running = true;
    }
    void stop() override
    {
        m_log.push_back("engine.stop");
        running = false;
        // Comes after running is cleared, so a slot connected directly to stateChanged already
        // finds the engine stopped.
        publish(SpeechState::idle());
    }
    SpeechState state() const override { return m_state; }
    EventStream<RecognizedText>& recognizedText() override { return m_text; }
    float amplitude() const override { return 0.25f; }
    void setContextualStrings(const QStringList& strings) override
    {
        // The hints become one entry: copy and paste read as "engine.hints copy|paste", and an
        // empty list leaves just the prefix with its trailing space.
        m_log.push_back("engine.hints " + str(strings.join(QLatin1Char('|'))));
    }
    // Only logs. Neither running nor the state changes, so a test that needs a new state after a
    // restart publishes it itself.
    void restart() override { m_log.push_back("engine.restart"); }
    QString modelProblem() const override { return m_modelProblem; }
    void setModelProblem(const QString& problem)
    {
        // Stored before the signal, which carries no value: a listener has to read modelProblem()
        // to learn the new text.
        m_modelProblem = problem;
        emit modelProblemChanged();
    }

    void publish(const SpeechState& state)
    {
        // Stored first, so a slot that calls state() gets the same value as the signal's argument.
        // Nothing compares old and new, so publishing an equal state emits again.
        m_state = state;
        emit stateChanged(state);
    }
    void say(const QString& text, bool isFinal = true)
    {
        // The time is the wall clock's, so it does not follow a manual clock the test advances.
        m_text.push({text, isFinal, QDateTime::currentDateTimeUtc()});
    }
    void firstBuffer() { emit firstAudioBuffer(); }

    // Set before start() to make it throw. It stays set, so later starts fail too until the test
    // clears it.
    bool failStart = false;
    bool running = false;

private:
    CallLog& m_log;
    SpeechState m_state = SpeechState::idle();
    QString m_modelProblem;
    EventStream<RecognizedText> m_text;
};

// Each run waits until the test finishes it, so a test decides when an
// action is done.
class FakeRunner final : public ActionRunner {
public:
    explicit FakeRunner(CallLog& log) : m_log(log) {}

    QFuture<ActionResult> run(const Action& action, std::int64_t postLaunchDelayMs) override
    {
        const auto* url = action.as<actions::OpenURL>();
        // Only an OpenURL action is logged by its address, others as a question mark. An address
        // of u:copy without delay reads "run u:copy delay=0".
        m_log.push_back(
            "run " + (url ? str(url->url) : std::string("?")) + " delay=" + std::to_string(postLaunchDelayMs));
        // Kept in the queue as well as giving the future, because a QPromise destroyed before
        // finish() cancels its future.
        auto promise = std::make_shared<QPromise<ActionResult>>();
        promise->start();
        m_running.push_back(promise);
        return promise->future();
    }

    // Finishes the oldest run still going.
    void finish(const ActionResult& result)
    {
        // Needs a run in the queue, since front() on an empty deque is undefined. With two runs
        // going, the first call ends the one started first.
        auto promise = m_running.front();
        // Removed before the result is set, so a continuation that reads running() or starts
        // another run no longer finds this one.
        m_running.pop_front();
        promise->addResult(result);
        promise->finish();
    }
    std::size_t running() const { return m_running.size(); }

private:
    CallLog& m_log;
    std::deque<std::shared_ptr<QPromise<ActionResult>>> m_running;
};

class FakeHUD final : public HUDPresenting {
public:
    explicit FakeHUD(CallLog& log) : m_log(log) {}

    void show(const QString& trigger, LevelSource* levels) override
    {
        // The " +levels" ending appears only for a non-null source, so the log tells the two kinds
        // of show apart.
        m_log.push_back("hud.show " + str(trigger) + (levels ? " +levels" : ""));
        lastLevels = levels;
        matching = false;
    }
    void showMatching(const QString& trigger) override
    {
        m_log.push_back("hud.matching " + str(trigger));
        matching = true;
    }
    // This and showHeard() leave matching alone, so a state or caption shown during matching does
    // not end it.
    void showState(const QString& message) override { m_log.push_back("hud.state " + str(message)); }
    void showHeard(const QString& caption) override { m_log.push_back("hud.heard " + str(caption)); }
    void showResult(const ActionResult& result) override
    {
        // Only the outcome is logged, not the failure's text; showFailure() is the call that logs
        // its message.
        m_log.push_back(result.isSuccess() ? "hud.result success" : "hud.result failure");
        matching = false;
    }
    void showFailure(const QString& message) override
    {
        m_log.push_back("hud.failure " + str(message));
        matching = false;
    }
    void collapse() override
    {
        m_log.push_back("hud.collapse");
        matching = false;
    }
    bool isShowingMatching() const override { return matching; }

    bool matching = false;
    // Borrowed from the last show() and not reset by collapse(), so it is usable only while that
    // source lives.
    LevelSource* lastLevels = nullptr;

private:
    CallLog& m_log;
};

class FakeSounds final : public SoundPlaying {
public:
    explicit FakeSounds(CallLog& log) : m_log(log) {}
    void playEventSound(const QString& name) override { m_log.push_back("sound " + str(name)); }
    void playCompletion(const PhraseCompletion& completion) override
    {
        // Only a system sound is logged by name. Custom sounds and spoken phrases both end up as
        // "completion other".
        if (const auto* s = completion.as<completions::SystemSound>())
            m_log.push_back("completion " + str(s->name));
        else
            m_log.push_back("completion other");
    }

private:
    CallLog& m_log;
};

class FakeMicWatch final : public MicUseWatch {
public:
    explicit FakeMicWatch(CallLog& log) : m_log(log) {}
    bool otherAppUsingMic() const override { return m_flag; }
    void start() override
    {
        m_log.push_back("watch.start");
        m_polling = true;
    }
    void stop() override
    {
        m_log.push_back("watch.stop");
        // The measured flag is left as it was, so otherAppUsingMic() still gives the last value
        // after polling ends.
        m_polling = false;
    }
    bool isPolling() const override { return m_polling; }

    // A measurement: publishes only a change, as the real watch does.
    void measure(bool value)
    {
        // The flag starts false, so a first measure(false) emits nothing, and true twice in a row
        // emits once. Polling is not checked here, so a measurement counts even while the watch is
        // stopped.
        if (value == m_flag)
            return;
        m_flag = value;
        emit otherAppUsingMicChanged(value);
    }

private:
    CallLog& m_log;
    bool m_flag = false;
    bool m_polling = false;
};

// Shared by reference between the host, prompt and panes fakes, so it must outlive the manager
// built on it. A test may change a field at any time and the host reports it at the next call. The
// defaults describe a machine where nothing needs asking.
struct FakePermissionState {
    PermissionStatus microphone = PermissionStatus::granted;
    PermissionStatus speech = PermissionStatus::granted;
    bool canPost = true;
    bool asksAgain = false; // the host's answer to asksAgainAfterRefusal()
    int promptsAsked = 0;
    // Grows in step with questions, so openPrompts[0] answers questions[0]. Calling an entry does
    // not remove it.
    std::vector<std::function<void(bool)>> openPrompts;
    std::vector<QList<PermissionKind>> questions; // what each prompt asked for
    std::vector<PermissionKind> panesOpened;
    // What the host says is missing for a restricted permission; none: a
    // setting restricts it.
    QString microphoneMissing;
    QString speechMissing;
    QString keysWay; // the host's postEventsWay()
    QString keysHelp; // its postEventsHelp()
    // When set, the desktop asks before keys may be posted: each question
    // stays open until the test answers it.
    bool desktopAsksForKeys = false;
    std::vector<std::function<void(bool)>> keyQuestions;
};

class FakePermissionHost final : public PermissionHost {
public:
    explicit FakePermissionHost(FakePermissionState& s) : m_s(s) {}
    PermissionStatus microphoneStatus() const override { return m_s.microphone; }
    PermissionStatus speechStatus() const override { return m_s.speech; }
    bool canPostEvents() const override { return m_s.canPost; }
    bool asksAgainAfterRefusal() const override { return m_s.asksAgain; }
    QString postEventsWay() const override { return m_s.keysWay; }
    QString postEventsHelp() const override { return m_s.keysHelp; }
    void askToPostEvents(std::function<void(bool)> done) override
    {
        // Without the desktop's question, done runs inside this call with the present canPost.
        // With it, nothing happens until the test calls the stored entry.
        if (m_s.desktopAsksForKeys)
            m_s.keyQuestions.push_back([this, done = std::move(done)](bool allowed) {
                // Set before done runs, so canPostEvents() already agrees with the answer. The
                // entry captures the host, so the manager that owns it must still exist when the
                // test answers.
                m_s.canPost = allowed;
                done(allowed);
            });
        else
            done(m_s.canPost);
    }
    void setMicrophoneConsent(bool agreed) override
    {
        // Written back to the shared state, so the next microphoneStatus() reports the answer,
        // whatever the status was before.
        m_s.microphone = agreed ? PermissionStatus::granted : PermissionStatus::denied;
    }
    void setSpeechConsent(bool agreed) override
    {
        m_s.speech = agreed ? PermissionStatus::granted : PermissionStatus::denied;
    }
    QString unavailableReason(PermissionKind kind) const override
    {
        // Kinds other than the microphone and speech get an empty reason.
        return kind == PermissionKind::microphone ? m_s.microphoneMissing
            : kind == PermissionKind::speech      ? m_s.speechMissing
                                                  : QString();
    }

private:
    FakePermissionState& m_s;
};

// Keeps every question open until the test answers it.
class FakeConsentPrompt final : public ConsentPrompt {
public:
    explicit FakeConsentPrompt(FakePermissionState& s) : m_s(s) {}
    void ask(const QList<PermissionKind>& kinds, std::function<void(bool)> answer) override
    {
        ++m_s.promptsAsked;
        m_s.questions.push_back(kinds);
        m_s.openPrompts.push_back(std::move(answer));
    }

private:
    FakePermissionState& m_s;
};

class FakePanes final : public SettingsPanes {
public:
    explicit FakePanes(FakePermissionState& s) : m_s(s) {}
    void open(PermissionKind kind) override { m_s.panesOpened.push_back(kind); }

private:
    FakePermissionState& m_s;
};

inline std::unique_ptr<PermissionManager> makePermissionManager(FakePermissionState& state)
{
    return std::make_unique<PermissionManager>(std::make_unique<FakePermissionHost>(state),
        std::make_unique<FakeConsentPrompt>(state), std::make_unique<FakePanes>(state));
}

} // namespace pm::test
