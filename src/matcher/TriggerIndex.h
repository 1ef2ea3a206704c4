#pragma once

#include "core/Phrase.h"
#include "matcher/WordList.h"

#include <QHash>

#include <cstddef>
#include <optional>
#include <vector>

namespace pm {

class PhraseStore;

// One enabled phrase with its trigger in match form.
struct Trigger {
    Phrase phrase;
    WordList words;
    qsizetype rawLength = 0; // grapheme clusters of the trigger as typed
};

// The enabled phrases of the store whose triggers have words, in list order,
// with their triggers normalised once per list rather than once per result.
// Keyed on the store's version, so an edit shows with the next refresh.
// Triggers are also indexed by their first and last word, so that a search
// looks at the few triggers that share a word with the text instead of all.
class TriggerIndex {
public:
    void refresh(const PhraseStore& store);

    const std::vector<Trigger>& triggers() const { return m_triggers; }
    const Trigger& operator[](int i) const { return m_triggers[static_cast<std::size_t>(i)]; }
    int size() const { return static_cast<int>(m_triggers.size()); }

    // Indices, ascending, of the triggers whose words occur as a run in `text`.
    void findRunsIn(const WordList& text, std::vector<int>& out) const;

    // Calls f(index) in ascending order for each trigger that is `w` followed
    // by more words (with byLast: more words followed by `w`). Stops when f
    // returns true.
    template <typename F>
    void forEachExtending(const WordList& w, F&& f) const
    {
        if (!w.isEmpty())
            forEachIn(m_byFirstWord, w.hash(0), [&](int i) { return (*this)[i].words.extends(w) && f(i); });
    }
    template <typename F>
    void forEachEndingWith(const WordList& w, F&& f) const
    {
        if (!w.isEmpty())
            forEachIn(
                m_byLastWord, w.hash(w.size() - 1), [&](int i) { return (*this)[i].words.endsWithLonger(w) && f(i); });
    }

private:
    using Buckets = QHash<std::size_t, std::vector<int>>;

    template <typename F>
    static void forEachIn(const Buckets& buckets, std::size_t key, F&& f)
    {
        const auto it = buckets.constFind(key);
        if (it == buckets.constEnd())
            return;
        for (int i : *it) {
            if (f(i))
                return;
        }
    }

    std::optional<quint64> m_version;
    std::vector<Trigger> m_triggers;
    Buckets m_byFirstWord; // word hash -> trigger indices, ascending
    Buckets m_byLastWord;
};

} // namespace pm
