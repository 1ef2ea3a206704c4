#include "platform/linux/sphinx/TriggerGate.h"

namespace pm::sphinx {

namespace {

// Under 40 ms a phone, a word of three phones or more is too fast to be
// speech: quick speakers manage about 20 phones a second, and the fastest
// true trigger words measured here took 48 ms a phone. Shorter words (the,
// a, to) are legitimately brief.
bool squeezed(const HeardWord& w) { return w.phones >= 3 && w.frames > 0 && w.frames < 4 * w.phones; }

} // namespace

TriggerGate::TriggerGate(QList<SpokenTrigger> triggers, int maxExtraWords, bool finalsOnly)
    : m_triggers(std::move(triggers))
    , m_maxExtraWords(maxExtraWords)
    , m_finalsOnly(finalsOnly)
{
    m_triggers.removeIf([](const SpokenTrigger& t) { return t.spokenWords.isEmpty(); });
}

TriggerGate::Run TriggerGate::runAt(const QStringList& words, qsizetype start) const
{
    Run best;
    for (int i = 0; i < m_triggers.size(); ++i) {
        const QStringList& spoken = m_triggers[i].spokenWords;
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

QString TriggerGate::shape(const QStringList& words, bool isFinal, const std::function<QList<HeardWord>()>& heard) const
{
    if (m_triggers.isEmpty())
        return words.join(QLatin1Char(' '));

    QList<Run> runs;
    qsizetype triggerWords = 0;
    for (qsizetype i = 0; i < words.size();) {
        const Run run = runAt(words, i);
        if (run.trigger < 0) {
            ++i;
            continue;
        }
        runs.append(run);
        triggerWords += run.length;
        i += run.length;
    }

    // One trigger and few other words, heard to the end: the trigger stands.
    const bool onlyTrigger = runs.size() == 1 && words.size() - triggerWords <= m_maxExtraWords;
    const bool keep = (m_maxExtraWords < 0 || onlyTrigger) && (isFinal || !m_finalsOnly);
    // Unless a word of it was squeezed. Timings cost a pass over the search's
    // results, so they are asked for only here.
    if (keep && !runs.isEmpty() && heard) {
        const QList<HeardWord> timed = heard();
        if (timed.size() == words.size()) {
            for (Run& run : runs) {
                for (qsizetype k = run.start; k < run.start + run.length && !run.squeezed; ++k)
                    run.squeezed = squeezed(timed[k]);
            }
        }
    }

    QStringList out;
    qsizetype next = 0;
    for (const Run& run : runs) {
        for (; next < run.start; ++next)
            out.append(words[next]);
        if (keep && !run.squeezed)
            out.append(m_triggers[run.trigger].written);
        next = run.start + run.length;
    }
    for (; next < words.size(); ++next)
        out.append(words[next]);
    return out.join(QLatin1Char(' '));
}

} // namespace pm::sphinx
