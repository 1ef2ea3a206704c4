/*
 * Provides the storage-independent parts of the phrase store, built on the virtual operations that
 * subclasses supply.
 */
#include "core/PhraseStore.h"

#include <algorithm>

namespace pm {

QStringList PhraseStore::enabledTriggers() const
{
    QStringList out;
    for (const Phrase& p : phrases()) {
        if (p.enabled)
            out.append(p.trigger);
    }
    return out;
}

Status PhraseStore::save(const Phrase& phrase, bool isNew)
{
    try {
        if (isNew) {
            add(phrase);
            return succeeded();
        }
        const QList<Phrase>& list = phrases();
        // update() ignores an unknown id, so the id is looked up first to report the deletion as a
        // failure.
        if (std::none_of(list.begin(), list.end(), [&](const Phrase& p) { return p.id == phrase.id; }))
            return failed(QStringLiteral("this phrase was deleted meanwhile."));
        update(phrase);
        return succeeded();
    } catch (const StoreError& error) {
        return failed(QString::fromUtf8(error.what()));
    }
}

QMetaObject::Connection PhraseStore::subscribe(QObject* context, std::function<void(const QList<Phrase>&)> fn)
{
    // Called before the connection is made, because std::move leaves fn unusable afterwards.
    fn(phrases());
    return connect(this, &PhraseStore::published, context, std::move(fn));
}

} // namespace pm
