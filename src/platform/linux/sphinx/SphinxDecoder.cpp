#include "platform/linux/sphinx/SphinxDecoder.h"

#include "platform/linux/moonshine/MoonshineModel.h"
#include "platform/linux/sphinx/Denoiser.h"
#include "platform/linux/sphinx/DictionaryFile.h"
#include "platform/linux/sphinx/ModelTrial.h"
#include "platform/linux/sphinx/SpeechEnd.h"

#include <QFileInfo>
#include <QTemporaryFile>
#include <QTextStream>

#include <algorithm>
#include <pocketsphinx.h>
#include <sphinxbase/ckd_alloc.h>
#include <sphinxbase/err.h>
#include <sphinxbase/logmath.h>
#include <sphinxbase/ngram_model.h>

namespace pm::sphinx {

namespace {

constexpr const char* generalSearch = "general";
constexpr const char* customSearch = "custom";
constexpr const char* grammarSearch = "grammar";
constexpr const char* keywordSearch = "keywords";
constexpr const char* phoneSearch = "phones";

// A phone of the loop's path: its frames and acoustic score (nats).
struct LoopPhone {
    int first = 0;
    int last = 0;
    double acoustic = 0;
};

// The decoder's own log goes nowhere: it would print recognised words.
struct QuietLog {
    QuietLog() { err_set_logfp(nullptr); }
};

QStringList wordsOf(const char* hyp)
{
    QStringList words;
    if (!hyp)
        return words;
    for (const QString& w : QString::fromUtf8(hyp).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (w.startsWith(QLatin1Char('<')) || w.startsWith(QLatin1Char('[')))
            continue; // fillers
        const qsizetype alt = w.indexOf(QLatin1Char('('));
        words.append(alt > 0 ? w.left(alt) : w);
    }
    return words;
}

} // namespace

bool modelFilesExist(const DecoderSetup& setup)
{
    return QFileInfo(setup.acousticModel + QStringLiteral("/mdef")).isFile() && QFileInfo(setup.dictionary).isFile();
}

QByteArray modelStamp(const DecoderSetup& setup) { return modelStamp(setup.acousticModel, {setup.dictionary}); }

struct Decoder::Impl {
    // What a search takes from the configuration when it is created. The later
    // passes' weights stand on their own: they are not relative to -lw.
    struct SearchSettings {
        float languageWeight = 0;
        float fwdflatLanguageWeight = 0;
        float bestpathLanguageWeight = 0;
        double beam = 0;
        double wordBeam = 0;
        double phoneBeam = 0;
        double lastPhoneBeam = 0;
    };

    DecoderSetup setup;
    ps_decoder_t* ps = nullptr;
    cmd_ln_t* config = nullptr;
    std::unique_ptr<Denoiser> denoiser;
    std::unique_ptr<SpeechEnd> speechEnd;
    QString speechEndProblem;
    // The decoder's own search settings, for the searches other than the
    // trigger model's.
    SearchSettings defaults;
    bool generalLoaded = false;
    // The loaded custom model; held so that a new build, exported to the same
    // file, is told apart from it.
    std::shared_ptr<const CustomModelConfig> customLoaded;
    // The phone loop, built the first time a final result asks for it.
    bool phoneLoopLoaded = false;
    bool phoneLoopFailed = false;
    // The trigger model listens with a dictionary of its own words only: the
    // search sizes its per-word tables by the dictionary, and the full one is
    // large.
    bool modelDictionary = false;

    ~Impl()
    {
        // The phone loop's search frees the phones of its last pass only when
        // it works out the next: an empty pass before it goes frees them.
        if (ps && phoneLoopLoaded && select(phoneSearch) && ps_start_utt(ps) == 0)
            ps_end_utt(ps);
        if (ps)
            ps_free(ps);
        if (config)
            cmd_ln_free_r(config);
    }

    bool select(const char* name) { return ps_set_search(ps, name) == 0; }

    // A search reads these from the configuration when it is created.
    void configure(const SearchSettings& s)
    {
        cmd_ln_set_float32_r(config, "-lw", s.languageWeight);
        cmd_ln_set_float32_r(config, "-fwdflatlw", s.fwdflatLanguageWeight);
        cmd_ln_set_float32_r(config, "-bestpathlw", s.bestpathLanguageWeight);
        cmd_ln_set_float64_r(config, "-beam", s.beam);
        cmd_ln_set_float64_r(config, "-wbeam", s.wordBeam);
        cmd_ln_set_float64_r(config, "-pbeam", s.phoneBeam);
        cmd_ln_set_float64_r(config, "-lpbeam", s.lastPhoneBeam);
    }

