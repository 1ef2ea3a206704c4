#pragma once

#include "core/PhraseStore.h"

#include <QList>

namespace pm {

// An in-memory phrase store with the real store's rules (first match for
// update and setEnabled, every match for remove, publish after each change)
// and no file. Set failSaves to make the changing operations throw. For the
// tests and benchmarks only; the program never includes it.
class FakePhraseStore final : public PhraseStore {
public:
    explicit FakePhraseStore(QList<Phrase> phrases = {}) : m_phrases(std::move(phrases)) { publish(m_phrases); }

    const QList<Phrase>& phrases() const override { return m_phrases; }

    void load() override { publish(m_phrases); }
    PhraseFileLoad lastLoad() const override { return loadResult; }

    void add(const Phrase& phrase) override
    {
        checkSave();
        m_phrases.append(phrase);
        publish(m_phrases);
    }

    void update(const Phrase& phrase) override
    {
        for (Phrase& p : m_phrases) {
            if (p.id == phrase.id) {
                checkSave();
                p = phrase;
                publish(m_phrases);
                return;
            }
        }
    }

    void remove(const QUuid& id) override
    {
        checkSave();
        m_phrases.removeIf([&](const Phrase& p) { return p.id == id; });
        publish(m_phrases);
    }

    void setEnabled(const QUuid& id, bool enabled) override
    {
        for (Phrase& p : m_phrases) {
            if (p.id == id) {
                checkSave();
                p.enabled = enabled;
                publish(m_phrases);
                return;
            }
        }
    }

    // Replaces the whole list, as a load of an edited file would.
    void setPhrases(QList<Phrase> phrases)
    {
        m_phrases = std::move(phrases);
        publish(m_phrases);
    }

    bool failSaves = false;
    // What lastLoad() reports, as if the file had been found so.
    PhraseFileLoad loadResult;

private:
    void checkSave() const
    {
        if (failSaves)
            throw StoreError("save failed");
    }

    QList<Phrase> m_phrases;
};

} // namespace pm
