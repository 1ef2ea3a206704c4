#include "platform/linux/sphinx/SphinxRecognizer.h"

#include "base/Logger.h"
#include "base/Preferences.h"
#include "platform/AudioInput.h"
#include "platform/linux/sphinx/ModelExport.h"
#include "platform/linux/sphinx/ModelTrial.h"
#include "platform/linux/sphinx/Pronouncer.h"
#include "platform/linux/whisper/EveryUtterance.h"
#include "platform/linux/whisper/WhisperDecider.h"

#include <QPointer>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>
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
// the context's thread only; `ended` is set by the worker and read by append();
// the worker alone reads `request` once the session started, and changes its
// model when told to.
struct SessionState {
    RecognitionRequest request;
    QPointer<QObject> context;
    SpeechRecognizer::Handler handler;
    bool cancelled = false;
    std::atomic<bool> ended{false};
};

class SphinxRecognizer::Worker {
public:
    Worker(sphinx::DecoderSetup setup, const Clock& clock, std::optional<WhisperDecision> whisper)
        : m_setup(std::move(setup))
        , m_clock(clock)
        , m_whisperSetup(std::move(whisper))
        , m_thread([this] { run(); })
    {
    }

    QString state(bool wait)
    {
        std::unique_lock lock(m_mutex);
        if (wait)
            m_stateKnown.wait(lock, [this] { return !m_state.isEmpty(); });
        return m_state;
    }

    ~Worker()
    {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }

    // Starts and ends carry the time their owner asked for them: how soon
    // the worker gets to them changes nothing.
    struct Start {
        std::shared_ptr<SessionState> session;
        MonotonicTime at{};
    };
    struct Audio {
        std::shared_ptr<SessionState> session;
        std::vector<std::int16_t> samples;
    };
    struct End {
        std::shared_ptr<SessionState> session;
        bool handOver = false;
        MonotonicTime at{};
    };
    struct UseModel {
        std::shared_ptr<SessionState> session;
        std::shared_ptr<const CustomModelConfig> model;
    };
    using Job = std::variant<Start, Audio, End, UseModel>;

    MonotonicTime now() const { return m_clock.monotonicNow(); }

    void post(Job job)
    {
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
        }
        m_wake.notify_one();
    }

