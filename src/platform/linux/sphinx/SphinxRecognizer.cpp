#include "platform/linux/sphinx/SphinxRecognizer.h"

#include "platform/Logger.h"
#include "platform/Preferences.h"
#include "platform/linux/sphinx/ModelExport.h"
#include "platform/linux/sphinx/Pronouncer.h"

#include <QPointer>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <variant>
#include <vector>

namespace pm {

namespace {

const Logger& log()
{
    static const Logger logger(QStringLiteral("parlomatic.speech"), QStringLiteral("recognizer"));
    return logger;
}

} // namespace

// What a session shares with the worker. `cancelled` is read and written on
// the context's thread only; `ended` is set by the worker and read by append().
struct SessionState {
    RecognitionRequest request;
    QPointer<QObject> context;
    SpeechRecognizer::Handler handler;
    bool cancelled = false;
    std::atomic<bool> ended{false};
};

class SphinxRecognizer::Worker {
public:
    explicit Worker(sphinx::DecoderSetup setup) : m_setup(std::move(setup)), m_thread([this] { run(); }) {}

    ~Worker()
    {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }

    struct Start {
        std::shared_ptr<SessionState> session;
    };
    struct Audio {
        std::shared_ptr<SessionState> session;
        std::vector<std::int16_t> samples;
    };
    struct End {
        std::shared_ptr<SessionState> session;
        bool handOver = false;
    };
    using Job = std::variant<Start, Audio, End>;

    void post(Job job)
    {
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
        }
        m_wake.notify_one();
    }

private:
    void run()
    {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_quit || !m_jobs.empty(); });
                if (m_quit)
                    return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            std::visit([this](auto& j) { handle(j); }, job);
        }
    }

    bool ensureDecoder(QString* error)
    {
        if (!m_decoder)
            m_decoder = sphinx::Decoder::create(m_setup, error);
        return m_decoder != nullptr;
    }

    void deliver(const std::shared_ptr<SessionState>& session, RecognitionUpdate update)
    {
        if (update.result && update.result->isFinal)
            session->ended = true;
        if (update.error)
            session->ended = true;
        QObject* context = session->context.data();
        if (!context)
            return;
        QMetaObject::invokeMethod(
            context,
            [session, update = std::move(update)] {
                if (!session->cancelled && session->handler)
                    session->handler(update);
            },
            Qt::QueuedConnection);
    }

    void fail(const std::shared_ptr<SessionState>& session, const QString& error)
    {
        log().error(QStringLiteral("Recognition failed: %1"), {pub(error)});
        deliver(session, {std::nullopt, error});
        if (m_current == session)
            m_current.reset();
    }

    void handle(Start& job)
    {
        // A session handed its utterance over: the next one, started at once
        // with the same model, takes it, so that words spoken across a
        // rotation are heard whole.
        const bool takeOver = m_held && m_held->model == job.session->request.customModel
            && std::chrono::steady_clock::now() - m_held->since < heldUtteranceLifetime;
        m_held.reset();
        if (takeOver) {
            m_current = job.session;
            return;
        }
        if (m_decoder)
            m_decoder->abandon();
        m_current.reset();
        QString error;
        if (!ensureDecoder(&error))
            return fail(job.session, error);
        const RecognitionRequest& request = job.session->request;
        if (request.customModel) {
            if (!m_decoder->useCustomModel(request.customModel, &error)) {
                log().error(QStringLiteral("Custom model unusable, general model instead: %1"), {pub(error)});
                m_decoder->useGeneralModel();
            }
        } else {
            m_decoder->useGeneralModel();
        }
        m_current = job.session;
        m_decoder->begin();
    }

    void handle(Audio& job)
    {
        if (job.session != m_current || !m_decoder)
            return;
        for (RecognitionResult& r : m_decoder->feed(job.samples, job.session->request.reportPartialResults)) {
            const bool final = r.isFinal;
            deliver(job.session, {std::move(r), std::nullopt});
            if (final) {
                m_current.reset();
                return;
            }
        }
    }

    void handle(End& job)
    {
        if (job.session != m_current || !m_decoder)
            return;
        m_current.reset();
        job.session->ended = true;
        if (job.handOver && m_decoder->canHandOver()) {
            m_held = Held{job.session->request.customModel, std::chrono::steady_clock::now()};
            return;
        }
        auto final = m_decoder->finish();
        if (final)
            deliver(job.session, {std::move(*final), std::nullopt});
    }

    // A rotation starts the next session in the same turn; one started
    // later begins afresh.
    static constexpr std::chrono::seconds heldUtteranceLifetime{1};
    struct Held {
        std::shared_ptr<const CustomModelConfig> model;
        std::chrono::steady_clock::time_point since;
    };

    sphinx::DecoderSetup m_setup;
    std::unique_ptr<sphinx::Decoder> m_decoder; // worker thread only
    std::shared_ptr<SessionState> m_current; // worker thread only
    std::optional<Held> m_held; // worker thread only: an utterance left running for the next session
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_quit = false;
    std::thread m_thread; // last: starts after the fields above exist
};

