/*
 * Plays recorded speech through one of several recogniser arrangements, chosen by name, and
 * reports which phrases fired, when, and at what CPU cost. Setting up fills a small table of
 * closures over PocketSphinx, a decoder cut by a voice detector, Whisper, or a mix of them; the
 * run loop calls only those closures. It feeds capture-sized blocks, hands the results to a
 * matcher and follows the engine's rules for ending and restarting sessions. The clock moves with
 * the audio, not with the work, so CPU time is measured apart and added to latencies. Setting up
 * must succeed before a run, and decoders and clock carry on from case to case.
 */
#include "BenchEngine.h"

#include "base/Clock.h"
#include "base/Preferences.h"
#include "matcher/DefaultMatcher.h"
#include "platform/AudioInput.h"
#include "platform/linux/moonshine/MoonshineDecoder.h"
#include "platform/linux/sphinx/ModelExport.h"
#include "platform/linux/sphinx/Pronouncer.h"
#include "platform/linux/sphinx/SphinxDecoder.h"
#include "platform/linux/whisper/EveryUtterance.h"
#include "platform/linux/whisper/WhisperCheck.h"
#include "platform/linux/whisper/WhisperDecider.h"
#include "speech/CommonWords.h"
#include "speech/CustomLanguageModel.h"
#include "speech/SessionSlot.h"
#include "speech/TriggerSet.h"
#include "support/FakePhraseStore.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace pm::bench {

namespace {

using namespace std::chrono_literals;

// The custom-model build asks these of the recogniser; here they run on the
// benchmark's own decoder, so that no second decoder adds to the memory.
class DecoderBackedRecognizer final : public SpeechRecognizer {
public:
    // Holds a reference only: the decoder must outlive this object, which setUp keeps on its stack
    // while the model or the pronunciations are made.
    explicit DecoderBackedRecognizer(sphinx::Decoder& decoder) : m_decoder(decoder) {}
    SpeechAuthorization authorization() const override { return SpeechAuthorization::authorized; }
    void setConsent(bool) override {}
    bool isAvailable() const override { return true; }
    // Sessions are not opened through this class, since run drives the decoder through m_listener;
    // a caller that tries gets a failure instead of a silent session.
    Result<std::shared_ptr<RecognitionSession>> startSession(const RecognitionRequest&, QObject*, Handler) override
    {
        return Result<std::shared_ptr<RecognitionSession>>::failure(QStringLiteral("not used"));
    }
    Result<QList<Pronunciation>> pronunciationsFor(const QStringList& words) const override
    {
        return sphinx::lackingPronunciations(m_decoder.setup().dictionary, words, accents);
    }
    // Baselines take the dictionary as it is, with only the words it lacks.
    bool accents = true;
    Status exportCustomModel(const CustomModelData& data, const QString& path) const override
    {
        return sphinx::writeBinaryModel(data.arpa, path);
    }
    // Checks the model file before anything refers to it, then joins its path with the
    // pronunciations and triggers it was built from. The configuration carries the path, not the
    // contents, so the file has to stay where it is until it is loaded.
    Result<std::shared_ptr<const CustomModelConfig>> prepareCustomModel(
        const QString& path, const CustomModelData& data) const override
    {
        if (Status s = sphinx::checkBinaryModel(path); !s)
            return Result<std::shared_ptr<const CustomModelConfig>>::failure(s.error());
        auto c = std::make_shared<CustomModelConfig>();
        c->modelFile = path;
        c->pronunciations = data.pronunciations;
        c->triggers = data.triggers;
        return std::shared_ptr<const CustomModelConfig>(c);
    }

private:
    sphinx::Decoder& m_decoder;
};

// Compute is this thread's CPU time, not the wall clock's: on a machine busy
// with other work the wall clock would count their time as the recogniser's.
double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// CPU time summed over every thread of the process, so it can grow faster than real time. run uses
// it when Whisper has more than one thread, whose work threadSeconds would miss.
double processSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// An unset or empty variable gives the fallback; text without a leading number reads as 0. Callers
// that need an integer cast the result, so 350.9 becomes 350, and switches compare it with 0.
double envDouble(const char* name, double fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? std::atof(v) : fallback;
}

// How the voice detector cuts utterances: the product's, or the variables'.
moonshine::Segmenting segmenting()
{
    // Starts from the defaults and passes each field as its own fallback, so a variable that is
    // not set leaves its field alone.
    moonshine::Segmenting seg;
    seg.speechStart = float(envDouble("PARLOMATIC_BENCH_VAD_START", seg.speechStart));
    seg.speechGoOn = float(envDouble("PARLOMATIC_BENCH_VAD_GO_ON", seg.speechGoOn));
    seg.endSilenceMs = int(envDouble("PARLOMATIC_BENCH_END_MS", seg.endSilenceMs));
    seg.longestMs = int(envDouble("PARLOMATIC_BENCH_LONGEST_MS", seg.longestMs));
    return seg;
}

// What the run loop drives: the PocketSphinx decoder or the Moonshine one.
struct Listener {
    // Starts a fresh session; run calls it at the start of a case and at each rotation that does
    // not hand speech over.
    std::function<void()> begin;
    // Takes one block of 16 kHz samples and returns the results it brought, in the order the
    // matcher must see them.
    std::function<std::vector<RecognitionResult>(std::span<const std::int16_t>)> feed;
    // Drops whatever is under way; run calls it once a case is over.
    std::function<void()> abandon;
    // When true, a rotation may skip begin, and the speech under way simply goes on into the next
    // session.
    std::function<bool()> canHandOver;
    // One line of detail about a final result with this text; called only while tracing, straight
    // after the feed that gave the result.
    std::function<QString(const QString&)> traced;
};

// The closures in m_listener and those given to the decoders capture this, so an Engine must stay
// at one address; create holds it by pointer. Members are declared so that what others refer to
// comes first: m_dir before m_prefs, m_clock before m_matchClock.
class Engine final : public BenchEngine {
public:
    Engine(QString name, const QList<Phrase>& phrases)
        : m_name(std::move(name))
        , m_store(phrases)
        , m_matchClock(m_clock)
        , m_prefs(m_dir.filePath("prefs.json"))
    {
        m_prefs.registerDefault(m_holdOffKey.name(), m_holdOffKey.defaultValue());
        m_store.load();
    }

