#pragma once

#include "base/PreferenceKey.h"
#include "core/EngineTypes.h"
#include "platform/AudioInput.h"
#include "platform/AudioInputRoute.h"
#include "platform/SpeechRecognizer.h"
#include "speech/CustomModelProvider.h"

#include <QCoreApplication>
#include <QObject>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <vector>

namespace pm {

// The flag these tests hand to the input bypass; like the program's, absent means on.
inline const Pref<bool> bypassKey{"bypassEnabled", true};

// GoogleTest finds this by argument-dependent lookup and uses it to print states in failed
// expectations. The last branch takes whatever alternative is left and reads locale and progress,
// so a new alternative without those members stops the build here.
inline void PrintTo(const SpeechState& s, std::ostream* os)
{
    std::visit(
        [os](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, speech_states::Idle>)
                *os << "idle";
            else if constexpr (std::is_same_v<T, speech_states::Starting>)
                *os << "starting";
            else if constexpr (std::is_same_v<T, speech_states::Listening>)
                *os << "listening";
            else if constexpr (std::is_same_v<T, speech_states::Restarting>)
                *os << "restarting";
            else if constexpr (std::is_same_v<T, speech_states::Paused>)
                *os << "paused(" << static_cast<int>(v.reason) << ")";
            else if constexpr (std::is_same_v<T, speech_states::Error>)
                *os << "error(" << v.message.toStdString() << ")";
            else
                *os << "needsLocaleDownload(" << v.locale.toStdString() << ", " << v.progress << ")";
        },
        s.value);
}

} // namespace pm

namespace pm::test {

inline void ensureApp()
{
    // An application made by the test's main is kept, since Qt allows one at a time.
    if (!QCoreApplication::instance()) {
        // QCoreApplication holds a reference to argc and uses argv for as long as it lives, so
        // these are static like the application itself.
        static int argc = 1;
        static char name[] = "speech_test";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }
}

// A session that records what it was given. Its handler is called only when
// a test delivers something, directly, as the main-thread queue would.
class FakeSession final : public RecognitionSession {
public:
    FakeSession(RecognitionRequest request, SpeechRecognizer::Handler handler)
        : request(std::move(request))
        , m_handler(std::move(handler))
    {
    }
    // Late samples are counted and still stored: 160 samples after cancel() raise
    // appendsAfterEnd() by 1, for the call, and samples() by 160.
    void append(std::span<const std::int16_t> samples) override
    {
        std::lock_guard guard(m_mutex);
        if (m_cancelled || m_endedAudio)
            ++m_appendsAfterEnd;
        m_samples.insert(m_samples.end(), samples.begin(), samples.end());
    }
    void endAudio() override
    {
        std::lock_guard guard(m_mutex);
        m_endedAudio = true;
    }
    void cancel() override
    {
        std::lock_guard guard(m_mutex);
        m_cancelled = true;
    }
    // Sets the cancelled flag too, so isLive() turns false and later appends count as late;
    // m_handedOver is what tells this from a plain cancel().
    void handOver() override
    {
        std::lock_guard guard(m_mutex);
        m_cancelled = true;
        m_handedOver = true;
    }
    void useCustomModel(std::shared_ptr<const CustomModelConfig> model) override
    {
        std::lock_guard guard(m_mutex);
        m_modelsTaken.push_back(std::move(model));
    }

    // Delivers even to a cancelled session: results already on their way.
    void deliver(RecognitionUpdate update) { m_handler(update); }
    // The update's first field is the result and its second the error text; partial() and final()
    // leave the second empty, and error() the first.
    void partial(const QString& text, bool mayTrigger = true)
    {
        deliver({RecognitionResult{text, false, mayTrigger}, std::nullopt});
    }
    void final(const QString& text, bool mayTrigger = true)
    {
        deliver({RecognitionResult{text, true, mayTrigger}, std::nullopt});
    }
    void error(const QString& text = QStringLiteral("decoder failed")) { deliver({std::nullopt, text}); }

    // Returns a copy made under the lock, so the test can inspect it while another thread goes on
    // appending.
    std::vector<std::int16_t> samples() const
    {
        std::lock_guard guard(m_mutex);
        return m_samples;
    }
    bool isLive() const
    {
        std::lock_guard guard(m_mutex);
        return !m_cancelled && !m_endedAudio;
    }
    int appendsAfterEnd() const
    {
        std::lock_guard guard(m_mutex);
        return m_appendsAfterEnd;
    }
    bool handedOver() const
    {
        std::lock_guard guard(m_mutex);
        return m_handedOver;
    }
    // The models useCustomModel() gave it, in order.
    std::vector<std::shared_ptr<const CustomModelConfig>> modelsTaken() const
    {
        std::lock_guard guard(m_mutex);
        return m_modelsTaken;
    }

