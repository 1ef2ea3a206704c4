#pragma once

#include <QMutex>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <utility>

namespace pm {

// A typed store of one flat JSON file, so that numbers and booleans
// read back with their types. The keys are declared once, with their types
// and defaults, as Pref values (PreferenceKey.h). Registered defaults answer for absent keys but
// are never written. Every change is written at once, atomically; a file that
// is not valid JSON is kept aside as "<file>.corrupted-<UTC time>", each under
// a name of its own, and the store starts empty (keptAside() names it). A
// save writes a whole copy beside the file and renames it over the file;
// copies and lock files left by a killed save are removed by the next one. Safe to use from several threads; `changed`
// is emitted on the thread that made the change.
class Preferences final : public QObject {
    Q_OBJECT
public:
    // Default: $XDG_CONFIG_HOME/Parlomatic/preferences.json.
    explicit Preferences(const QString& filePath = {}, QObject* parent = nullptr);
    ~Preferences() override;
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    // The process-wide store (created on first use).
    static Preferences& shared();

    void registerDefault(const QString& key, const QVariant& value);

    // The stored value, else the registered default, else an invalid QVariant.
    QVariant value(const QString& key) const;
    // Only what is stored: nullopt when absent (defaults ignored).
    std::optional<QVariant> stored(const QString& key) const;
    bool contains(const QString& key) const;

    // A flag is a bool or a number (non-zero is true); anything else is no flag.
    // "Absent means false": true only when stored and true.
    bool storedBool(const QString& key) const;
    // "Absent means default": the stored flag, else the default's, else `fallback`.
    bool boolValue(const QString& key, bool fallback = false) const;
    // The same for numbers (a double read as an integer is rounded) and strings.
    double doubleValue(const QString& key, double fallback = 0) const;
    qint64 intValue(const QString& key, qint64 fallback = 0) const;
    QString stringValue(const QString& key, const QString& fallback = {}) const;

    // An invalid value removes the key. Setting the value already stored, or
    // removing an absent key, changes nothing and emits nothing.
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);
    // Where a file that could not be read at launch was kept (the file itself
    // when it could not be moved); none when it was read, or absent.
    std::optional<QString> keptAside() const;
    // Why the last change could not be written, in words ready to show after
    // "Not saved: "; empty once a write succeeded. A change that was not
    // written still holds until the program ends.
    QString saveProblem() const;
    // Where a file edited by hand that was no longer valid JSON was kept
    // before a change replaced it; none until that happens.
    std::optional<QString> keptEdit() const;

signals:
    // Emitted once after a stored value changed (set or removed).
    void changed(const QString& key);
    // saveProblem() changed: a write failed, or succeeded after failing.
    void saveProblemChanged();

private:
    std::pair<std::optional<QVariant>, QVariant> storedAndDefault(const QString& key) const;
    // Writes the values; `changedKey` is the one change made, laid over the
    // file when another program changed it meanwhile.
    void writeLocked(const QString& changedKey);
    // The write itself: empty, or why it did not happen.
    QString writeFileLocked(const QString& changedKey);
    void emitAfterWrite(const QString& key);
    QString notAFileProblem() const;

    mutable QMutex m_mutex;
    QString m_path;
    QVariantMap m_values;
    QVariantMap m_defaults;
    std::optional<QString> m_keptAside;
    std::optional<QString> m_keptEdit;
    bool m_blocked = false; // a damaged file is still in the way of saves
    // Not a file (a FIFO, a device, a link to nothing): left as it is and
    // never written through; why.
    QString m_notAFile;
    QString m_saveProblem;
    bool m_problemChanged = false; // to emit once the lock is let go
    QByteArray m_known; // digest of the file as last read or written
};

} // namespace pm