    // Picks the arrangement by name. Moonshine and Whisper alone return early and leave m_decoder
    // null. The rest create the PocketSphinx decoder, give it a model, a grammar or keywords, and
    // write the description; the union and the checked engine then replace the listener's
    // closures, so they must come last. An unknown name is noticed only once the decoder exists.
    // On failure *error tells why, and the half-built Engine is to be thrown away.
    bool setUp(QString* error)
    {
        if (m_name == QLatin1String("moonshine"))
            return setUpMoonshine(error);
        if (m_name == QLatin1String("whisper"))
            return setUpWhisperAlone(error);
        // Whisper on every utterance, its triggers checked by a second
        // hearing; alone, or joined with PocketSphinx proposing and Whisper
        // deciding. PocketSphinx runs where it is one of the hearings.
        const bool checked = m_name == QLatin1String("whisper-checked") || m_name == QLatin1String("whisper-union");
        // With unprompted evidence, the default, nothing would ask PocketSphinx for its opinion,
        // so this path leaves it out and its cost with it.
        if (m_name == QLatin1String("whisper-checked") && m_evidence == QLatin1String("unprompted"))
            return setUpChecked(error);
        // True for the three names in which PocketSphinx and Whisper both listen; it decides the
        // loose proposing set-up, the loading of Whisper and the wrapped feed below.
        const bool decided = m_name == QLatin1String("parlomatic-whisper") || checked;
        sphinx::DecoderSetup setup;
        // Tuning knobs for design runs; the defaults are the product's.
        setup.customLanguageWeight = float(envDouble("PARLOMATIC_BENCH_LW", setup.customLanguageWeight));
        setup.customFinalLanguageWeight
            = float(envDouble("PARLOMATIC_BENCH_FINAL_LW", setup.customFinalLanguageWeight));
        setup.customBeam = envDouble("PARLOMATIC_BENCH_BEAM", setup.customBeam);
        setup.customWordBeam = envDouble("PARLOMATIC_BENCH_WBEAM", setup.customWordBeam);
        setup.customPhoneBeam = envDouble("PARLOMATIC_BENCH_PBEAM", setup.customPhoneBeam);
        setup.customLastPhoneBeam = envDouble("PARLOMATIC_BENCH_LPBEAM", setup.customLastPhoneBeam);
        setup.topGaussians = int(envDouble("PARLOMATIC_BENCH_TOPN", setup.topGaussians));
        setup.endSilenceFrames = int(envDouble("PARLOMATIC_BENCH_END_FRAMES", setup.endSilenceFrames));
        setup.voiceEndMs = int(envDouble("PARLOMATIC_BENCH_VOICE_END", setup.voiceEndMs));
        setup.maxExtraWords = int(envDouble("PARLOMATIC_BENCH_EXTRA_WORDS", setup.maxExtraWords));
        // A bool goes through envDouble as 1 or 0, so true without a variable becomes 1.0 and,
        // compared with 0, true again.
        setup.triggersInFinalsOnly = envDouble("PARLOMATIC_BENCH_FINALS_ONLY", setup.triggersInFinalsOnly) != 0;
        setup.alonePosterior = envDouble("PARLOMATIC_BENCH_ALONE_POSTERIOR", setup.alonePosterior);
        setup.inSentencePosterior = envDouble("PARLOMATIC_BENCH_SENTENCE_POSTERIOR", setup.inSentencePosterior);
        setup.slowestFramesPerPhone = int(envDouble("PARLOMATIC_BENCH_SLOWEST", setup.slowestFramesPerPhone));
        setup.inSentenceAcoustic = envDouble("PARLOMATIC_BENCH_SENTENCE_ACOUSTIC", setup.inSentenceAcoustic);
        setup.denoise = envDouble("PARLOMATIC_BENCH_DENOISE", setup.denoise) != 0;
        setup.keywordThreshold = envDouble("PARLOMATIC_BENCH_KWS_THRESHOLD", setup.keywordThreshold);
        setup.phoneLoop = envDouble("PARLOMATIC_BENCH_PHONE_LOOP", setup.phoneLoop) != 0;
        setup.phoneLanguageWeight = float(envDouble("PARLOMATIC_BENCH_LOOP_LW", setup.phoneLanguageWeight));
        setup.alonePhoneLoop = envDouble("PARLOMATIC_BENCH_ALONE_LOOP", setup.alonePhoneLoop);
        setup.inSentencePhoneLoop = envDouble("PARLOMATIC_BENCH_SENTENCE_LOOP", setup.inSentencePhoneLoop);
        // The order matters: the gate's rules are copied while setup still has the product's
        // values, because the next call loosens setup itself. Taken afterwards, m_productGate
        // would judge by the loosened rules and no longer tell the product's own acceptances
        // apart.
        if (decided) {
            // PocketSphinx proposes every trigger it hears; Whisper decides,
            // looser where the product's own gate would let the trigger act.
            m_productRules = setup.gateRules();
            setup.proposeEveryTrigger();
            if (!loadWhisper(error))
                return false;
        }
        // Split at single spaces with empty parts dropped, so two spaces in a row do no harm, but
        // an argument cannot itself contain a space, quoted or not.
        if (const char* extra = std::getenv("PARLOMATIC_BENCH_PS_ARGS"))
            setup.extraArguments = QString::fromUtf8(extra).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        m_decoder = sphinx::Decoder::create(setup, error);
        if (!m_decoder)
            return false;
        // A missing voice detector does not stop the run; it is reported here, and the description
        // then shows voice_end_ms=0 instead of the configured value.
        if (!m_decoder->speechEndProblem().isEmpty())
            std::fprintf(stderr, "speech-bench: no voice detector: %s\n", qPrintable(m_decoder->speechEndProblem()));
        // Plain PocketSphinx listening. The modes below overwrite single entries and rely on the
        // others staying as set here.
        m_listener = {[this] { m_decoder->begin(); },
            [this](std::span<const std::int16_t> s) { return m_decoder->feed(s); }, [this] { m_decoder->abandon(); },
            [this] { return m_decoder->canHandOver(); }, [this](const QString& text) { return traced(text); }};

        // One cleaned list feeds the decider, the gates and the language model, so all of them
        // judge the same triggers.
        const QStringList cleaned = cleanTriggers(m_store.enabledTriggers());
        const QList<SpokenTrigger> spoken = spokenTriggers(cleaned);
        DecoderBackedRecognizer recognizer(*m_decoder);
        recognizer.accents = envDouble("PARLOMATIC_BENCH_ACCENTS", 1) != 0;
        if (decided) {
            // The decider must know the triggers before the first feed, because decide turns a
            // hypothesis into trigger numbers through it.
            m_decider->setTriggers(spoken);
            m_productGate = sphinx::TriggerGate(spoken, m_productRules);
            m_listener.feed = [this](std::span<const std::int16_t> s) { return decide(m_decoder->feed(s)); };
            // An early decision belongs to its utterance.
            m_listener.begin = [this] {
                m_early.reset();
                m_pendingPartial.reset();
                m_decoder->begin();
            };
        }
        // These engines listen with a language model built from the triggers and padded with
        // common English words; the baselines in the other branch do without it.
        if (m_name == QLatin1String("parlomatic") || decided) {
            TriggerModelShape shape;
            shape.paddingMass = envDouble("PARLOMATIC_BENCH_PAD_MASS", shape.paddingMass);
            shape.backoffMass = envDouble("PARLOMATIC_BENCH_BACKOFF", shape.backoffMass);
            QStringList padding = commonEnglishWords();
            // Keeps the first n common words. The fallback is the whole length, so an unset
            // variable keeps them all, and 0 builds the model without padding.
            padding = padding.mid(0, int(envDouble("PARLOMATIC_BENCH_PAD_WORDS", padding.size())));
            auto model = CustomLanguageModel::build(
                recognizer, cleaned, m_dir.filePath(QStringLiteral("lm/triggers.bin")), padding, shape);
            if (!model) {
                *error = model.error();
                return false;
            }
            // Kept beyond this block because setUpUnion gives the same model to the
            // every-utterance pipeline.
            m_triggerModel = model.value();
            if (!m_decoder->useCustomModel(model.value(), error))
                return false;
            // Each arg call fills the lowest number still open, not the leftmost marker: the first
            // goes to lw=%1, the fifth to final_lw=%5, and the tenth, the name, to engine=%10 at
            // the front. A value added in the middle shifts all that follow.
            m_describe = QStringLiteral("engine=%10 lw=%1 final_lw=%5 beams=%6/%7/%8/%9 pad_words=%2 "
                                        "pad_mass=%3 backoff=%4")
                             .arg(setup.customLanguageWeight)
                             .arg(padding.size())
                             .arg(shape.paddingMass)
                             .arg(shape.backoffMass)
                             .arg(setup.customFinalLanguageWeight)
                             .arg(setup.customBeam)
                             .arg(setup.customWordBeam)
                             .arg(setup.customPhoneBeam)
                             .arg(setup.customLastPhoneBeam)
                             .arg(m_name);
            m_describe += QStringLiteral(" accents=%1").arg(recognizer.accents);
        } else {
            QStringList words;
            for (const SpokenTrigger& t : spoken)
                words.append(t.spokenWords);
            // Overrides the default, whatever PARLOMATIC_BENCH_ACCENTS says, which only the
            // custom-model engines honour.
            recognizer.accents = false;
            auto missing = recognizer.pronunciationsFor(words);
            if (!missing) {
                *error = missing.error();
                return false;
            }
            // Must come before the grammar or the keyword list is set, since PocketSphinx can
            // search only for words that its dictionary holds.
            m_decoder->addPronunciations(missing.value());
            // Stays true for the general model, whose call reports no result; the other two set it
            // and have filled *error when it is false.
            bool ok = true;
            if (m_name == QLatin1String("general"))
                m_decoder->useGeneralModel();
            else if (m_name == QLatin1String("grammar"))
                ok = m_decoder->useGrammar(spoken, error);
            else if (m_name == QLatin1String("kws"))
                ok = m_decoder->useKeywords(spoken, error);
            else {
                *error = QStringLiteral("unknown engine %1 (parlomatic, parlomatic-whisper, whisper, whisper-checked, "
                                        "whisper-union, general, grammar, kws, moonshine)")
                             .arg(m_name);
                return false;
            }
            if (!ok)
                return false;
            // Baselines report every trigger they hear, in its written form.
            m_decoder->setGate(sphinx::TriggerGate(spoken, {}));
            m_describe = QStringLiteral("engine=%1").arg(m_name);
            if (m_name == QLatin1String("kws"))
                m_describe += QStringLiteral(" threshold=%1").arg(setup.keywordThreshold);
        }
        if (!setup.extraArguments.isEmpty())
            m_describe += QLatin1Char(' ') + setup.extraArguments.join(QLatin1Char(' '));
        // Describes setup as it stands now, so for engines where Whisper decides these are the
        // values after proposeEveryTrigger, not those in m_productRules. As above, arg order
        // follows the marker numbers: topn=%5 takes the fifth value.
        m_describe += QStringLiteral(" topn=%5 end_frames=%1 extra_words=%2 finals_only=%3 denoise=%4 "
                                     "posterior=%6/%7 slowest=%8 sentence_acoustic=%9")
                          .arg(setup.endSilenceFrames)
                          .arg(setup.maxExtraWords)
                          .arg(setup.triggersInFinalsOnly)
                          .arg(setup.denoise)
                          .arg(setup.topGaussians)
                          .arg(setup.alonePosterior)
                          .arg(setup.inSentencePosterior)
                          .arg(setup.slowestFramesPerPhone)
                          .arg(setup.inSentenceAcoustic);
        if (setup.voiceEndMs > 0)
            m_describe += QStringLiteral(" voice_end_ms=%1")
                              .arg(m_decoder->speechEndProblem().isEmpty() ? setup.voiceEndMs : 0);
        if (decided)
            m_describe += QStringLiteral(" whisper_threads=%1 early_decision=%2 early_stable_ms=%4 loose_edits=%3")
                              .arg(m_whisperThreads)
                              .arg(int(m_earlyDecision))
                              .arg(m_looseEdits)
                              .arg(m_earlyStableMs);
        if (setup.phoneLoop)
            m_describe += QStringLiteral(" phone_loop=1 loop_lw=%1 loop_floors=%2/%3")
                              .arg(setup.phoneLanguageWeight)
                              .arg(setup.alonePhoneLoop)
                              .arg(setup.inSentencePhoneLoop);
        // Both calls wrap the finished decoder and extend m_describe, so they follow everything
        // else. Only whisper-checked with sphinx or either as its evidence gets to the second one.
        if (m_name == QLatin1String("whisper-union"))
            return setUpUnion(error);
        return checked ? setUpChecked(error) : true;
    }