    const RecognitionRequest request;

private:
    // Called without holding m_mutex, so the handler may cancel or end this very session without
    // deadlocking.
    SpeechRecognizer::Handler m_handler;
    mutable std::mutex m_mutex;
    std::vector<std::int16_t> m_samples;
    bool m_endedAudio = false;
    bool m_cancelled = false;
    bool m_handedOver = false;
    int m_appendsAfterEnd = 0;
    std::vector<std::shared_ptr<const CustomModelConfig>> m_modelsTaken;
};

// The recogniser of the engine's sessions and of the trigger model's builds.
// Sessions: FakeSession above, started or refused as the test says. Builds:
// prepared from what they exported, counted, and held or made to fail.
class FakeRecognizer final : public SpeechRecognizer {
public:
    bool available = true;
    QString reason = QStringLiteral("Speech recognizer unavailable"); // while not available
    int failingStarts = 0; // the next n startSession() calls fail
    // Sessions stay here in starting order after they end, which lets a test deliver late results
    // to them. A refused start adds none.
    std::vector<std::shared_ptr<FakeSession>> sessions;
    // Atomic, like exports, because a build may run on another thread than the test that sets or
    // reads it.
    std::atomic<bool> failingExports = false;
    mutable std::atomic<int> exports = 0; // exports that succeeded

    SpeechAuthorization authorization() const override { return SpeechAuthorization::authorized; }
    void setConsent(bool) override {}
    bool isAvailable() const override { return available; }
    QString unavailableReason() const override { return available ? QString() : reason; }
    // Refusals are used up before any session is made: with failingStarts at 2, two calls fail and
    // the third adds the first session. The available flag is not consulted here.
    Result<std::shared_ptr<RecognitionSession>> startSession(
        const RecognitionRequest& request, QObject*, Handler handler) override
    {
        if (failingStarts > 0) {
            --failingStarts;
            return Result<std::shared_ptr<RecognitionSession>>::failure(QStringLiteral("model gone"));
        }
        auto session = std::make_shared<FakeSession>(request, std::move(handler));
        sessions.push_back(session);
        return std::shared_ptr<RecognitionSession>(session);
    }
    // A build whose words hold the held word waits here until release().
    Result<QList<Pronunciation>> pronunciationsFor(const QStringList& words) const override
    {
        std::unique_lock lock(m_buildMutex);
        // Set before the wait, so waitForABuild() returns even while this build is held.
        m_buildAsked = true;
        m_buildWake.notify_all();
        // Matches whole list elements: with "lock" held, {"zoom", "in"} passes and {"open",
        // "lock"} waits. An empty m_held lets any build through. A held build blocks its thread,
        // so release() has to come from another one.
        m_buildWake.wait(lock, [&] { return m_held.isEmpty() || !words.contains(m_held); });
        return QList<Pronunciation>{};
    }
    Status exportCustomModel(const CustomModelData&, const QString&) const override
    {
        if (failingExports)
            return failed(QStringLiteral("disk full"));
        ++exports;
        return succeeded();
    }
    // Nothing is read from disk. The triggers are carried over so that a test can tell which build
    // a model came from.
    Result<std::shared_ptr<const CustomModelConfig>> prepareCustomModel(
        const QString& path, const CustomModelData& data) const override
    {
        auto config = std::make_shared<CustomModelConfig>();
        config->modelFile = path;
        config->triggers = data.triggers;
        return std::shared_ptr<const CustomModelConfig>(config);
    }

    // Call this before the build asks for its words: one that has already passed the wait is not
    // stopped. No waiter is woken here.
    void hold(const QString& word)
    {
        std::lock_guard lock(m_buildMutex);
        m_held = word;
    }
    void release()
    {
        {
            // Cleared under the lock, so a build cannot check the old word and then fall asleep
            // after the notification has gone by.
            std::lock_guard lock(m_buildMutex);
            m_held.clear();
        }
        m_buildWake.notify_all();
    }
    // Until a build has asked for pronunciations.
    void waitForABuild() const
    {
        std::unique_lock lock(m_buildMutex);
        // There is no timeout, and m_buildAsked is not reset, so after the first build has asked,
        // later calls return at once.
        m_buildWake.wait(lock, [&] { return m_buildAsked; });
    }

    // Needs at least one successful startSession(), since back() on an empty vector is undefined.
    FakeSession& last() { return *sessions.back(); }
    int liveSessions() const
    {
        int n = 0;
        for (const auto& s : sessions)
            n += s->isLive() ? 1 : 0;
        return n;
    }

private:
    mutable std::mutex m_buildMutex;
    // Shared by held builds and waitForABuild(), hence notify_all(): waking a single thread could
    // pick the one whose condition is still false.
    mutable std::condition_variable m_buildWake;
    QString m_held;
    mutable bool m_buildAsked = false;
};

// Capture that the test drives: buffers and configuration changes come when
// the test says, on the test's thread.
class FakeAudioInput final : public AudioInput {
public:
    int failingStarts = 0;
    QString failure = QStringLiteral("Couldn't open the microphone: No such entity");
    // Counts attempts, refused ones included: with failingStarts at 1, two start() calls leave
    // starts at 2 and the input running.
    int starts = 0;
    int stops = 0;