private:
    // Whisper loads before any session starts, on this thread: a second or
    // so that the program's thread must not wait for.
    void loadDecider()
    {
        QString state = QStringLiteral("PocketSphinx alone");
        if (m_whisperSetup) {
            QString error;
            if (auto model = whisper::WhisperModel::load(m_whisperSetup->files, &error)) {
                model->setNumberSpeller(m_whisperSetup->speller);
                m_decider = std::make_unique<whisper::Decider>(std::move(model));
                // Every trigger PocketSphinx hears in a final result is a
                // proposal; Whisper is the judge.
                m_setup.proposeEveryTrigger();
                state = QStringLiteral("PocketSphinx proposes, Whisper tiny.en decides");
                if (m_whisperSetup->everyUtterance) {
                    QString vadError;
                    m_every = whisper::EveryUtterance::create(*m_decider, m_whisperSetup->voiceDetector, {}, &vadError);
                    state += m_every ? QStringLiteral(" and hears every utterance")
                                     : QStringLiteral("; no voice detector for every utterance: %1").arg(vadError);
                }
            } else {
                state = QStringLiteral("PocketSphinx alone: Whisper is unusable: %1").arg(error);
            }
        }
        log().notice(QStringLiteral("Speech recogniser: %1"), {pub(state)});
        {
            std::lock_guard lock(m_mutex);
            m_state = state;
        }
        m_stateKnown.notify_all();
    }

    void run()
    {
        loadDecider();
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
        if (!m_decoder) {
            m_decoder = sphinx::Decoder::create(m_setup, error);
            if (m_decoder && !m_decoder->speechEndProblem().isEmpty())
                log().notice(QStringLiteral("No voice detector, utterances end by their loudness: %1"),
                    {pub(m_decoder->speechEndProblem())});
        }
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
            && job.at - m_held->at < heldUtteranceLifetime;
        m_held.reset();
        if (takeOver) {
            m_current = job.session;
            return;
        }
        if (m_decoder)
            m_decoder->abandon();
        m_current.reset();
        forgetKept();
        QString error;
        if (!ensureDecoder(&error))
            return fail(job.session, error);
        m_current = job.session;
        listenWith(job.session->request.customModel);
    }

    // Searches take effect with the next utterance: this one begins it.
    void listenWith(std::shared_ptr<const CustomModelConfig> model)
    {
        if (model) {
            QString error;
            if (!m_decoder->useCustomModel(model, &error)) {
                log().error(QStringLiteral("Custom model unusable, general model instead: %1"), {pub(error)});
                m_decoder->useGeneralModel();
            }
        } else {
            m_decoder->useGeneralModel();
        }
        m_searchModel = std::move(model);
        m_decoder->begin();
    }

    void handle(Audio& job)
    {
        if (job.session != m_current || !m_decoder)
            return;
        hearEveryUtterance(job.session, job.samples);
        decode(job.session, job.samples);
    }

    // Whisper's own utterances, ahead of PocketSphinx's results on the same
    // audio: a trigger it accepts reaches the session before a final ends it.
    void hearEveryUtterance(const std::shared_ptr<SessionState>& session, std::span<const std::int16_t> samples)
    {
        if (!m_every)
            return;
        m_every->setTriggers(session->request.dictation ? nullptr : session->request.customModel);
        for (RecognitionResult& r : m_every->feed(samples))
            deliver(session, {std::move(r), std::nullopt});
    }

    void decode(const std::shared_ptr<SessionState>& session, std::span<const std::int16_t> samples)
    {
        keep(samples);
        for (RecognitionResult& r : m_decoder->feed(samples, session->request.reportPartialResults)) {
            const bool final = r.isFinal;
            if (final)
                decide(session, r);
            if (m_every)
                m_every->hearOther(r);
            deliver(session, {std::move(r), std::nullopt});
            if (final) {
                m_current.reset();
                forgetKept();
                return;
            }
        }
        trimKept();
        // A model change that waited for the utterance under way to end.
        if (m_searchModel != session->request.customModel && !m_decoder->heardSpeech())
            switchModel(session);
    }

    // A final result holding a trigger, with Whisper loaded: the proposal
    // goes out at once (the display shows the trigger being matched), and
    // Whisper's hearing of the utterance decides whether the final fires.
    void decide(const std::shared_ptr<SessionState>& session, RecognitionResult& final)
    {
        const std::shared_ptr<const CustomModelConfig>& model = m_searchModel;
        if (!m_decider || !model || !final.mayTrigger || session->request.dictation)
            return;
        if (m_decider->triggers() != model->triggers)
            m_decider->setTriggers(model->triggers);
        const QList<int> proposed = m_decider->proposals(final.text);
        if (proposed.isEmpty())
            return;
        deliver(session, {RecognitionResult{final.text, false, false, true}, std::nullopt});
        QString error;
        final.mayTrigger = m_decider->confirms(m_decoder->utteranceAudio(), proposed, &error);
        if (!error.isEmpty())
            log().error(QStringLiteral("Whisper could not decide: %1"), {pub(error)});
    }

    void handle(End& job)
    {
        if (job.session != m_current || !m_decoder)
            return;
        m_current.reset();
        job.session->ended = true;
        if (job.handOver && m_decoder->canHandOver()) {
            m_held = Held{job.session->request.customModel, job.at};
            return;
        }
        forgetKept();
        // Whisper's utterance goes on into the session that takes over;
        // otherwise it is heard now, before PocketSphinx's final.
        if (m_every && !job.handOver) {
            if (auto accepted = m_every->finish())
                deliver(job.session, {std::move(*accepted), std::nullopt});
            m_every->restart();
        }
        auto final = m_decoder->finish();
        if (final) {
            decide(job.session, *final);
            if (m_every)
                m_every->hearOther(*final);
            deliver(job.session, {std::move(*final), std::nullopt});
        }
    }

    // A new model for the running session. The utterance under way is
    // decoded again with it, when no trigger acts twice by that; otherwise it
    // ends with the model it began with, and the new one follows it.
    void handle(UseModel& job)
    {
        if (job.session != m_current || !m_decoder)
            return;
        job.session->request.customModel = std::move(job.model);
        if (m_decoder->canReplay() && !m_keptOverflow)
            switchModel(job.session);
    }

    void switchModel(const std::shared_ptr<SessionState>& session)
    {
        const std::vector<std::int16_t> replay = std::exchange(m_kept, {});
        forgetKept();
        m_decoder->abandon();
        listenWith(session->request.customModel);
        // In capture's block size, so that the utterance ends where it would have.
        for (std::size_t at = 0; at < replay.size() && m_current == session; at += replayBlock)
            decode(session, {replay.data() + at, std::min(replayBlock, replay.size() - at)});
    }

    // The running utterance's audio, for a change of model: its last half
    // second while it has heard no speech, all of it from its speech on.
    // One longer than any trigger is not kept.
    void keep(std::span<const std::int16_t> samples)
    {
        if (!m_keptOverflow)
            m_kept.insert(m_kept.end(), samples.begin(), samples.end());
    }
    void trimKept()
    {
        if (!m_decoder->heardSpeech()) {
            m_keptOverflow = false;
            if (m_kept.size() > keptLeadSamples)
                m_kept.erase(m_kept.begin(), m_kept.end() - std::ptrdiff_t(keptLeadSamples));
        } else if (m_kept.size() > keptLimitSamples) {
            m_keptOverflow = true;
            m_kept.clear();
        }
    }
    void forgetKept()
    {
        m_kept.clear();
        m_keptOverflow = false;
    }

    // A rotation starts the next session in the same turn; one started
    // later begins afresh.
    static constexpr std::chrono::seconds heldUtteranceLifetime{1};
    static constexpr std::size_t keptLeadSamples = SpeechRecognizer::sampleRate / 2;
    static constexpr std::size_t keptLimitSamples = SpeechRecognizer::sampleRate * 10;
    static constexpr std::size_t replayBlock = AudioInput::blockFrames;
    struct Held {
        std::shared_ptr<const CustomModelConfig> model;
        MonotonicTime at;
    };

    sphinx::DecoderSetup m_setup; // worker thread only once it runs
    const Clock& m_clock;
    const std::optional<WhisperDecision> m_whisperSetup;
    std::unique_ptr<whisper::Decider> m_decider; // worker thread only
    std::unique_ptr<whisper::EveryUtterance> m_every; // worker thread only
    QString m_state; // under m_mutex
    std::condition_variable m_stateKnown;
    std::unique_ptr<sphinx::Decoder> m_decoder; // worker thread only
    std::shared_ptr<SessionState> m_current; // worker thread only
    std::shared_ptr<const CustomModelConfig> m_searchModel; // worker thread only: what the decoder listens with
    std::optional<Held> m_held; // worker thread only: an utterance left running for the next session
    std::vector<std::int16_t> m_kept; // worker thread only
    bool m_keptOverflow = false; // worker thread only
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

    // Not a cancel: an utterance that cannot be taken over ends with its
    // final result, which still reaches this session's handler.
    void handOver() override { end(true); }

    void useCustomModel(std::shared_ptr<const CustomModelConfig> model) override
    {
        if (m_state->ended || m_state->request.dictation)
            return;
        if (auto worker = m_worker.lock())
            worker->post(SphinxRecognizer::Worker::UseModel{m_state, std::move(model)});
    }