    // The Moonshine model behind its voice detector, the triggers' words
    // checked by the same gate, on the model's own confidences.
    bool setUpMoonshine(QString* error)
    {
        const moonshine::Segmenting seg = segmenting();
        const moonshine::ModelFiles files = moonshine::ModelFiles::find();
        m_moonshine = moonshine::Decoder::create(files, seg, error);
        if (!m_moonshine) {
            *error = QStringLiteral("moonshine: %1 (scripts/install-speech-model)").arg(*error);
            return false;
        }
        m_moonshine->setNumberSpeller(numberWords);
        // Starts from the defaults of GateRules rather than from a DecoderSetup, though the same
        // variables override them as for PocketSphinx.
        sphinx::GateRules rules;
        rules.maxExtraWords = int(envDouble("PARLOMATIC_BENCH_EXTRA_WORDS", rules.maxExtraWords));
        rules.alonePosterior = envDouble("PARLOMATIC_BENCH_ALONE_POSTERIOR", rules.alonePosterior);
        rules.inSentencePosterior = envDouble("PARLOMATIC_BENCH_SENTENCE_POSTERIOR", rules.inSentencePosterior);
        const QStringList cleaned = cleanTriggers(m_store.enabledTriggers());
        m_moonshine->setGate(sphinx::TriggerGate(spokenTriggers(cleaned), rules));
        // The bias takes the cleaned, written triggers, while the gate above takes their spoken
        // form.
        const double bias = envDouble("PARLOMATIC_BENCH_BIAS", moonshine::defaultBias);
        m_moonshine->setBias(cleaned, bias);
        m_listener = {[this] { m_moonshine->begin(); },
            [this](std::span<const std::int16_t> s) { return m_moonshine->feed(s); },
            [this] { m_moonshine->abandon(); }, [this] { return m_moonshine->canHandOver(); },
            [this](const QString& text) {
                // Each word is written with its confidence to three decimals, for example
                // open:0.912.
                QStringList words;
                for (const moonshine::TranscribedWord& w : m_moonshine->finalWords())
                    words.append(QStringLiteral("%1:%2").arg(w.text).arg(w.confidence, 0, 'f', 3));
                // The two texts go in through one arg call, which fills %2 and %3 in a single
                // pass. Chained calls would take a marker such as %3 inside the transcript for a
                // place to fill.
                return QStringLiteral("at=%1 text=%2 words=%3")
                    .arg(m_clock.wallNow().toMSecsSinceEpoch())
                    .arg(text, words.join(QLatin1Char(' ')));
            }};
        m_describe = QStringLiteral("engine=moonshine model=%1 vad=%2/%3 end_ms=%4 longest_ms=%5 extra_words=%6 "
                                    "posterior=%7/%8 bias=%9")
                         .arg(files.folder)
                         .arg(seg.speechStart)
                         .arg(seg.speechGoOn)
                         .arg(seg.endSilenceMs)
                         .arg(seg.longestMs)
                         .arg(rules.maxExtraWords)
                         .arg(rules.alonePosterior)
                         .arg(rules.inSentencePosterior)
                         .arg(bias);
        return true;
    }

