#pragma once

#include "base/Clock.h"
#include "base/PreferenceKey.h"
#include "base/Preferences.h"
#include "matcher/MatchClock.h"
#include "matcher/Matcher.h"
#include "matcher/TriggerIndex.h"
#include "matcher/WordList.h"

#include <QHash>
#include <QUuid>

#include <optional>
#include <vector>

namespace pm {

class PhraseStore;

// Finds the enabled, not cooling-down phrases whose trigger occurs in the
// transcript as a run of whole words, takes the longest, and fires it at once
// or holds it back while a longer trigger that starts with it could still be
// completed. Runs on the main thread, like its scheduler's calls.
// The hold-off is read from `holdOffKey` on every evaluation, in
// milliseconds (a real number too), capped at 2 s; absent or of another
// type, it is 0.25 s.
class DefaultMatcher final : public Matcher {
public:
    DefaultMatcher(
        PhraseStore& store, MatchClock& clock, Scheduler& scheduler, Preferences& preferences, Pref<int> holdOffKey);
    ~DefaultMatcher() override;
    DefaultMatcher(const DefaultMatcher&) = delete;
    DefaultMatcher& operator=(const DefaultMatcher&) = delete;

    const Pref<int>& holdOffKey() const { return m_holdOffKey; }

    EventStream<MatchEvent>& events() override { return m_events; }
    EventStream<PendingMatchEvent>& pendingEvents() override { return m_pendingEvents; }
    std::optional<MatchEvent> evaluate(const RecognizedText& text) override;

    // Evaluates the text and puts the event it fires, if any, on events().
    void ingest(const RecognizedText& text);

private:
    struct Candidate {
        Phrase phrase;
        QString recognizedText;
    };

    double prefixHoldOff() const;
    bool isCoolingDown(const Trigger& trigger, MonotonicTime now) const;
    int pickWinner() const;
    std::optional<MatchEvent> holdOrFire(int winner, const RecognizedText& text, MonotonicTime now);
    bool hasExtender(int winner) const;
    MatchEvent fire(const Trigger& winner, const RecognizedText& text, MonotonicTime now);
    void startCooldowns(const Phrase& fired, const WordList& firedWords, MonotonicTime now);
    void setPending(const Phrase& phrase);
    void clearPending();
    void schedulePendingFire(double seconds, const QUuid& phraseId);
    void cancelPendingFire();
    void fireFromTimer();

    PhraseStore& m_store;
    MatchClock& m_clock;
    Scheduler& m_scheduler;
    Preferences& m_preferences;
    Pref<int> m_holdOffKey;

    QHash<QUuid, MonotonicTime> m_perPhraseLastFire; // never shrinks
    QHash<QUuid, MonotonicTime> m_firstDeferAt;
    EventStream<MatchEvent> m_events;
    EventStream<PendingMatchEvent> m_pendingEvents;
    std::optional<QUuid> m_pendingPhraseId;
    TimerHandle m_pendingFireTimer;
    std::optional<QUuid> m_timerPhraseId; // set while the timer is live
    std::optional<Candidate> m_pendingFireCandidate;

    // Reused between results so that an evaluation does not allocate per trigger.
    TriggerIndex m_triggers;
    WordList m_transcript;
    std::vector<int> m_found;
    std::vector<int> m_candidates;
    std::vector<int> m_inside;
};

} // namespace pm