private:
    void end(bool handOver)
    {
        if (m_state->ended.exchange(true))
            return;
        if (auto worker = m_worker.lock())
            worker->post(SphinxRecognizer::Worker::End{m_state, handOver, worker->now()});
    }

    std::weak_ptr<SphinxRecognizer::Worker> m_worker;
    std::shared_ptr<SessionState> m_state;
};

} // namespace

SphinxRecognizer::SphinxRecognizer(Preferences& preferences, Pref<bool> consentKey, sphinx::DecoderSetup setup,
    const Clock& clock, std::optional<WhisperDecision> whisper)
    : m_preferences(preferences)
    , m_consentKey(std::move(consentKey))
    , m_setup(std::move(setup))
    , m_worker(std::make_shared<Worker>(m_setup, clock, std::move(whisper)))
{
}

QString SphinxRecognizer::engineState() const { return m_worker->state(false); }

QString SphinxRecognizer::waitForEngineState() const { return m_worker->state(true); }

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

bool SphinxRecognizer::isAvailable() const { return unavailableReason().isEmpty(); }

QString SphinxRecognizer::unavailableReason() const
{
    if (!sphinx::modelFilesExist(m_setup))
        return sphinx::missingModelText;
    if (sphinx::knownOutcome(sphinx::modelStamp(m_setup)) == sphinx::TrialOutcome::fails)
        return sphinx::damagedModelText;
    return {};
}

Result<std::shared_ptr<RecognitionSession>> SphinxRecognizer::startSession(
    const RecognitionRequest& request, QObject* context, Handler handler)
{
    using R = Result<std::shared_ptr<RecognitionSession>>;
    if (const QString reason = unavailableReason(); !reason.isEmpty())
        return R::failure(reason);
    if (!context)
        return R::failure(QStringLiteral("A recognition session needs a context object"));
    auto state = std::make_shared<SessionState>();
    state->request = request;
    if (request.dictation)
        state->request.customModel.reset(); // the general model, with its gate-free text
    state->context = context;
    state->handler = std::move(handler);
    m_worker->post(Worker::Start{state, m_worker->now()});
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