    // Fills m_decider and m_whisperFolder, or sets *error and leaves both untouched. The caller
    // still has to give the decider its triggers.
    bool loadWhisper(QString* error)
    {
        const whisper::ModelFiles files = whisper::ModelFiles::find();
        auto model = whisper::WhisperModel::load(files, error, m_whisperThreads);
        if (!model) {
            *error = QStringLiteral("whisper: %1 (scripts/install-whisper-model)").arg(*error);
            return false;
        }
        // Has to happen before the model is moved into the decider, after which this pointer is
        // null.
        model->setNumberSpeller(numberWords);
        m_decider = std::make_unique<whisper::Decider>(std::move(model));
        m_whisperFolder = files.folder;
        return true;
    }

    // A final result that holds a trigger is a proposal: Whisper hears the
    // utterance's audio and the trigger acts only if it hears it too. With
    // the early decision, a partial result that holds a trigger starts
    // Whisper on the audio so far, as on a thread beside the recogniser,
    // and a final that proposes the same triggers takes its hearing if it
    // agrees. Where the product's gate would let the trigger act, Whisper's
    // words may differ from it by a few letters.
    std::vector<RecognitionResult> decide(std::vector<RecognitionResult> results)
    {
        // Whisper hears a partial's audio once the partial has stood for a
        // while: on audio cut inside a word the prompt completes it ("full
        // spee..." is "full screen").
        startEarlyWhenStable();
        std::vector<RecognitionResult> out;
        for (RecognitionResult& r : results) {
            // Partials pass through unchanged. With the early decision on, each one replaces the
            // pending partial and starts its wait again, so only text that no newer partial has
            // followed is heard early.
            if (!r.isFinal) {
                if (m_earlyDecision)
                    m_pendingPartial = Pending{r.text, m_now};
                out.push_back(std::move(r));
                continue;
            }
            // The utterance is over, so its last partial must not start a hearing any more.
            m_pendingPartial.reset();
            // A final that the gate already refused gets an empty list and is passed on as it is,
            // without costing a Whisper run.
            const QList<int> proposed = r.mayTrigger ? m_decider->proposals(r.text) : QList<int>{};
            // Cleared for every final, so that traced does not attach the decision on an earlier
            // one.
            m_decisionTrace.clear();
            if (proposed.isEmpty()) {
                m_early.reset();
                out.push_back(std::move(r));
                continue;
            }
            // The proposal goes out ahead of the final it belongs to, so the matcher learns of it
            // before Whisper's verdict. The text is copied here because r is moved only at the end
            // of the loop.
            out.push_back({r.text, false, false, true});
            // Whisper gets leeway only where the product would have fired by itself. With
            // PARLOMATIC_BENCH_LOOSE_EDITS=2, two letters may differ when the gate accepts and
            // none when it refuses; the default is 0 for both.
            const bool gateAccepts = productGateAccepts();
            const int edits = gateAccepts ? m_looseEdits : 0;
            bool reused = false;
            // The early hearing counts only if it was made for exactly the same triggers and
            // agrees with them. An early hearing that disagrees settles nothing: Whisper then
            // hears the whole utterance again.
            if (m_early && m_early->proposed == proposed && m_decider->agrees(m_early->heard, proposed, edits)) {
                r.mayTrigger = true;
                reused = true;
                // Audio time that the final has to wait. A hearing begun at 2.0 s that took 0.6 s
                // is ready at 2.6 s: a final at 2.4 s waits 200 ms, while one at 2.9 s gives a
                // negative number and max keeps what was there.
                m_waitMs = std::max(m_waitMs, (m_early->readyAt - m_now) * 1000);
                m_heard = m_early->heard;
            } else {
                QString error;
                // Runs inside the feed that run is timing, so this hearing counts in full towards
                // both compute and latency.
                r.mayTrigger = m_decider->confirms(m_decoder->utteranceAudio(), proposed, &error, edits);
                if (!error.isEmpty())
                    std::fprintf(stderr, "speech-bench: %s\n", qPrintable(error));
                m_heard = m_decider->lastTranscript();
            }
            // A hearing serves one final at most; the next utterance must not inherit it.
            m_early.reset();
            if (m_trace) {
                QStringList heard;
                for (const moonshine::TranscribedWord& w : m_heard.words)
                    heard << w.text;
                // Starts with a space because traced appends it directly to its own line. The
                // words are joined with underscores, so that a space still separates the fields.
                m_decisionTrace = QStringLiteral(" decision gate=%1 early=%2 kept=%3 no_speech=%4 logp=%5 whisper=%6")
                                      .arg(int(gateAccepts))
                                      .arg(int(reused))
                                      .arg(int(r.mayTrigger))
                                      .arg(m_heard.noSpeech, 0, 'f', 3)
                                      .arg(m_heard.logProbability, 0, 'f', 3)
                                      .arg(heard.join(QLatin1Char('_')));
            }
            out.push_back(std::move(r));
        }
        // Called a second time for partials that came with this very block. With the default wait
        // of 0 ms they are heard at once; with a longer wait they have to stand until a later
        // block.
        startEarlyWhenStable();
        return out;
    }