    Status start(BufferHandler onBuffer) override
    {
        ++starts;
        // A refusal returns before m_handler is touched, so an input that was running keeps its
        // earlier handler.
        if (failingStarts > 0) {
            --failingStarts;
            return failed(failure);
        }
        std::lock_guard guard(m_mutex);
        m_handler = std::move(onBuffer);
        return succeeded();
    }
    // Waits for a feed() in progress on another thread, because feed() holds the mutex while the
    // handler runs. No buffer reaches the old handler after this returns.
    void stop() override
    {
        ++stops;
        std::lock_guard guard(m_mutex);
        m_handler = {};
    }
    bool isRunning() const override
    {
        std::lock_guard guard(m_mutex);
        return static_cast<bool>(m_handler);
    }
    void setConfigurationChangeHandler(QObject* context, std::function<void()> handler) override
    {
        // The context is tested for null and not kept: null removes the handler, whatever was
        // passed with it, but destroying the context later does not.
        m_changeHandler = context ? std::move(handler) : std::function<void()>{};
    }
    bool isObserved() const { return static_cast<bool>(m_changeHandler); }

    // Samples fed while stopped are dropped. The handler must not call start(), stop() or
    // isRunning() on this input, as the mutex is already held.
    void feed(const std::vector<std::int16_t>& samples, int rate = AudioInput::sampleRate, int channels = 1)
    {
        std::lock_guard guard(m_mutex);
        if (m_handler)
            m_handler(AudioBuffer{samples, rate, channels});
    }
    // Takes no lock, so the handler may stop and restart the input from here.
    void changeConfiguration()
    {
        if (m_changeHandler)
            m_changeHandler();
    }

private:
    mutable std::mutex m_mutex;
    BufferHandler m_handler;
    std::function<void()> m_changeHandler;
};

// Devices and a default the test sets; writes by the code under test are recorded.
class FakeInputRoute final : public AudioInputRoute {
public:
    QList<InputDevice> devices;
    std::optional<QString> defaultId;
    // Ids passed to setDefaultInputDevice(), in order and with repeats; switchDefault() adds
    // nothing here.
    QStringList writes;

    std::optional<QString> defaultInputDevice() override { return defaultId; }
    std::optional<InputDevice> device(const QString& id) override
    {
        for (const auto& d : devices)
            if (d.id == id)
                return d;
        return std::nullopt;
    }
    QList<InputDevice> inputDevices() override { return devices; }
    // Takes ids that are not in devices as well, and calls no listener; a test that wants the
    // change to be heard uses switchDefault().
    Status setDefaultInputDevice(const QString& id) override
    {
        writes.push_back(id);
        defaultId = id;
        return succeeded();
    }
    int addDefaultInputListener(QObject*, std::function<void()> handler) override
    {
        // Tokens count up from 1 and are not reused after a removal, so an old token cannot remove
        // a newer listener.
        m_listeners.emplace(m_next, std::move(handler));
        return m_next++;
    }
    void removeDefaultInputListener(int token) override { m_listeners.erase(token); }
    int listenerCount() const { return static_cast<int>(m_listeners.size()); }

    // The default changes from outside (the user, the system): listeners hear it.
    void switchDefault(const QString& id)
    {
        defaultId = id;
        // A listener may add or remove listeners while it runs, which could invalidate the
        // iteration over the map itself. One removed during the round is therefore still called in
        // that round.
        auto copy = m_listeners;
        for (auto& [token, fn] : copy)
            fn();
    }

private:
    std::map<int, std::function<void()>> m_listeners;
    int m_next = 1;
};

// Records the requests and builds nothing: after refresh() the model stays as it was until the
// test calls install().
class FakeModels final : public CustomModelProvider {
public:
    QList<QStringList> refreshes;
    int cancels = 0;
    std::shared_ptr<const CustomModelConfig> model;

    void refresh(const QStringList& triggers) override { refreshes.push_back(triggers); }
    void cancelBuild() override { ++cancels; }
    std::shared_ptr<const CustomModelConfig> config() const override { return model; }

    // A build completed with `next`.
    void install(std::shared_ptr<const CustomModelConfig> next)
    {
        // Stored before the notification, so a listener that calls config() gets the new model.
        model = std::move(next);
        notifyInstalled();
    }
};

} // namespace pm::test
