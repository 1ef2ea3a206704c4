/*
 * Cuts incoming audio into utterances and has each transcribed whole. feed() gathers samples into
 * detector windows, keeps a short pre-roll until a window is likely speech, then collects speech
 * until there is enough silence or the length limit is reached. endUtterance() runs the
 * transcriber and puts its words through the trigger gate; finish() gets there early. begin() has
 * to come before feed(), which ignores audio outside an utterance, and again after a final result.
 */
#include "platform/linux/moonshine/MoonshineDecoder.h"

#include <algorithm>

namespace pm::moonshine {

namespace {

std::size_t samplesOf(int ms) { return std::size_t(ms) * SpeechRecognizer::sampleRate / 1000; }

} // namespace

std::unique_ptr<Decoder> Decoder::create(const ModelFiles& files, Segmenting segmenting, QString* error)
{
    std::unique_ptr<Decoder> d(new Decoder);
    d->m_model = MoonshineModel::load(files, error);
    if (!d->m_model)
        return nullptr;
    d->m_vad = VoiceDetector::load(d->m_model->runtime(), files.voiceDetector(), error);
    if (!d->m_vad)
        return nullptr;
    d->m_seg = segmenting;
    // The lambda keeps a plain pointer: the model belongs to the same Decoder as the lambda and
    // stays at its heap address when `d` is moved.
    MoonshineModel* model = d->m_model.get();
    d->m_transcribe = [model](std::span<const float> audio, QList<TranscribedWord>& words, QString* error) {
        return model->transcribe(audio, words, error);
    };
    return d;
}

std::unique_ptr<Decoder> Decoder::create(
    const ModelFiles& voiceDetector, Transcriber transcriber, Segmenting segmenting, QString* error)
{
    std::unique_ptr<Decoder> d(new Decoder);
    d->m_runtime = OnnxRuntime::load(voiceDetector.runtime(), error);
    if (!d->m_runtime)
        return nullptr;
    d->m_vad = VoiceDetector::load(d->m_runtime, voiceDetector.voiceDetector(), error);
    if (!d->m_vad)
        return nullptr;
    d->m_seg = segmenting;
    d->m_transcribe = std::move(transcriber);
    return d;
}

void Decoder::begin()
{
    // Audio heard before this utterance but not yet in speech stays as its
    // lead-in, so a hand-over loses no syllables.
    m_inUtterance = true;
    m_inSpeech = false;
    m_speech.clear();
    m_silentSamples = 0;
    m_error.clear();
}

// Unlike begin(), this also drops the lead-in, the partial window and the detector's state, so the
// next utterance starts from nothing.
void Decoder::abandon()
{
    m_inUtterance = false;
    m_inSpeech = false;
    m_speech.clear();
    m_preRoll.clear();
    m_window.clear();
    m_vad->reset();
}

std::vector<RecognitionResult> Decoder::feed(std::span<const std::int16_t> samples)
{
    std::vector<RecognitionResult> out;
    if (!m_inUtterance)
        return out;
    const std::size_t preRoll = samplesOf(m_seg.preRollMs);
    for (std::int16_t s : samples) {
        m_window.push_back(float(s) / 32768.0f);
        if (m_window.size() < VoiceDetector::windowSamples)
            continue;
        const float p = m_vad->speechProbability(m_window);
        if (!m_inSpeech) {
            // The newest window is added before trimming, so the limit is the pre-roll plus one
            // window, and the window that starts speech moves to m_speech with the rest.
            m_preRoll.insert(m_preRoll.end(), m_window.begin(), m_window.end());
            if (m_preRoll.size() > preRoll + VoiceDetector::windowSamples)
                m_preRoll.erase(
                    m_preRoll.begin(), m_preRoll.end() - std::ptrdiff_t(preRoll + VoiceDetector::windowSamples));
            if (p >= m_seg.speechStart) {
                m_inSpeech = true;
                m_speech = std::exchange(m_preRoll, {});
                m_silentSamples = 0;
            }
        } else {
            m_speech.insert(m_speech.end(), m_window.begin(), m_window.end());
            // Two thresholds keep a wavering voice in one utterance: with the defaults, 0.4 cannot
            // start speech but continues it and sets the silence back to 0.
            m_silentSamples = p < m_seg.speechGoOn ? m_silentSamples + m_window.size() : 0;
        }
        m_window.clear();
        if (m_inSpeech
            && (m_silentSamples >= samplesOf(m_seg.endSilenceMs) || m_speech.size() >= samplesOf(m_seg.longestMs))) {
            if (auto final = endUtterance()) {
                out.push_back(*final);
                return out; // the rest of the block reaches the next utterance, if any
            }
            begin(); // nothing was said: keep listening
        }
    }
    return out;
}

std::optional<RecognitionResult> Decoder::finish()
{
    if (!m_inUtterance)
        return std::nullopt;
    if (!m_inSpeech) {
        m_inUtterance = false;
        return std::nullopt;
    }
    return endUtterance();
}

std::optional<RecognitionResult> Decoder::endUtterance()
{
    // The flags fall before transcribing, so a wordless utterance has ended too and feed() must
    // call begin() to go on.
    m_inUtterance = false;
    m_inSpeech = false;
    m_words.clear();
    const bool ok = m_transcribe(m_speech, m_words, &m_error);
    m_speech.clear();
    m_preRoll.clear();
    if (!ok || m_words.isEmpty())
        return std::nullopt;
    QStringList words;
    for (const TranscribedWord& w : m_words)
        words.append(w.text);
    // The confidences are passed as a callable, which builds the list from m_words only when
    // called.
    const sphinx::GatedText text = m_gate.shape(words, true, [this] {
        QList<sphinx::HeardWord> heard;
        for (const TranscribedWord& w : m_words)
            heard.append({.text = w.text, .posterior = w.confidence});
        return heard;
    });
    return RecognitionResult{text.text, true, text.mayTrigger};
}

} // namespace pm::moonshine