    // Does nothing unless the early decision is on, as m_pendingPartial is set only then. With a
    // wait of 300 ms, a partial from 2.00 s is heard at the first block that ends at 2.30 s or
    // later, and is then forgotten so that it is heard once.
    void startEarlyWhenStable()
    {
        if (m_pendingPartial && m_now - m_pendingPartial->since >= m_earlyStableMs / 1000.0) {
            startEarly(m_pendingPartial->text);
            m_pendingPartial.reset();
        }
    }

    // The product's gate on the final result just heard.
    bool productGateAccepts() const
    {
        const QList<sphinx::HeardWord> heard = m_decoder->finalWords();
        QStringList words;
        for (const sphinx::HeardWord& w : heard)
            words << w.text;
        // The lambda lends the local list by reference, so the gate may call it only during this
        // call.
        return m_productGate.shape(words, true, [&] { return heard; }).mayTrigger;
    }

    // Despite the idea of a thread beside the recogniser, the hearing runs right here and blocks.
    // Its CPU time is booked aside and turned into the audio time at which a parallel run would
    // have ended.
    void startEarly(const QString& partial)
    {
        const QList<int> proposed = m_decider->proposals(partial);
        // New text that proposes the same triggers does not start Whisper again; the first hearing
        // stands until its final comes or a restart drops it.
        if (proposed.isEmpty() || (m_early && m_early->proposed == proposed))
            return;
        const double started = threadSeconds();
        QString error;
        // The verdict is ignored on purpose. Only the transcript is kept, and decide judges it
        // against the final's triggers, with the leeway known by then.
        m_decider->confirms(m_decoder->utteranceAudio(), proposed, &error);
        const double spent = threadSeconds() - started;
        // run subtracts this from the latency but leaves it in the compute total, since the work
        // was done either way.
        m_asideSeconds += spent;
        m_early = Early{proposed, m_decider->lastTranscript(), m_now + spent};
    }

    // Pipeline B: the voice detector cuts utterances, Whisper transcribes
    // each with the phrase list as its prompt; PocketSphinx is off.
    bool setUpWhisperAlone(QString* error)
    {
        if (!loadWhisper(error))
            return false;
        const moonshine::Segmenting seg = segmenting();
        const QStringList cleaned = cleanTriggers(m_store.enabledTriggers());
        const QList<SpokenTrigger> spoken = spokenTriggers(cleaned);
        m_decider->setTriggers(spoken);
        // A plain pointer for the closure below; m_decider keeps the ownership and must not be
        // replaced while m_moonshine may still transcribe.
        whisper::Decider* decider = m_decider.get();
        auto transcribe
            = [decider](std::span<const float> audio, QList<moonshine::TranscribedWord>& words, QString* err) {
                  whisper::Transcript t;
                  if (!decider->transcribe(audio, t, err))
                      return false;
                  // Silence is a successful transcription with no words, not an error, so the
                  // decoder carries on and no trigger can be found in it.
                  words = t.silent() ? QList<moonshine::TranscribedWord>{} : t.words;
                  return true;
              };
        // Uses the Moonshine decoder for its segmenting only: it gets the voice detector's files,
        // and the closure takes the place of its speech model.
        m_moonshine = moonshine::Decoder::create(moonshine::ModelFiles::findVoiceDetector(), transcribe, seg, error);
        if (!m_moonshine) {
            *error = QStringLiteral("voice detector: %1 (scripts/install-speech-model)").arg(*error);
            return false;
        }
        m_moonshine->setGate(sphinx::TriggerGate(spoken, {}));
        m_listener = {[this] { m_moonshine->begin(); },
            [this](std::span<const std::int16_t> s) { return m_moonshine->feed(s); },
            [this] { m_moonshine->abandon(); }, [this] { return m_moonshine->canHandOver(); },
            [this](const QString& text) {
                return QStringLiteral("at=%1 text=%2").arg(m_clock.wallNow().toMSecsSinceEpoch()).arg(text);
            }};
        m_describe = QStringLiteral("engine=whisper model=%1 vad=%2/%3 end_ms=%4 longest_ms=%5")
                         .arg(m_whisperFolder)
                         .arg(seg.speechStart)
                         .arg(seg.speechGoOn)
                         .arg(seg.endSilenceMs)
                         .arg(seg.longestMs);
        return true;
    }

