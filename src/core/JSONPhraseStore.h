#pragma once

#include "core/PhraseStore.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace pm {

// The phrase store on one JSON file, rewritten whole and atomically after
// every change. A file that cannot be decoded, or cannot be read at all, is
// moved aside and never overwritten: while it can be neither read nor moved,
// every save fails instead of replacing it. What is not a file (a link to a
// drive not mounted, a FIFO, a device) is neither read nor moved, and saves
// fail until a later load reads a file there. lastLoad() says which happened.
// A save writes a whole copy beside the file and renames it over the file;
// copies left by a killed save are removed by the next save. A file another
// program changed since the store last read or wrote it is copied aside
// before a save replaces it, and changedOnDisk names the copy.
class JSONPhraseStore final : public PhraseStore {
    Q_OBJECT
public:
    using WallClock = std::function<QDateTime()>;

    explicit JSONPhraseStore(QString filePath, WallClock now = {}, QObject* parent = nullptr);
    JSONPhraseStore(const JSONPhraseStore&) = delete;
    JSONPhraseStore& operator=(const JSONPhraseStore&) = delete;

    const QString& filePath() const { return m_filePath; }
    const QList<Phrase>& phrases() const override { return m_phrases; }

    void load() override;
    PhraseFileLoad lastLoad() const override { return m_lastLoad; }
    void add(const Phrase& phrase) override;
    void update(const Phrase& phrase) override;
    void remove(const QUuid& id) override;
    void setEnabled(const QUuid& id, bool enabled) override;

    // The name a bad file is moved to at time t: "config.json.corrupted-2025-01-31T09-15-02Z".
    static QString backupPath(const QString& filePath, const QDateTime& t);
    // The name a file changed by another program is kept under at time t:
    // "config.json.changed-2025-01-31T09-15-02Z".
    static QString changedPath(const QString& filePath, const QDateTime& t);
    // True while a file that was not loaded still stands in the way of saves.
    bool isBlocked() const { return m_blocked || !m_notAFile.isEmpty(); }

private:
    void save(const QList<Phrase>& phrases);
    QString keepOutsideChange(const QString& target);
    bool backupCorruptFile(const QString& target);

    QString m_filePath;
    WallClock m_now;
    QList<Phrase> m_phrases;
    bool m_blocked = false;
    QString m_notAFile; // why the file there was left unread, and saves refused
    PhraseFileLoad m_lastLoad;
    std::optional<QByteArray> m_known; // digest of the file as last read or written
};

} // namespace pm
