/*
 * Finds trigger phrases in a list of recognised words, puts them in their written form and decides
 * whether they may act. shape() drives the work: runAt() finds the runs from left to right,
 * written() builds the text from them, and the rules are then tried from cheap to costly, with
 * sure() judging the runs last. One run that fails holds back the whole utterance, while its text
 * is still returned.
 */
#include "platform/linux/speech/TriggerGate.h"

#include <algorithm>

namespace pm::sphinx {

namespace {

// Under 40 ms a phone, a word of three phones or more is too fast to be
// speech: quick speakers manage about 20 phones a second. Shorter words (the,
// a, to) are legitimately brief.
bool squeezed(const HeardWord& w) { return w.phones >= 3 && w.frames > 0 && w.frames < 4 * w.phones; }

} // namespace

TriggerGate::TriggerGate(QList<SpokenTrigger> triggers, GateRules rules)
    : m_triggers(std::move(triggers))
    , m_rules(rules)
{
    // Dropping triggers without words also makes isEmpty() true when nothing is left that could
    // match.
    m_triggers.removeIf([](const SpokenTrigger& t) { return t.spokenWords.isEmpty(); });
}

TriggerGate::Run TriggerGate::runAt(const QStringList& words, qsizetype start) const
{
    Run best;
    for (int i = 0; i < m_triggers.size(); ++i) {
        const QStringList& spoken = m_triggers[i].spokenWords;
        // Only a strictly longer trigger replaces the best one: "desktop two" beats "desktop"
        // whatever their order, and of two equal ones the earlier in the list wins. The second
        // test keeps the comparison below within the word list.
        if (spoken.size() <= best.length || start + spoken.size() > words.size())
            continue;
        bool same = true;
        for (qsizetype k = 0; k < spoken.size() && same; ++k)
            same = words[start + k] == spoken[k];
        if (same)
            best = {start, spoken.size(), i};
    }
    return best;
}

bool TriggerGate::sure(const Run& run, const QList<HeardWord>& heard, qsizetype others) const
{
    const bool alone = others == 0;
    const double floor = alone ? m_rules.alonePosterior : m_rules.inSentencePosterior;
    constexpr double none = -std::numeric_limits<double>::infinity();
    const bool acousticFloor = !alone && m_rules.inSentenceAcoustic > none;
    const double loopFloor = alone ? m_rules.alonePhoneLoop : m_rules.inSentencePhoneLoop;
    // Words that do not line up with the decoder's timings carry nothing to
    // judge them by: without a floor they stand, with one they do not.
    if (heard.isEmpty())
        return floor <= 0 && !acousticFloor && loopFloor == none;
    int frames = 0;
    int phones = 0;
    double acoustic = 0;
    double belowLoop = 0;
    for (qsizetype k = run.start; k < run.start + run.length; ++k) {
        const HeardWord& w = heard[k];
        // Judged word by word, so one bad word fails the trigger however good the others are.
        // Three phones in 11 frames count as squeezed, in 12 they do not.
        if (squeezed(w) || (floor > 0 && w.posterior < floor))
            return false;
        if (loopFloor > none && !w.loop)
            return false;
        frames += w.frames;
        phones += w.phones;
        acoustic += w.acoustic;
        // The scores are totals over a word's frames, so they are summed here and divided by all
        // frames later: -120 against a loop's -90 over 30 frames is -1 a frame. A word without a
        // loop score adds 0, and gets this far only when no loop floor is set.
        belowLoop += w.acoustic - w.loop.value_or(w.acoustic);
    }
    // With a limit of 20, a trigger of 10 phones may take up to 200 frames, which is 2 seconds.
    if (m_rules.slowestFramesPerPhone > 0 && phones > 0 && frames > m_rules.slowestFramesPerPhone * phones)
        return false;
    if (loopFloor > none && (frames <= 0 || belowLoop / frames < loopFloor))
        return false;
    return !acousticFloor || (frames > 0 && acoustic / frames >= m_rules.inSentenceAcoustic);
}

GatedText TriggerGate::shape(
    const QStringList& words, bool isFinal, const std::function<QList<HeardWord>()>& heard) const
{
    QList<Run> runs;
    for (qsizetype i = 0; i < words.size();) {
        const Run run = runAt(words, i);
        if (run.trigger < 0) {
            ++i;
            continue;
        }
        runs.append(run);
        // Jumping past the matched words keeps the runs in order and free of overlap, which
        // written() relies on.
        i += run.length;
    }
    GatedText out{written(words, runs), true};
    if (runs.isEmpty())
        return out;
    auto othersAround = [&](const Run& run) { return words.size() - run.length; };
    // A partial result that passes this test and the next keeps mayTrigger true without being
    // scored.
    if (!isFinal && m_rules.finalsOnly)
        out.mayTrigger = false;
    else if (m_rules.maxExtraWords >= 0 && std::any_of(runs.cbegin(), runs.cend(), [&](const Run& run) {
                 return othersAround(run) > m_rules.maxExtraWords;
             }))
        out.mayTrigger = false;
    else if (isFinal) {
        // Timings and scores cost a pass over the search's results, so they
        // are asked for only here.
        QList<HeardWord> timed = heard ? heard() : QList<HeardWord>();
        // sure() indexes the timings by word position, so a list of another length would pair
        // words with the wrong scores or be read past its end.
        if (timed.size() != words.size())
            timed.clear();
        out.mayTrigger = std::all_of(
            runs.cbegin(), runs.cend(), [&](const Run& run) { return sure(run, timed, othersAround(run)); });
    }
    return out;
}

QString TriggerGate::written(const QStringList& words, const QList<Run>& runs) const
{
    QStringList out;
    qsizetype next = 0;
    for (const Run& run : runs) {
        for (; next < run.start; ++next)
            out.append(words[next]);
        out.append(m_triggers[run.trigger].written);
        next = run.start + run.length;
    }
    for (; next < words.size(); ++next)
        out.append(words[next]);
    return out.join(QLatin1Char(' '));
}

} // namespace pm::sphinx