    // Whisper on every utterance the voice detector cuts, a trigger in its
    // prompted transcript acting only when a second hearing holds it too
    // (PARLOMATIC_BENCH_EVIDENCE: unprompted, sphinx or either). With
    // PocketSphinx set up, it listens to the same audio beside the detector;
    // in the union its proposals also go to Whisper as pipeline A's do, and
    // what either pipeline accepts fires.
    bool setUpChecked(QString* error)
    {
        // Where PocketSphinx takes part, setUp has already loaded Whisper; loading it again would
        // put a second model in memory.
        if (!m_decider && !loadWhisper(error))
            return false;
        const moonshine::Segmenting seg = segmenting();
        const QList<SpokenTrigger> spoken = spokenTriggers(cleanTriggers(m_store.enabledTriggers()));
        m_decider->setTriggers(spoken);
        whisper::CheckRules rules;
        rules.mostNoSpeech = envDouble("PARLOMATIC_BENCH_NO_SPEECH", rules.mostNoSpeech);
        // The unprompted second hearing is used for every evidence setting except sphinx, which
        // relies on PocketSphinx alone.
        rules.unprompted = m_evidence != QLatin1String("sphinx");
        rules.leastLikeness = envDouble("PARLOMATIC_BENCH_LIKENESS", rules.leastLikeness);
        const bool sphinxEvidence = m_decoder && m_evidence != QLatin1String("unprompted");
        // Called from within m_moonshine->feed for each utterance cut. The rules are captured by
        // value because the closure outlives this function.
        auto transcribe = [this, rules, sphinxEvidence](
                              std::span<const float> audio, QList<moonshine::TranscribedWord>& words, QString* err) {
            // Where the utterance began, in seconds fed, less the slack. With 10.0 s fed and
            // 32,000 samples of audio, that is 10.0 - 2.0 - 0.5 = 7.5, so a PocketSphinx final
            // noted at 7.6 s counts and one at 7.4 s does not.
            const double start = m_fedSeconds - double(audio.size()) / 16000.0 - sphinxSlackSeconds;
            whisper::OtherHearing other;
            if (sphinxEvidence)
                other = [this, start](int trigger) { return sphinxHeard(trigger, start); };
            whisper::CheckedHearing h;
            // For sweeps: every hearing runs, each traced.
            if (!whisper::hearChecked(*m_decider, audio, rules, m_sweep ? whisper::OtherHearing{} : other, h, err))
                return false;
            // In a sweep hearChecked was given no other hearing, so its result is counted here
            // afterwards. This must precede mayTrigger, which is read on the next lines.
            if (m_sweep && other)
                h.confirmedByOther = int(std::count_if(h.held.begin(), h.held.end(), other));
            // The decoder takes only words from this closure, so the verdict travels beside them
            // in this member, which the feed closure reads once m_moonshine->feed is back.
            m_checkedMay = h.mayTrigger();
            words = h.prompted.silent() ? QList<moonshine::TranscribedWord>{} : h.prompted.words;
            // Only utterances in which a trigger was held get a trace; the others clear the text
            // left by an earlier one.
            if (m_trace)
                m_lastCheck = h.held.isEmpty() ? QString() : checkedTrace(h);
            return true;
        };
        m_moonshine = moonshine::Decoder::create(moonshine::ModelFiles::findVoiceDetector(), transcribe, seg, error);
        if (!m_moonshine) {
            *error = QStringLiteral("voice detector: %1 (scripts/install-speech-model)").arg(*error);
            return false;
        }
        m_moonshine->setGate(sphinx::TriggerGate(spoken, {}));
        // Each hearing starts its next utterance as soon as one ends, so a
        // rotation hands both over; a fresh session drops what they heard.
        m_listener = {[this] {
                          if (m_decoder) {
                              m_decoder->abandon();
                              m_decoder->begin();
                          }
                          m_moonshine->abandon();
                          m_moonshine->begin();
                      },
            [this](std::span<const std::int16_t> s) {
                std::vector<RecognitionResult> out;
                // PocketSphinx gets the block first, so that its hypotheses are up to date when
                // the detector cuts an utterance and asks for them.
                if (m_decoder) {
                    for (const RecognitionResult& r : m_decoder->feed(s))
                        noteSphinx(r);
                    if (!m_decoder->inUtterance())
                        m_decoder->begin();
                }
                // Has to grow before m_moonshine->feed, because the closure above counts back from
                // it to find the utterance's start.
                m_fedSeconds += double(s.size()) / 16000.0;
                // Starts at false for each block, so a verdict on an earlier utterance cannot let
                // a later result act.
                m_checkedMay = false;
                for (RecognitionResult& r : m_moonshine->feed(s)) {
                    // A trigger needs both the gate's consent and the checked hearing's.
                    r.mayTrigger = r.mayTrigger && m_checkedMay;
                    // Remembered so that traced can tell whether the stored check belongs to the
                    // final it is asked about.
                    m_lastCheckText = r.text;
                    out.push_back(std::move(r));
                }
                if (!m_moonshine->inUtterance())
                    m_moonshine->begin();
                return out;
            },
            [this] {
                if (m_decoder)
                    m_decoder->abandon();
                m_moonshine->abandon();
                // Forgets what PocketSphinx heard, or a trigger from this case could confirm one
                // in the next. m_fedSeconds is not reset and runs on across cases.
                m_sphinxFinals.clear();
                m_sphinxPartial.clear();
            },
            [] { return true; },
            [this](const QString& text) {
                QString check;
                if (text == m_lastCheckText) {
                    // Taken out as it is used, so that the same check is not printed for a later
                    // final with equal text.
                    check = std::exchange(m_lastCheck, {});
                    m_lastCheckText.clear();
                }
                return QStringLiteral("at=%1 text=%2%3")
                    .arg(m_clock.wallNow().toMSecsSinceEpoch())
                    .arg(text, check.isEmpty() ? check : QLatin1Char(' ') + check);
            }};
        // With PocketSphinx in play its settings are already in m_describe and stay at the front;
        // without it the line starts here.
        const QString head = m_decoder ? m_describe + QLatin1Char(' ') : QStringLiteral("engine=%1 ").arg(m_name);
        m_describe = head
            + QStringLiteral("model=%1 vad=%2/%3 end_ms=%4 longest_ms=%5 evidence=%6 no_speech=%7")
                  .arg(m_whisperFolder)
                  .arg(seg.speechStart)
                  .arg(seg.speechGoOn)
                  .arg(seg.endSilenceMs)
                  .arg(seg.longestMs)
                  .arg(m_evidence)
                  .arg(rules.mostNoSpeech);
        return true;
    }

    // The union as the program runs it: PocketSphinx proposing and Whisper
    // deciding, and beside it Whisper on every utterance the voice detector
    // cuts, its triggers checked by a second hearing.
    bool setUpUnion(QString* error)
    {
        whisper::CheckRules rules;
        rules.mostNoSpeech = envDouble("PARLOMATIC_BENCH_NO_SPEECH", rules.mostNoSpeech);
        rules.leastLikeness = envDouble("PARLOMATIC_BENCH_LIKENESS", rules.leastLikeness);
        rules.other = m_evidence != QLatin1String("unprompted");
        rules.unprompted = m_evidence != QLatin1String("sphinx");
        // Works with the same decider that decide uses, so one loaded Whisper model serves both
        // pipelines.
        m_every = whisper::EveryUtterance::create(*m_decider, moonshine::ModelFiles::findVoiceDetector(), rules, error);
        if (!m_every) {
            *error = QStringLiteral("voice detector: %1 (scripts/install-speech-model)").arg(*error);
            return false;
        }
        // Needs the trigger model that setUp stored before it called this.
        m_every->setTriggers(m_triggerModel);
        // PocketSphinx's finals end the sessions; after a fired phrase a
        // fresh session drops what both heard.
        m_listener.begin = [this] {
            m_decoder->abandon();
            m_decoder->begin();
            m_every->restart();
        };
        m_listener.feed = [this](std::span<const std::int16_t> s) {
            // Results of the checked pipeline come first in each block, ahead of PocketSphinx's,
            // and the matcher takes them in that order.
            std::vector<RecognitionResult> out = m_every->feed(s);
            for (RecognitionResult& r : decide(m_decoder->feed(s))) {
                // Lets the every-utterance pipeline know what PocketSphinx and Whisper settled on,
                // as evidence for its own triggers. It must come before r is moved away.
                m_every->hearOther(r);
                out.push_back(std::move(r));
            }
            // The next session's fresh start, which leaves Whisper's
            // utterance under way alone.
            if (!m_decoder->inUtterance())
                m_decoder->begin();
            return out;
        };
        m_listener.canHandOver = [] { return true; };
        m_listener.abandon = [this] {
            m_decoder->abandon();
            m_every->restart();
        };
        m_describe += QStringLiteral(" every_utterance=1 evidence=%1 no_speech=%2 likeness=%3")
                          .arg(m_evidence)
                          .arg(rules.mostNoSpeech)
                          .arg(rules.leastLikeness);
        return true;
    }

    // PocketSphinx's hypotheses, kept for the check of Whisper's triggers.
    void noteSphinx(const RecognitionResult& r)
    {
        // A proposal repeats the text of the final that follows it, so noting it would count the
        // same speech twice.
        if (r.proposal)
            return;
        if (!r.isFinal) {
            m_sphinxPartial = r.text;
            return;
        }
        m_sphinxPartial.clear();
        // Stamped with the audio fed before the current block, since m_fedSeconds grows only after
        // PocketSphinx's results have been noted.
        m_sphinxFinals.push_back({m_fedSeconds, r.text});
        // Keeps the sixteen latest finals, so that a long recording does not make the list and
        // each search through it grow.
        while (m_sphinxFinals.size() > 16)
            m_sphinxFinals.erase(m_sphinxFinals.begin());
    }