    // Back to the full dictionary, for the searches that need it. The
    // triggers' search is rebuilt on it, so it is no longer the model as
    // installed: the next useCustomModel() installs it again.
    void useFullDictionary()
    {
        if (!modelDictionary)
            return;
        if (ps_load_dict(ps, setup.dictionary.toUtf8().constData(), nullptr, nullptr) == 0) {
            modelDictionary = false;
            customLoaded.reset();
        }
    }

    // Replaces the dictionary by the words of a trigger model (read from its
    // file, before a search is built on them).
    bool useModelDictionary(const CustomModelConfig& model, QString* error)
    {
        auto fail = [&] {
            if (error)
                *error = QStringLiteral("The dictionary of the model %1 does not load").arg(model.modelFile);
            return false;
        };
        ngram_model_t* lm
            = ngram_model_read(config, model.modelFile.toUtf8().constData(), NGRAM_AUTO, ps_get_logmath(ps));
        if (!lm)
            return fail();
        QSet<QString> vocabulary;
        const std::int32_t words = std::int32_t(ngram_model_get_counts(lm)[0]);
        for (std::int32_t i = 0; i < words; ++i) {
            const char* w = ngram_word(lm, i);
            if (w && w[0] != '<')
                vocabulary.insert(QString::fromUtf8(w));
        }
        ngram_model_free(lm);
        QHash<QString, QStringList> entries = dictionaryEntries(setup.dictionary, vocabulary);
        for (const Pronunciation& p : model.pronunciations) {
            QStringList& known = entries[p.word];
            if (!known.contains(p.phones))
                known.append(p.phones);
        }
        QTemporaryFile file(model.modelFile + QStringLiteral(".XXXXXX.dict"));
        if (!file.open() || !writeDictionary(file.fileName(), entries)
            || ps_load_dict(ps, file.fileName().toUtf8().constData(), nullptr, nullptr) != 0)
            return fail();
        modelDictionary = true;
        return true;
    }

    bool ensurePhoneLoop()
    {
        if (phoneLoopLoaded || phoneLoopFailed)
            return phoneLoopLoaded;
        // The other searches read the configuration again when the
        // dictionary changes: it is put back as it was.
        const SearchSettings before = current();
        SearchSettings loop = defaults;
        loop.languageWeight = setup.phoneLanguageWeight;
        configure(loop);
        cmd_ln_set_boolean_r(config, "-allphone_ci", TRUE);
        const char* previous = ps_get_search(ps);
        const QByteArray back = previous ? QByteArray(previous) : QByteArray();
        phoneLoopLoaded = ps_set_allphone_file(ps, phoneSearch, setup.phoneModel.toUtf8().constData()) == 0;
        phoneLoopFailed = !phoneLoopLoaded;
        configure(before);
        if (!back.isEmpty())
            select(back.constData());
        return phoneLoopLoaded;
    }

    // The audio decoded again by the phone loop; the search in use stays
    // selected, its results replaced by the loop's.
    std::vector<LoopPhone> phoneLoop(std::span<const std::int16_t> audio, int* lastFrame)
    {
        std::vector<LoopPhone> phones;
        if (audio.empty() || !ensurePhoneLoop())
            return phones;
        const char* previous = ps_get_search(ps);
        const QByteArray back = previous ? QByteArray(previous) : QByteArray();
        if (!select(phoneSearch))
            return phones;
        if (ps_start_utt(ps) == 0) {
            ps_process_raw(ps, audio.data(), audio.size(), FALSE, FALSE);
            ps_end_utt(ps);
            logmath_t* logmath = ps_get_logmath(ps);
            for (ps_seg_t* seg = ps_seg_iter(ps); seg; seg = ps_seg_next(seg)) {
                int first = 0;
                int last = 0;
                ps_seg_frames(seg, &first, &last);
                int32 acoustic = 0;
                int32 language = 0;
                int32 backoff = 0;
                ps_seg_prob(seg, &acoustic, &language, &backoff);
                phones.push_back({first, last, logmath_log_to_ln(logmath, acoustic << loopScoreShift)});
                *lastFrame = std::max(*lastFrame, last);
            }
        }
        if (!back.isEmpty())
            select(back.constData());
        return phones;
    }
    // The loop's phones carry their scores in the search's internal scale,
    // 2^10 below the word search's.
    static constexpr int loopScoreShift = 10;