namespace {

class SphinxSession final : public RecognitionSession {
public:
    SphinxSession(std::weak_ptr<SphinxRecognizer::Worker> worker, std::shared_ptr<SessionState> state)
        : m_worker(std::move(worker))
        , m_state(std::move(state))
    {
    }
    ~SphinxSession() override { cancel(); }

    void append(std::span<const std::int16_t> samples) override
    {
        if (m_state->ended || samples.empty())
            return;
        if (auto worker = m_worker.lock())
            worker->post(SphinxRecognizer::Worker::Audio{m_state, {samples.begin(), samples.end()}});
    }

    void endAudio() override { end(false); }

    void cancel() override
    {
        m_state->cancelled = true;
        end(false);
    }

    void handOver() override
    {
        m_state->cancelled = true;
        end(true);
    }

private:
    void end(bool handOver)
    {
        if (m_state->ended.exchange(true))
            return;
        if (auto worker = m_worker.lock())
            worker->post(SphinxRecognizer::Worker::End{m_state, handOver});
    }

    std::weak_ptr<SphinxRecognizer::Worker> m_worker;
    std::shared_ptr<SessionState> m_state;
};

} // namespace

SphinxRecognizer::SphinxRecognizer(Preferences& preferences, Pref<bool> consentKey, sphinx::DecoderSetup setup)
    : m_preferences(preferences)
    , m_consentKey(std::move(consentKey))
    , m_setup(std::move(setup))
    , m_worker(std::make_shared<Worker>(m_setup))
{
}

SphinxRecognizer::~SphinxRecognizer() = default;

SpeechAuthorization SphinxRecognizer::authorization() const
{
    if (!m_preferences.contains(m_consentKey.name()))
        return SpeechAuthorization::notDetermined;
    if (!m_consentKey.read(m_preferences))
        return SpeechAuthorization::denied;
    return isAvailable() ? SpeechAuthorization::authorized : SpeechAuthorization::restricted;
}

void SphinxRecognizer::setConsent(bool agreed) { m_consentKey.write(m_preferences, agreed); }

bool SphinxRecognizer::isAvailable() const { return sphinx::modelFilesExist(m_setup); }

Result<std::shared_ptr<RecognitionSession>> SphinxRecognizer::startSession(
    const RecognitionRequest& request, QObject* context, Handler handler)
{
    using R = Result<std::shared_ptr<RecognitionSession>>;
    if (!isAvailable())
        return R::failure(QStringLiteral("Speech model not found at %1").arg(m_setup.acousticModel));
    if (!context)
        return R::failure(QStringLiteral("A recognition session needs a context object"));
    auto state = std::make_shared<SessionState>();
    state->request = request;
    state->context = context;
    state->handler = std::move(handler);
    m_worker->post(Worker::Start{state});
    return R(std::shared_ptr<RecognitionSession>(std::make_shared<SphinxSession>(m_worker, state)));
}

Result<QList<Pronunciation>> SphinxRecognizer::pronunciationsFor(const QStringList& words) const
{
    // On the caller's thread: espeak-ng takes a second for a few dozen words
    // in every accent, and the worker must keep decoding meanwhile.
    return sphinx::lackingPronunciations(m_setup.dictionary, words);
}

Status SphinxRecognizer::exportCustomModel(const CustomModelData& data, const QString& path) const
{
    return sphinx::writeBinaryModel(data.arpa, path);
}

Result<std::shared_ptr<const CustomModelConfig>> SphinxRecognizer::prepareCustomModel(
    const QString& path, const CustomModelData& data) const
{
    using R = Result<std::shared_ptr<const CustomModelConfig>>;
    if (Status loaded = sphinx::checkBinaryModel(path); !loaded)
        return R::failure(loaded.error());
    auto config = std::make_shared<CustomModelConfig>();
    config->modelFile = path;
    config->pronunciations = data.pronunciations;
    config->triggers = data.triggers;
    return R(std::shared_ptr<const CustomModelConfig>(std::move(config)));
}

} // namespace pm