    // Whether PocketSphinx heard the trigger in speech that ended after `since`.
    bool sphinxHeard(int trigger, double since) const
    {
        // The unfinished hypothesis counts too, because PocketSphinx may end its utterance later
        // than the voice detector does. It has no time stamp and is not compared with since.
        if (m_decoder->heardSpeech() && m_decider->proposals(m_sphinxPartial).contains(trigger))
            return true;
        return std::any_of(m_sphinxFinals.begin(), m_sphinxFinals.end(),
            [&](const auto& f) { return f.first >= since && m_decider->proposals(f.second).contains(trigger); });
    }

    // Puts one checked hearing on one line. Words are joined with underscores so that a space
    // separates fields, a dash stands for an unprompted hearing that did not run, and the count
    // for by_sphinx=%8 is the last argument though kept=%7 is printed after it.
    static QString checkedTrace(const whisper::CheckedHearing& h)
    {
        auto text = [](const QList<moonshine::TranscribedWord>& words) {
            QStringList out;
            for (const moonshine::TranscribedWord& w : words)
                out << w.text;
            return out.join(QLatin1Char('_'));
        };
        return QStringLiteral("prompted=%1 no_speech=%2 logp=%3 unprompted=%4 likeness=%5 held=%6 by_sphinx=%8 kept=%7")
            .arg(text(h.prompted.words))
            .arg(h.prompted.noSpeech, 0, 'f', 2)
            .arg(h.prompted.logProbability, 0, 'f', 2)
            .arg(h.unprompted ? text(h.unprompted->words) : QStringLiteral("-"))
            .arg(h.leastLikeness, 0, 'f', 2)
            .arg(h.held.size())
            .arg(int(h.mayTrigger()))
            .arg(h.confirmedByOther);
    }

    QString describe() const override { return m_describe; }

    QString traced(const QString& text) const
    {
        // Each word becomes text:posterior:frames:phones:acoustic, with the phone loop's score
        // added only if there is one, for example open:0.950:32:4:-12.5 or the same with :-3.0 at
        // its end.
        QStringList words;
        for (const sphinx::HeardWord& w : m_decoder->finalWords())
            words.append(QStringLiteral("%1:%2:%3:%4:%5%6")
                             .arg(w.text)
                             .arg(w.posterior, 0, 'f', 3)
                             .arg(w.frames)
                             .arg(w.phones)
                             .arg(w.acoustic, 0, 'f', 1)
                             .arg(w.loop ? QStringLiteral(":%1").arg(*w.loop, 0, 'f', 1) : QString()));
        return QStringLiteral("at=%1 text=%2 words=%3")
                   .arg(m_clock.wallNow().toMSecsSinceEpoch())
                   .arg(text, words.join(QLatin1Char(' ')))
            + m_decisionTrace;
    }

