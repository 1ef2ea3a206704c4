/*
 * Cuts fed audio into utterances and has each one checked by Whisper, through a callback that the
 * detector's decoder makes into transcribe(). The other recogniser's results come in through
 * hearOther() and serve twice: as the second hearing that confirms a trigger, and in once(), which
 * stops both sides acting on the same words. Everything is timed by the count of samples fed, so
 * audio has to be fed before the other side's results on it are handed over.
 */
#include "platform/linux/whisper/EveryUtterance.h"

#include <algorithm>

namespace pm::whisper {

namespace {

// PocketSphinx's utterance may start a little before the detector's cut.
constexpr double otherLeadSeconds = 0.5;
// Both sides hear one trigger within this of each other.
constexpr double onceSeconds = 3;
// Nothing else takes finals off the list, so this bounds it: the 17th pushes out the oldest.
constexpr std::size_t otherFinalsKept = 16;
enum Side { voiceSide, otherSide };

} // namespace

std::unique_ptr<EveryUtterance> EveryUtterance::create(
    Decider& decider, const moonshine::ModelFiles& voiceDetector, CheckRules rules, QString* error)
{
    std::unique_ptr<EveryUtterance> e(new EveryUtterance(decider, rules));
    EveryUtterance* self = e.get();
    // The callback keeps a bare pointer to the object. That holds because the object stays at its
    // heap address when the unique_ptr moves, and it owns the decoder that holds the callback.
    e->m_voice = moonshine::Decoder::create(
        voiceDetector,
        [self](std::span<const float> audio, QList<moonshine::TranscribedWord>& words, QString* err) {
            return self->transcribe(audio, words, err);
        },
        {}, error);
    if (!e->m_voice)
        return nullptr;
    e->m_voice->begin();
    return e;
}

void EveryUtterance::restart()
{
    // Only the utterance is dropped. The clock, the other side's finals and the triggers already
    // passed stay, so a restart does not let the same words act twice.
    m_voice->abandon();
    m_voice->begin();
}

void EveryUtterance::useTriggers()
{
    if (m_decider.triggers() != m_model->triggers)
        m_decider.setTriggers(m_model->triggers);
}

bool EveryUtterance::transcribe(std::span<const float> audio, QList<moonshine::TranscribedWord>& words, QString* error)
{
    m_last = {};
    if (!m_model || m_model->triggers.isEmpty())
        return true; // nothing to listen for: no decode
    useTriggers();
    m_voice->setGate(sphinx::TriggerGate(m_model->triggers, {}));
    // The earliest time a final of the other side may bear and still count. With 5 s fed and an
    // utterance of 2 s, that is 5 - 2 - 0.5 = 2.5 s.
    const double since = seconds() - double(audio.size()) / SpeechRecognizer::sampleRate - otherLeadSeconds;
    if (!hearChecked(
            m_decider, audio, m_rules, [this, since](int trigger) { return otherHeard(trigger, since); }, m_last,
            error))
        return false;
    words = m_last.mayTrigger() ? m_last.prompted.words : QList<moonshine::TranscribedWord>{};
    return true;
}

bool EveryUtterance::otherHeard(int trigger, double since) const
{
    if (m_decider.proposals(m_otherPartial).contains(trigger))
        return true;
    return std::any_of(m_otherFinals.begin(), m_otherFinals.end(),
        [&](const Heard& h) { return h.at >= since && m_decider.proposals(h.text).contains(trigger); });
}

std::optional<RecognitionResult> EveryUtterance::accepted(const RecognitionResult& final)
{
    // The flag is tested first because once() records the triggers it lets through, and a result
    // that may not act must not block the other side.
    if (!final.mayTrigger || !once(final.text, voiceSide))
        return std::nullopt;
    return RecognitionResult{final.text, false, true, false};
}

std::vector<RecognitionResult> EveryUtterance::feed(std::span<const std::int16_t> samples)
{
    // A window at a time: the detector's decoder drops the rest of what it
    // was fed once an utterance ends, and a session's first audio comes as
    // seconds in one piece.
    std::vector<RecognitionResult> out;
    for (std::size_t at = 0; at < samples.size(); at += moonshine::VoiceDetector::windowSamples) {
        const auto piece = samples.subspan(at, std::min(moonshine::VoiceDetector::windowSamples, samples.size() - at));
        // The clock moves before the decoder is fed, since transcribe() can run inside that call
        // and reads it.
        m_samples += piece.size();
        for (const RecognitionResult& r : m_voice->feed(piece))
            if (auto a = accepted(r))
                out.push_back(*a);
        // The next utterance starts where the detector ended this one.
        if (!m_voice->inUtterance())
            m_voice->begin();
    }
    return out;
}

std::optional<RecognitionResult> EveryUtterance::finish()
{
    std::optional<RecognitionResult> out;
    if (auto final = m_voice->finish())
        out = accepted(*final);
    m_voice->begin();
    return out;
}

void EveryUtterance::hearOther(RecognitionResult& result)
{
    if (result.proposal)
        return;
    if (!result.isFinal) {
        m_otherPartial = result.text;
        return;
    }
    m_otherPartial.clear();
    m_otherFinals.push_back({seconds(), result.text});
    if (m_otherFinals.size() > otherFinalsKept)
        m_otherFinals.erase(m_otherFinals.begin());
    if (result.mayTrigger && !once(result.text, otherSide))
        result.mayTrigger = false;
}

bool EveryUtterance::once(const QString& text, int side)
{
    const double now = seconds();
    // A trigger passed at 10 s blocks the other side at 12.9 s but is forgotten at 13 s. The same
    // side is not blocked, so a trigger said twice can act twice.
    std::erase_if(m_passed, [now](const Passed& p) { return now - p.at >= onceSeconds; });
    QStringList triggers;
    for (int i : m_decider.proposals(text))
        triggers << m_decider.triggers()[i].written;
    // One blocked trigger holds back the whole text, and then none of its triggers is recorded.
    for (const Passed& p : m_passed)
        if (p.side != side && triggers.contains(p.trigger))
            return false;
    for (const QString& t : triggers)
        m_passed.push_back({now, t, side});
    return true;
}

} // namespace pm::whisper
