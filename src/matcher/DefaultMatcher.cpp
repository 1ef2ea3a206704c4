#include "matcher/DefaultMatcher.h"

#include "base/Logger.h"
#include "core/PhraseStore.h"
#include "core/Text.h"
#include "matcher/HoldOff.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace pm {

namespace {

const Logger& decisionLog()
{
    static const Logger log(QStringLiteral("parlomatic.matcher"), QStringLiteral("decision"));
    return log;
}

double seconds(MonotonicTime d) { return std::chrono::duration<double>(d).count(); }

// How long a proposed trigger waits for the recogniser's decision.
constexpr double longestDecisionSeconds = 3.0;

// A lone letter or digit never matches anything.
bool isLoneShortWord(const WordList& words)
{
    return words.size() == 1 && (words.word(0).size() < 2 || graphemeCount(words.word(0).toString()) < 2);
}

} // namespace

DefaultMatcher::DefaultMatcher(
    PhraseStore& store, MatchClock& clock, Scheduler& scheduler, Preferences& preferences, Pref<int> holdOffKey)
    : m_store(store)
    , m_clock(clock)
    , m_scheduler(scheduler)
    , m_preferences(preferences)
    , m_holdOffKey(std::move(holdOffKey))
{
}

DefaultMatcher::~DefaultMatcher() { cancelPendingFire(); }

void DefaultMatcher::ingest(const RecognizedText& text)
{
    if (auto event = evaluate(text))
        m_events.push(std::move(*event));
}

std::optional<MatchEvent> DefaultMatcher::evaluate(const RecognizedText& text)
{
    m_transcript.assign(matchForm(text.text));
    if (m_transcript.isEmpty() || isLoneShortWord(m_transcript)) {
        clearPending();
        return std::nullopt;
    }
    m_triggers.refresh(m_store);
    const MonotonicTime now = m_clock.monotonicNow();
    // Both tests are pure, so the word test may go first: it rules out nearly
    // every trigger without a cooldown lookup. Text whose trigger the
    // recogniser is not sure of counts as text without one.
    if (text.mayTrigger || text.proposal)
        m_triggers.findRunsIn(m_transcript, m_found);
    else
        m_found.clear();
    m_candidates.clear();
    for (int i : m_found) {
        if (!isCoolingDown(m_triggers[i], now))
            m_candidates.push_back(i);
    }
    if (m_candidates.empty()) {
        m_firstDeferAt.clear();
        clearPending();
        return std::nullopt;
    }
    const int winner = pickWinner();
    decisionLog().debug(QStringLiteral("evaluate: winner='%1' isFinal=%2 candidates=%3 totalTriggers=%4"),
        {priv(m_triggers[winner].words.text()), pub(text.isFinal), pub(m_candidates.size()), pub(m_triggers.size())});
    return holdOrFire(winner, text, now);
}

double DefaultMatcher::prefixHoldOff() const { return prefixHoldOffSeconds(m_preferences, m_holdOffKey); }

bool DefaultMatcher::isCoolingDown(const Trigger& trigger, MonotonicTime now) const
{
    const auto last = m_perPhraseLastFire.constFind(trigger.phrase.id);
    return last != m_perPhraseLastFire.constEnd() && seconds(now - *last) < trigger.phrase.cooldownSeconds;
}

int DefaultMatcher::pickWinner() const
{
    // Equal lengths keep the earlier phrase.
    int winner = m_candidates.front();
    for (int i : m_candidates) {
        if (m_triggers[i].rawLength > m_triggers[winner].rawLength)
            winner = i;
    }
    return winner;
}

std::optional<MatchEvent> DefaultMatcher::holdOrFire(int winner, const RecognizedText& text, MonotonicTime now)
{
    const Trigger& trigger = m_triggers[winner];
    const QUuid id = trigger.phrase.id;
    const QString& w = trigger.words.text();
    if (text.proposal && !text.isFinal) {
        // Shown as being matched, and its hold-off counts from now; only
        // the recogniser's decision fires it. A decision that never comes
        // (its session ended first) clears it: the timer has nothing to fire.
        decisionLog().debug(QStringLiteral("proposal: winner='%1'"), {priv(w)});
        if (!m_firstDeferAt.contains(id))
            m_firstDeferAt.insert(id, now);
        m_pendingFireCandidate.reset();
        setPending(trigger.phrase);
        schedulePendingFire(longestDecisionSeconds, id);
        return std::nullopt;
    }
    if (text.isFinal || prefixHoldOff() <= 0)
        return fire(trigger, text, now);
    if (!hasExtender(winner)) {
        m_firstDeferAt.remove(id);
        return fire(trigger, text, now);
    }
    const auto start = m_firstDeferAt.constFind(id);
    if (start == m_firstDeferAt.constEnd()) {
        decisionLog().debug(QStringLiteral("defer-start: winner='%1'"), {priv(w)});
        m_firstDeferAt.insert(id, now);
        m_pendingFireCandidate = Candidate{trigger.phrase, text.text};
        schedulePendingFire(prefixHoldOff(), id);
        setPending(trigger.phrase);
        return std::nullopt;
    }
    const double elapsed = seconds(now - *start);
    const double holdOff = prefixHoldOff();
    if (elapsed >= holdOff) {
        decisionLog().debug(QStringLiteral("defer-expired: firing '%1' after %2s"), {priv(w), pub(elapsed)});
        m_firstDeferAt.remove(id);
        return fire(trigger, text, now);
    }
    decisionLog().debug(QStringLiteral("defer: winner='%1' elapsed=%2s < %3s"), {priv(w), pub(elapsed), pub(holdOff)});
    setPending(trigger.phrase);
    m_pendingFireCandidate = Candidate{trigger.phrase, text.text};
    // The hold-off still counts from the first start. A timer that an empty
    // result cancelled, or that another phrase's hold-back re-armed, is set
    // for what remains of this one, so a held phrase always fires or clears.
    if (m_timerPhraseId != id)
        schedulePendingFire(holdOff - elapsed, id);
    return std::nullopt;
}