    // Plays one recording and answers what fired. Times in the outcome are seconds from the start
    // of this case, although m_clock runs on from earlier ones. A negative speechEndSeconds means
    // there is no speech end to measure from, and latencyMs then stays empty.
    CaseOutcome run(const Audio& audio, double speechEndSeconds) override
    {
        CaseOutcome outcome;
        // A new matcher for each case, while the store, the clock and the decoders are shared with
        // the cases before it.
        DefaultMatcher matcher(m_store, m_matchClock, m_clock, m_prefs, m_holdOffKey);
        const QDateTime caseStart = m_clock.wallNow();
        auto audioTime = [&](const QDateTime& t) { return double(caseStart.msecsTo(t)) / 1000.0; };

        // Engine state, in audio seconds.
        double lastRotation = 0;
        // Negative means that no rotation is waiting; otherwise the audio time at which it falls
        // due.
        double deferredRotation = -1;
        bool deferredHandOver = false;
        double nextTick = 45;
        // False from a final result until the next rotation; blocks that arrive meanwhile are
        // collected in kept.
        bool listening = true;
        m_listener.begin();
        // As the engine and the recogniser do: the timer's and a final
        // result's rotations hand speech under way to the next session where
        // the recogniser can, a restart after a fired phrase drops it.
        auto rotate = [&](double at, bool handOver) {
            lastRotation = at;
            deferredRotation = -1;
            // On a handover the recogniser is left alone, as calling begin would cut off the
            // speech under way.
            if (!handOver || !m_listener.canHandOver())
                m_listener.begin();
            listening = true;
        };
        // Keeps sessions at least 1.5 s apart. After a rotation at 10.0 s, a request at 11.7 s is
        // met at once, while one at 10.6 s is put off to 11.5 s.
        auto requestRotation = [&](double at, bool handOver) {
            if (at - lastRotation >= 1.5) {
                rotate(at, handOver);
            } else if (deferredRotation < 0) {
                deferredRotation = lastRotation + 1.5;
                deferredHandOver = handOver;
            } else {
                // Requests that meet while one is waiting share its time. Speech is handed over
                // only if all of them allow it, so a fired phrase's restart still drops it.
                deferredHandOver = deferredHandOver && handOver;
            }
        };
        // Takes the matches that have come due. The manual clock stands still during decoding, so
        // the caller passes the compute time as extraMs: speech that ends at 2.00 s, a match at
        // 2.35 s and 40 ms of work give 390 ms. Only the first match of a case sets the latency.
        auto collect = [&](double extraMs) {
            for (const MatchEvent& e : matcher.events().takeAll()) {
                const double at = audioTime(e.matchedAt);
                outcome.fired.push_back({e.phrase.trigger, at});
                if (!outcome.latencyMs && speechEndSeconds >= 0)
                    outcome.latencyMs = (at - speechEndSeconds) * 1000 + extraMs;
                requestRotation(at, false); // the coordinator restarts after every fired phrase
            }
        };

        // One block of audio to the decoder, and its results to the matcher.
        auto feed = [&](std::span<const std::int16_t> samples, double now) {
            const double started = threadSeconds();
            const double startedProcess = processSeconds();
            double tracing = 0; // the trace's own work is not the recogniser's
            // decide and startEarly read and add to these three, so they are set before every
            // feed.
            m_now = now;
            m_asideSeconds = 0;
            m_waitMs = 0;
            const auto results = m_listener.feed(samples);
            for (const RecognitionResult& r : results) {
                if (r.isFinal && m_trace) {
                    const double t = threadSeconds();
                    outcome.finals.push_back(m_listener.traced(r.text));
                    tracing += threadSeconds() - t;
                }
                matcher.ingest(RecognizedText{r.text, r.isFinal, m_clock.wallNow(), r.mayTrigger, r.proposal});
                // A final ends the session, but further results of the same block still reach the
                // matcher.
                if (r.isFinal)
                    listening = false;
            }
            const double spent = threadSeconds() - started - tracing;
            // Whisper on more threads than this one: their work counts too.
            outcome.computeSeconds += m_whisperThreads > 1 ? processSeconds() - startedProcess - tracing : spent;
            // An early decision ran beside the recogniser: the match waits
            // for it only where it ends after the final result.
            collect(std::max((spent - m_asideSeconds) * 1000, m_waitMs));
            // Follows collect on purpose. If a fired phrase has already rotated, listening is true
            // again and nothing is asked for; if its restart was put off, this request joins it
            // and cannot turn it into a handover.
            if (!listening)
                requestRotation(now, true);
        };

        const std::size_t chunk = AudioInput::blockFrames; // as capture delivers it
        const std::size_t total = audio.samples.size();
        // Audio that no session takes, between a final result and the next
        // session: as the engine does, its last two seconds are kept and go
        // to the next session first, in one piece.
        std::vector<std::int16_t> kept;
        double now = 0;
        for (std::size_t at = 0; at < total; at += chunk) {
            const std::size_t n = std::min(chunk, total - at);
            const std::span<const std::int16_t> block{audio.samples.data() + at, n};
            const double end = double(at + n) / 16000.0;
            // The clock is moved to the block's end before the block is decoded, so results are
            // stamped as if they came with its last sample.
            m_clock.advance(std::chrono::milliseconds(qRound64((end - now) * 1000)));
            now = end;
            collect(0); // hold-off timers that came due
            // Comes before the check of listening, so the block that reaches the due time already
            // goes to the new session.
            if (deferredRotation >= 0 && now >= deferredRotation)
                rotate(now, deferredHandOver);
            if (now >= nextTick) {
                // Counted from the start of the recording, at 45 s, 90 s and so on, whatever other
                // rotations took place between.
                nextTick += 45;
                requestRotation(now, true);
            }
            if (!listening) {
                kept.insert(kept.end(), block.begin(), block.end());
                // Drops the oldest samples, so the newest stretch, the one that joins on to the
                // next block, is what remains.
                if (kept.size() > SessionSlot::preRollSamples)
                    kept.erase(kept.begin(), kept.end() - std::ptrdiff_t(SessionSlot::preRollSamples));
                continue;
            }
            if (!kept.empty()) {
                // Emptied before feeding, because a final in this very audio stops listening again
                // and kept must then start anew.
                const std::vector<std::int16_t> preRoll = std::exchange(kept, {});
                feed(preRoll, now);
                if (!listening)
                    continue; // the rest of the block reached no session
            }
            feed(block, now);
        }
        // Let pending hold-offs come due, with no further speech.
        for (int i = 0; i < 25; ++i) {
            m_clock.advance(100ms);
            collect(0);
        }
        m_listener.abandon();
        m_clock.advance(5000ms); // cooldowns of this case do not reach into the next
        return outcome;
    }

private:
    QString m_name;
    // Holds the preferences file and the trigger model, and is removed together with the Engine.
    QTemporaryDir m_dir;
    FakePhraseStore m_store;
    ManualClock m_clock;
    SystemMatchClock m_matchClock;
    Preferences m_prefs;
    // The program's default hold-off.
    const Pref<int> m_holdOffKey{"holdOffMs", 250};
    // Null for moonshine, for whisper, and for whisper-checked with unprompted evidence; closures
    // shared by both kinds test it first.
    std::unique_ptr<sphinx::Decoder> m_decoder;
    // Also cuts the utterances for whisper and whisper-checked, with Whisper behind it in place of
    // its own model.
    std::unique_ptr<moonshine::Decoder> m_moonshine;
    std::unique_ptr<whisper::Decider> m_decider;
    QString m_whisperFolder;
    // Levers of pipeline A: Whisper's threads, the decision started from a
    // partial result, the letters Whisper may differ by where the product's
    // gate accepts.
    const int m_whisperThreads = std::max(1, int(envDouble("PARLOMATIC_BENCH_WHISPER_THREADS", 1)));
    const bool m_earlyDecision = envDouble("PARLOMATIC_BENCH_EARLY_DECISION", 0) != 0;
    const int m_looseEdits = int(envDouble("PARLOMATIC_BENCH_LOOSE_EDITS", 0));
    sphinx::GateRules m_productRules;
    sphinx::TriggerGate m_productGate;
    // An early hearing: the triggers it was started for, what Whisper heard, and when a run beside
    // the recogniser would have ended.
    struct Early {
        QList<int> proposed;
        whisper::Transcript heard;
        double readyAt = 0; // audio time
    };
    std::optional<Early> m_early;
    const double m_earlyStableMs = envDouble("PARLOMATIC_BENCH_EARLY_STABLE_MS", 0);
    struct Pending {
        QString text;
        double since = 0; // audio time
    };
    std::optional<Pending> m_pendingPartial;
    whisper::Transcript m_heard;
    QString m_decisionTrace;
    // Audio time at the end of the block being fed, from the start of the case.
    double m_now = 0;
    double m_asideSeconds = 0;
    // The longest wait, in milliseconds, that a reused early hearing imposed within the current
    // feed.
    double m_waitMs = 0;
    const QString m_evidence = qEnvironmentVariable("PARLOMATIC_BENCH_EVIDENCE", QStringLiteral("unprompted"));
    // The checked pipeline's state, in seconds of audio fed.
    static constexpr double sphinxSlackSeconds = 0.5; // PocketSphinx's final may start before the detector's cut
    double m_fedSeconds = 0;
    bool m_checkedMay = false;
    std::vector<std::pair<double, QString>> m_sphinxFinals;
    QString m_sphinxPartial;
    std::shared_ptr<const CustomModelConfig> m_triggerModel;
    // Declared after m_decider, which it is created from, so it is destroyed first.
    std::unique_ptr<whisper::EveryUtterance> m_every;
    // Like m_trace, this is on as soon as the variable exists, even if it is empty or 0.
    const bool m_sweep = std::getenv("PARLOMATIC_BENCH_SWEEP") != nullptr;
    QString m_lastCheck; // traced: the checked hearing of the detector's last utterance
    QString m_lastCheckText;
    Listener m_listener;
    QString m_describe;
    const bool m_trace = std::getenv("PARLOMATIC_BENCH_TRACE") != nullptr;
};

} // namespace

// Returns null when setting up fails, with the reason in *error. The pointer must not be null, as
// the failure paths write through it.
std::unique_ptr<BenchEngine> BenchEngine::create(const QString& name, const QList<Phrase>& phrases, QString* error)
{
    auto engine = std::make_unique<Engine>(name, phrases);
    if (!engine->setUp(error))
        return nullptr;
    return engine;
}

} // namespace pm::bench
