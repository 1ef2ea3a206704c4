#pragma once

#include "base/Result.h"
#include "core/Phrase.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <stdexcept>

namespace pm {

// A save of the phrase file failed; the list stayed as it was.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the last load found of the phrase file. A file that could not be read
// is kept: moved aside to keptPath, or, when it could not be moved, left in
// place (keptPath is the file itself) with every save refused until it can be.
struct PhraseFileLoad {
    enum class Outcome { read, absent, setAside, leftInPlace };
    Outcome outcome = Outcome::read;
    QString keptPath;
    QString reason; // why it could not be read
};

// The phrase list's owner. Every change saves the whole file first and is
// published only after the save succeeded; changing operations throw
// StoreError when the save fails.
class PhraseStore : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual const QList<Phrase>& phrases() const = 0;
    // Triggers of the enabled phrases, as stored, in list order.
    QStringList enabledTriggers() const;
    // Bumped on every published list; lets readers cache derived data.
    quint64 version() const { return m_version; }

    virtual void load() = 0;
    // A store with no file always reads.
    virtual PhraseFileLoad lastLoad() const { return {}; }
    virtual void add(const Phrase& phrase) = 0;
    virtual void update(const Phrase& phrase) = 0;
    virtual void remove(const QUuid& id) = 0; // "delete" is a keyword
    virtual void setEnabled(const QUuid& id, bool enabled) = 0;

    // The one way a finished phrase from an editor is stored: added when
    // new, else updated. A write the store refuses, or an update of a phrase
    // deleted meanwhile (which update() would ignore), is a failure with its
    // reason.
    Status save(const Phrase& phrase, bool isNew);

    // Calls fn with the current list now and with every new list, for as long
    // as context lives.
    QMetaObject::Connection subscribe(QObject* context, std::function<void(const QList<Phrase>&)> fn);

signals:
    void published(const QList<pm::Phrase>& phrases);
    // A save found the file changed by another program and kept that
    // version under keptPath before replacing it.
    void changedOnDisk(const QString& keptPath);

protected:
    void publish(const QList<Phrase>& phrases)
    {
        ++m_version;
        emit published(phrases);
    }

private:
    quint64 m_version = 0;
};

} // namespace pm