bool DefaultMatcher::hasExtender(int winner) const
{
    const Trigger& w = m_triggers[winner];
    bool found = false;
    m_triggers.forEachExtending(w.words, [&](int i) {
        // Every enabled phrase counts, cooling down or not; one already in the
        // transcript has nothing left to wait for.
        found = m_triggers[i].phrase.id != w.phrase.id && !std::binary_search(m_found.begin(), m_found.end(), i);
        return found;
    });
    return found;
}

MatchEvent DefaultMatcher::fire(const Trigger& winner, const RecognizedText& text, MonotonicTime now)
{
    decisionLog().debug(QStringLiteral("fire: '%1' isFinal=%2"), {priv(winner.words.text()), pub(text.isFinal)});
    const Phrase phrase = winner.phrase;
    m_perPhraseLastFire.insert(phrase.id, now);
    startCooldowns(phrase, winner.words, now);
    m_firstDeferAt.clear();
    m_pendingFireCandidate.reset();
    clearPending();
    return MatchEvent{phrase, m_clock.now(), text.text};
}

void DefaultMatcher::startCooldowns(const Phrase& fired, const WordList& firedWords, MonotonicTime now)
{
    const auto start = [&](int i) {
        const QUuid& id = m_triggers[i].phrase.id;
        if (id != fired.id)
            m_perPhraseLastFire.insert(id, now);
        return false;
    };
    m_triggers.forEachExtending(firedWords, start); // the fired words followed by more
    m_triggers.forEachEndingWith(firedWords, start); // more words followed by the fired ones
    // Every trigger inside the fired one (its leading words, an equal trigger,
    // its trailing or middle words) was heard in the same utterance, which
    // must not fire a second phrase.
    m_triggers.findRunsIn(firedWords, m_inside);
    for (int i : m_inside)
        start(i);
}

void DefaultMatcher::setPending(const Phrase& phrase)
{
    if (m_pendingPhraseId == phrase.id)
        return;
    m_pendingPhraseId = phrase.id;
    m_pendingEvents.push(PendingMatchEvent::started(phrase));
}

void DefaultMatcher::clearPending()
{
    if (!m_pendingPhraseId)
        return;
    m_pendingPhraseId.reset();
    m_pendingEvents.push(PendingMatchEvent::cleared());
    cancelPendingFire();
}

void DefaultMatcher::schedulePendingFire(double holdOffSeconds, const QUuid& phraseId)
{
    cancelPendingFire();
    const double delay = std::max(holdOffSeconds + 0.01, 0.001);
    const auto ms = std::chrono::milliseconds(std::max<long long>(1, std::llround(delay * 1000.0)));
    m_pendingFireTimer = m_scheduler.after(ms, [this] { fireFromTimer(); });
    m_timerPhraseId = phraseId;
}

void DefaultMatcher::cancelPendingFire()
{
    m_pendingFireTimer.cancel();
    m_timerPhraseId.reset();
}

void DefaultMatcher::fireFromTimer()
{
    m_pendingFireTimer = TimerHandle();
    m_timerPhraseId.reset();
    if (!m_pendingFireCandidate || !m_firstDeferAt.contains(m_pendingFireCandidate->phrase.id)) {
        // Not reached by the paths above; never stay held back without a timer.
        m_pendingFireCandidate.reset();
        clearPending();
        return;
    }
    // The copy taken at the last hold-back fires as it was, even when the
    // phrase has since been edited, disabled or deleted.
    const Candidate candidate = std::move(*m_pendingFireCandidate);
    const MonotonicTime now = m_clock.monotonicNow();
    decisionLog().debug(QStringLiteral("auto-fire: '%1' from timer"), {priv(candidate.phrase.trigger)});
    m_perPhraseLastFire.insert(candidate.phrase.id, now);
    m_triggers.refresh(m_store);
    startCooldowns(candidate.phrase, WordList(matchForm(candidate.phrase.trigger)), now);
    m_firstDeferAt.clear();
    m_pendingFireCandidate.reset();
    clearPending();
    m_events.push(MatchEvent{candidate.phrase, m_clock.now(), candidate.recognizedText});
}

} // namespace pm
