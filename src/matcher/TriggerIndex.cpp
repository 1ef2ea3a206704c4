/*
 * Builds the word-hash buckets over the enabled triggers and searches a text through them. Callers
 * must refresh() before searching; indices handed out earlier lose their meaning once a changed
 * store version rebuilds the list.
 */
#include "matcher/TriggerIndex.h"

#include "core/PhraseStore.h"
#include "core/Text.h"

#include <algorithm>

namespace pm {

void TriggerIndex::refresh(const PhraseStore& store)
{
    if (m_version == store.version())
        return;
    m_version = store.version();
    m_triggers.clear();
    m_byFirstWord.clear();
    m_byLastWord.clear();
    for (const Phrase& p : store.phrases()) {
        if (!p.enabled)
            continue;
        WordList words(matchForm(p.trigger));
        if (words.isEmpty())
            continue;
        // Taken before the push, so it is the new trigger's own position; rising indices keep each
        // bucket ascending.
        const int index = size();
        m_byFirstWord[words.hash(0)].push_back(index);
        m_byLastWord[words.hash(words.size() - 1)].push_back(index);
        m_triggers.push_back({p, std::move(words), graphemeCount(p.trigger)});
    }
}

void TriggerIndex::findRunsIn(const WordList& text, std::vector<int>& out) const
{
    out.clear();
    for (qsizetype s = 0; s < text.size(); ++s) {
        const auto it = m_byFirstWord.constFind(text.hash(s));
        if (it == m_byFirstWord.constEnd())
            continue;
        for (int i : *it) {
            // A shared bucket proves only an equal first-word hash, so the whole run is compared.
            if (text.hasRunAt(s, (*this)[i].words))
                out.push_back(i);
        }
    }
    // A trigger found at several places is one candidate, in list order.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

} // namespace pm