    SearchSettings current() const
    {
        return {float(cmd_ln_float32_r(config, "-lw")), float(cmd_ln_float32_r(config, "-fwdflatlw")),
            float(cmd_ln_float32_r(config, "-bestpathlw")), cmd_ln_float64_r(config, "-beam"),
            cmd_ln_float64_r(config, "-wbeam"), cmd_ln_float64_r(config, "-pbeam"),
            cmd_ln_float64_r(config, "-lpbeam")};
    }
};

Decoder::Decoder(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}

Decoder::~Decoder() { abandon(); }

std::unique_ptr<Decoder> Decoder::create(const DecoderSetup& setup, QString* error)
{
    static QuietLog quiet;
    if (!modelFilesExist(setup)) {
        if (error)
            *error = QStringLiteral("Speech model not found at %1").arg(setup.acousticModel);
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->setup = setup;
    QList<QByteArray> args{"-hmm", setup.acousticModel.toUtf8(), "-dict", setup.dictionary.toUtf8(), "-vad_postspeech",
        QByteArray::number(setup.endSilenceFrames), "-kws_threshold", QByteArray::number(setup.keywordThreshold),
        "-topn", QByteArray::number(setup.topGaussians)};
    for (const QString& a : setup.extraArguments)
        args.append(a.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    impl->config = cmd_ln_parse_r(nullptr, ps_args(), int(argv.size()), argv.data(), TRUE);
    if (!impl->config) {
        if (error)
            *error = QStringLiteral("Speech decoder configuration rejected");
        return nullptr;
    }
    impl->defaults = impl->current();
    cmd_ln_t* config = impl->config;
    if (tryLoading(modelStamp(setup), [config] { return ps_init(config) != nullptr; }) == TrialOutcome::fails) {
        if (error)
            *error = damagedModelText;
        return nullptr;
    }
    impl->ps = ps_init(impl->config);
    if (!impl->ps) {
        if (error)
            *error = QStringLiteral("Speech decoder failed to load the model at %1").arg(setup.acousticModel);
        return nullptr;
    }
    if (setup.denoise)
        impl->denoiser = std::make_unique<Denoiser>(SpeechRecognizer::sampleRate);
    if (setup.voiceEndMs > 0) {
        const QString folder = setup.voiceDetectorFolder.isEmpty() ? moonshine::ModelFiles::findVoiceDetector().folder
                                                                   : setup.voiceDetectorFolder;
        impl->speechEnd = SpeechEnd::load(folder, setup.voiceEndMs, &impl->speechEndProblem);
    }
    return std::unique_ptr<Decoder>(new Decoder(std::move(impl)));
}

const DecoderSetup& Decoder::setup() const { return d->setup; }

QString Decoder::speechEndProblem() const { return d->speechEnd ? QString() : d->speechEndProblem; }

void Decoder::useGeneralModel()
{
    d->useFullDictionary();
    if (!d->generalLoaded) {
        Impl::SearchSettings general = d->defaults;
        general.languageWeight = d->setup.generalLanguageWeight;
        d->configure(general);
        d->generalLoaded = ps_set_lm_file(d->ps, generalSearch, d->setup.generalModel.toUtf8().constData()) == 0;
    }
    d->select(generalSearch);
    m_gate = {};
}

bool Decoder::useCustomModel(const std::shared_ptr<const CustomModelConfig>& config, QString* error)
{
    const CustomModelConfig& model = *config;
    if (d->customLoaded != config) {
        d->customLoaded.reset();
        // The general model is large in memory and unused while the
        // triggers' model listens; it loads again if the triggers go.
        if (d->generalLoaded) {
            ps_unset_search(d->ps, generalSearch);
            d->generalLoaded = false;
        }
        if (!d->useModelDictionary(model, error))
            return false;
        const DecoderSetup& s = d->setup;
        d->configure({s.customLanguageWeight, s.customFinalLanguageWeight, s.customFinalLanguageWeight, s.customBeam,
            s.customWordBeam, s.customPhoneBeam, s.customLastPhoneBeam});
        if (ps_set_lm_file(d->ps, customSearch, model.modelFile.toUtf8().constData()) != 0) {
            if (error)
                *error = QStringLiteral("Custom language model %1 does not load").arg(model.modelFile);
            return false;
        }
        d->customLoaded = config;
    }
    d->select(customSearch);
    m_gate = TriggerGate(model.triggers, d->setup.gateRules());
    return true;
}

bool Decoder::useGrammar(const QList<SpokenTrigger>& triggers, QString* error)
{
    d->useFullDictionary();
    QStringList alternatives;
    for (const SpokenTrigger& t : triggers) {
        if (!t.spokenWords.isEmpty())
            alternatives.append(t.spokenWords.join(QLatin1Char(' ')));
    }
    const QString jsgf = QStringLiteral("#JSGF V1.0;\ngrammar triggers;\npublic <trigger> = %1;\n")
                             .arg(alternatives.join(QStringLiteral(" | ")));
    d->configure(d->defaults);
    if (alternatives.isEmpty() || ps_set_jsgf_string(d->ps, grammarSearch, jsgf.toUtf8().constData()) != 0) {
        if (error)
            *error = QStringLiteral("Trigger grammar rejected");
        return false;
    }
    d->select(grammarSearch);
    m_gate = {};
    return true;
}

bool Decoder::useKeywords(const QList<SpokenTrigger>& triggers, QString* error)
{
    d->useFullDictionary();
    QTemporaryFile file;
    if (!file.open()) {
        if (error)
            *error = QStringLiteral("No temporary file for the keyword list");
        return false;
    }
    QTextStream out(&file);
    for (const SpokenTrigger& t : triggers) {
        if (!t.spokenWords.isEmpty())
            out << t.spokenWords.join(QLatin1Char(' ')) << " /" << QString::number(d->setup.keywordThreshold, 'g', 3)
                << "/\n";
    }
    out.flush();
    file.flush();
    d->configure(d->defaults);
    if (ps_set_kws(d->ps, keywordSearch, file.fileName().toUtf8().constData()) != 0) {
        if (error)
            *error = QStringLiteral("Keyword list rejected");
        return false;
    }
    d->select(keywordSearch);
    m_gate = {};
    return true;
}

void Decoder::addPronunciations(const QList<Pronunciation>& words)
{
    d->useFullDictionary();
    for (const Pronunciation& p : words) {
        const QByteArray word = p.word.toUtf8();
        if (!ps_lookup_word(d->ps, word.constData()))
            ps_add_word(d->ps, word.constData(), p.phones.toUtf8().constData(), TRUE);
    }
}

bool Decoder::hasWord(const QString& word) const
{
    char* phones = ps_lookup_word(d->ps, word.toUtf8().constData());
    const bool found = phones != nullptr;
    ckd_free(phones);
    return found;
}

void Decoder::begin()
{
    abandon();
    if (ps_start_utt(d->ps) == 0) {
        m_inUtterance = true;
        m_heardSpeech = false;
        m_lastPartial.clear();
        m_sinceHypothesis = 0;
        m_audio.clear();
        m_audioOverflow = false;
        m_finalWords.reset();
    }
}

GatedText Decoder::hypothesis() const
{
    int32 score = 0;
    const QStringList words = wordsOf(ps_get_hyp(d->ps, &score));
    if (m_inUtterance)
        return m_gate.shape(words, false);
    return m_gate.shape(words, true, [this] { return finalWords(); });
}

QList<HeardWord> Decoder::finalWords() const
{
    if (m_finalWords)
        return *m_finalWords;
    int32 score = 0;
    const QStringList words = wordsOf(ps_get_hyp(d->ps, &score));
    // The lattice's forward-backward pass: after it each segment's
    // probability is the word's posterior.
    ps_get_prob(d->ps);
    logmath_t* logmath = ps_get_logmath(d->ps);
    QList<HeardWord> heard;
    // Frames count on from earlier utterances: the last one places them.
    int lastFrame = -1;
    for (ps_seg_t* seg = ps_seg_iter(d->ps); seg; seg = ps_seg_next(seg)) {
        const char* name = ps_seg_word(seg);
        int first = 0;
        int last = 0;
        ps_seg_frames(seg, &first, &last);
        lastFrame = std::max(lastFrame, last);
        if (!name || name[0] == '<' || name[0] == '[')
            continue;
        int phones = 0;
        if (char* pron = ps_lookup_word(d->ps, name)) {
            phones = int(QByteArray(pron).simplified().count(' ')) + 1;
            ckd_free(pron);
        }
        int32 acoustic = 0;
        int32 language = 0;
        int32 backoff = 0;
        const double posterior
            = std::clamp(logmath_exp(logmath, ps_seg_prob(seg, &acoustic, &language, &backoff)), 0.0, 1.0);
        const QString word = QString::fromUtf8(name);
        const qsizetype alt = word.indexOf(QLatin1Char('('));
        heard.append({.text = alt > 0 ? word.left(alt) : word,
            .frames = last - first + 1,
            .phones = phones,
            .posterior = posterior,
            .acoustic = logmath_log_to_ln(logmath, acoustic),
            .start = first});
    }
    // Timings that do not line up with the words are no timings at all.
    bool same = heard.size() == words.size();
    for (qsizetype i = 0; same && i < words.size(); ++i)
        same = heard[i].text == words[i];
    if (!same) {
        heard.clear();
        for (const QString& w : words)
            heard.append({.text = w});
    } else if (!m_inUtterance && d->setup.phoneLoop && !m_gate.isEmpty() && !m_audioOverflow) {
        // Each word gets the loop's phones over its frames, a phone that
        // straddles its edge in proportion.
        int loopLastFrame = -1;
        const std::vector<LoopPhone> loop = d->phoneLoop(m_audio, &loopLastFrame);
        // Both passes end where the voice detector heard the speech end; it
        // may let the loop's pass begin later (its noise estimate moved on),
        // and words before the loop's first frame get nothing from it.
        if (!loop.empty()) {
            for (HeardWord& w : heard) {
                const int first = w.start - lastFrame + loopLastFrame;
                const int last = first + w.frames - 1;
                if (first < loop.front().first)
                    continue;
                double sum = 0;
                for (const LoopPhone& p : loop) {
                    const int overlap = std::min(last, p.last) - std::max(first, p.first) + 1;
                    if (overlap > 0)
                        sum += p.acoustic * overlap / (p.last - p.first + 1);
                }
                w.loop = sum;
            }
        }
    }
    if (!m_inUtterance)
        m_finalWords = heard;
    return heard;
}

std::vector<RecognitionResult> Decoder::feed(std::span<const std::int16_t> samples, bool reportPartials)
{
    std::vector<RecognitionResult> out;
    if (!m_inUtterance)
        return out;
    if (d->denoiser)
        samples = d->denoiser->process(samples);
    if (samples.empty())
        return out;
    if (d->setup.phoneLoop && !m_audioOverflow) {
        if (m_audio.size() + samples.size() > audioLimitSamples) {
            m_audioOverflow = true;
            m_audio.clear();
        } else {
            m_audio.insert(m_audio.end(), samples.begin(), samples.end());
        }
    } else if (d->setup.keepAudio) {
        // The lead-in before speech is cut to a second, a long utterance to its end.
        m_audio.insert(m_audio.end(), samples.begin(), samples.end());
        const std::size_t keep = m_heardSpeech ? audioLimitSamples : std::size_t(SpeechRecognizer::sampleRate);
        if (m_audio.size() > keep)
            m_audio.erase(m_audio.begin(), m_audio.end() - std::ptrdiff_t(keep));
    }
    ps_process_raw(d->ps, samples.data(), samples.size(), FALSE, FALSE);
    const bool inSpeech = ps_get_in_speech(d->ps);
    if (inSpeech)
        m_heardSpeech = true;
    // The voice detector hears every block, so that it knows when speech
    // began before the utterance heard it.
    const bool voiceEnded = d->speechEnd && d->speechEnd->ended(samples);
    if (m_heardSpeech && (!inSpeech || voiceEnded)) {
        if (auto final = endUtterance())
            out.push_back(*final);
        else
            begin(); // nothing worth reporting: keep listening in a fresh utterance
        return out;
    }
    m_sinceHypothesis += std::int64_t(samples.size());
    // Short capture blocks end utterances promptly; the partial text, a
    // search over all of the utterance so far, is asked for less often.
    if (reportPartials && m_heardSpeech && m_sinceHypothesis >= partialEverySamples) {
        m_sinceHypothesis = 0;
        const GatedText text = hypothesis();
        if (!text.text.isEmpty() && text.text != m_lastPartial) {
            m_lastPartial = text.text;
            out.push_back({text.text, false, text.mayTrigger});
        }
    }
    return out;
}

std::optional<RecognitionResult> Decoder::endUtterance()
{
    ps_end_utt(d->ps);
    m_inUtterance = false;
    const GatedText text = hypothesis();
    if (text.text.isEmpty())
        return std::nullopt;
    return RecognitionResult{text.text, true, text.mayTrigger};
}

std::optional<RecognitionResult> Decoder::finish()
{
    if (!m_inUtterance)
        return std::nullopt;
    return endUtterance();
}

void Decoder::abandon()
{
    if (m_inUtterance) {
        ps_end_utt(d->ps);
        m_inUtterance = false;
    }
}

} // namespace pm::sphinx
