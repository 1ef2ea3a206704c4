/*
 * Confirms the triggers in Whisper's prompted transcript by a second hearing, the cheapest first:
 * the other recogniser is asked about each, and one unprompted decode then settles all that are
 * left. The return value tells only whether decoding worked; whether anything may act is read from
 * the CheckedHearing.
 */
#include "platform/linux/whisper/WhisperCheck.h"

#include <algorithm>
#include <vector>

namespace pm::whisper {

double likeness(const QList<moonshine::TranscribedWord>& words, const SpokenTrigger& trigger)
{
    const QString target = trigger.spokenWords.join(QString());
    if (target.isEmpty())
        return 0;
    QString heard;
    for (const moonshine::TranscribedWord& w : words)
        heard += w.text;
    // Edit distance from the target to the best stretch of what was heard:
    // a stretch may start and end anywhere at no cost.
    std::vector<qsizetype> row(std::size_t(heard.size()) + 1, 0);
    for (qsizetype i = 1; i <= target.size(); ++i) {
        qsizetype diagonal = row[0];
        row[0] = i;
        for (qsizetype j = 1; j <= heard.size(); ++j) {
            const qsizetype above = row[std::size_t(j)];
            row[std::size_t(j)] = std::min(
                {above + 1, row[std::size_t(j - 1)] + 1, diagonal + (target[i - 1] == heard[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    // Taking the least of the last row lets the stretch end anywhere. For the target "undo" in
    // "andothen" the best stretch is one letter off, which gives 1 - 1/4 = 0.75.
    const qsizetype best = *std::min_element(row.begin(), row.end());
    return std::max(0.0, 1.0 - double(best) / double(target.size()));
}

bool hearChecked(Decider& decider, std::span<const float> audio, const CheckRules& rules, const OtherHearing& other,
    CheckedHearing& out, QString* error)
{
    out = {};
    if (!decider.transcribe(audio, out.prompted, error))
        return false;
    if (out.prompted.silent())
        return true;
    const QList<SpokenTrigger>& triggers = decider.triggers();
    for (int i = 0; i < triggers.size(); ++i)
        if (Decider::holds(out.prompted.words, triggers[i]))
            out.held << i;
    // Too high a no-speech probability returns with the held triggers listed but none confirmed,
    // so mayTrigger() is false.
    if (out.held.isEmpty() || out.prompted.noSpeech > rules.mostNoSpeech)
        return true;
    QList<int> unsure;
    for (int i : out.held)
        (rules.other && other && other(i) ? out.confirmed : unsure) << i;
    // Counted before the unprompted decode appends its own confirmations to the same list.
    out.confirmedByOther = int(out.confirmed.size());
    if (unsure.isEmpty() || !rules.unprompted)
        return true;
    Transcript free;
    if (!decider.model().transcribe(audio, {}, free, error))
        return false;
    for (int i : unsure) {
        // A silent free decode counts as no likeness at all, which also brings leastLikeness down
        // to 0.
        const double like = free.silent() ? 0 : likeness(free.words, triggers[i]);
        out.leastLikeness = std::min(out.leastLikeness, like);
        if (like >= rules.leastLikeness)
            out.confirmed << i;
    }
    out.unprompted = std::move(free);
    return true;
}

} // namespace pm::whisper
