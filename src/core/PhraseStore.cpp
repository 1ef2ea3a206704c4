#include "core/PhraseStore.h"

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

QMetaObject::Connection PhraseStore::subscribe(QObject* context, std::function<void(const QList<Phrase>&)> fn)
{
    fn(phrases());
    return connect(this, &PhraseStore::published, context, std::move(fn));
}

} // namespace pm
