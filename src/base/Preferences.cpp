/*
 * Keeps typed preferences in a key-value map that mirrors one JSON file. The constructor loads the
 * file or sets a damaged one aside; from then on reads are answered from memory, and a change is
 * written out before its signal is emitted. setValue and remove alter the map and call writeLocked
 * under m_mutex, then release it and let emitAfterWrite send the signals. m_known, the digest of
 * the bytes last read or written, tells writeFileLocked whether the file was edited in between.
 * The PreferenceType readers and the typed getters share the same converters, so both judge a
 * stored type alike.
 */
#include "base/Preferences.h"

#include "base/FileRead.h"
#include "base/FileReplace.h"
#include "base/JsonSettingsFormat.h"
#include "base/Logger.h"
#include "base/Paths.h"
#include "base/PreferenceKey.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cmath>
#include <limits>

namespace pm {

namespace {

const Logger& log()
{
    // Built on the first call, so logging does not depend on the order in which global objects are
    // initialised.
    static const Logger logger(QStringLiteral("parlomatic.platform"), QStringLiteral("preferences"));
    return logger;
}

QString defaultFilePath() { return Paths::configHome() + QStringLiteral("/Parlomatic/preferences.json"); }

// Far above what every preference together takes (a few kilobytes).
constexpr qint64 maxFileBytes = 1 << 20;

// "preferences.json.corrupted-2025-01-31T09-15-02Z", with "-2", "-3", ...
// after it for more in the same second: an earlier kept copy is never replaced.
QString unusedBackupPath(const QString& path, const QString& infix = QStringLiteral(".corrupted-"))
{
    const QString base
        = path + infix + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd'T'HH-mm-ss'Z'"));
    QString candidate = base;
    // exists() follows links and reports a link to nothing as absent, so isSymLink() is asked too;
    // otherwise that name would be taken for free.
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = base + QStringLiteral("-%1").arg(n);
    return candidate;
}

// A save writes "preferences.json.saving-AbCdEf" and renames it over the file.
const QString copyInfix = QStringLiteral(".saving-");

// Earlier versions wrote through a lock file beside the preferences, and a
// kill left it, and the locks taken to remove a stale lock, for good. Only
// this program writes its preferences (one instance runs), so any such lock
// is a leftover.
void removeLeftLocks(const QString& path)
{
    const QFileInfo info(path);
    const QDir folder = info.absoluteDir();
    const QString lock = info.fileName() + QStringLiteral(".lock");
    // The pattern is wider than what may be deleted, so the loop checks the rest of each name.
    // "preferences.json.lock.rmlock.rmlock" strips down to nothing and is removed, while
    // "preferences.json.lock.old" leaves ".old" and stays. The 7 is the length of ".rmlock".
    for (const QString& name : folder.entryList({lock + QLatin1Char('*')}, QDir::Files | QDir::Hidden)) {
        QString rest = name.mid(lock.size());
        while (rest.startsWith(QLatin1String(".rmlock")))
            rest = rest.mid(7);
        if (rest.isEmpty())
            QFile::remove(folder.filePath(name));
    }
}

// Used only to compare for equality, so the store keeps 32 bytes instead of a second copy of the
// file.
QByteArray digestOf(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256); }

bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

bool isFloating(const QVariant& v) { return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float; }

// The leniency goes one way: a stored 1 reads as true, but a stored true is refused by asDouble
// and asInt.
std::optional<bool> asFlag(const QVariant& v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (isNumber(v))
        return v.toDouble() != 0;
    return std::nullopt;
}

std::optional<double> asDouble(const QVariant& v)
{
    if (isNumber(v))
        return v.toDouble();
    return std::nullopt;
}

std::optional<qint64> asInt(const QVariant& v)
{
    if (!isNumber(v))
        return std::nullopt;
    // Integer types skip the detour through double, which would lose digits above 2^53.
    if (!isFloating(v))
        return v.toLongLong();
    const double d = v.toDouble();
    // llround needs a result that fits 64 bits. The bound 9.0e18 lies a little below the limit of
    // about 9.22e18, and NaN and infinity are refused as well.
    if (!std::isfinite(d) || std::abs(d) > 9.0e18)
        return std::nullopt;
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    return std::llround(d);
}

std::optional<QString> asString(const QVariant& v)
{
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    return std::nullopt;
}

// Same type and value: 300 and 300.0 differ, so changing the type is a change.
bool sameStoredValue(const QVariant& a, const QVariant& b) { return a.metaType() == b.metaType() && a == b; }

// Tries the stored value, then the registered default, then the caller's fallback, and moves on
// whenever `convert` refuses the type. With "yes" stored and 300 registered, intValue gives 300.
// An unregistered key brings an invalid QVariant, which the converters refuse too, so the fallback
// answers.
template <typename T, typename Convert>
T typedValue(const std::optional<QVariant>& stored, const QVariant& fallbackValue, T fallback, Convert convert)
{
    if (stored)
        if (auto v = convert(*stored))
            return *v;
    if (auto v = convert(fallbackValue))
        return *v;
    return fallback;
}

} // namespace

std::optional<bool> PreferenceType<bool>::read(const QVariant& stored) { return asFlag(stored); }

std::optional<int> PreferenceType<int>::read(const QVariant& stored)
{
    const auto wide = asInt(stored);
    if (!wide)
        return std::nullopt;
    // Values beyond int stop at its limits instead of wrapping: a stored 3000000000 reads as
    // 2147483647.
    return int(std::clamp<qint64>(*wide, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

std::optional<double> PreferenceType<double>::read(const QVariant& stored) { return asDouble(stored); }

std::optional<QString> PreferenceType<QString>::read(const QVariant& stored) { return asString(stored); }

// The outer optional says whether the stored value could be read; when it could, the inner one
// holds a hot key. "No shortcut" therefore never comes out of here as a readable value: write()
// turns it into an invalid QVariant, and setValue then removes the key.
std::optional<std::optional<HotKey>> PreferenceType<std::optional<HotKey>>::read(const QVariant& stored)
{
    // The component writes JSON text; an object written by hand reads the same.
    const QString text = stored.typeId() == QMetaType::QVariantMap
        ? QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(stored.toMap())).toJson(QJsonDocument::Compact))
        : asString(stored).value_or(QString());
    if (auto hotKey = HotKey::fromStored(text))
        return hotKey;
    return std::nullopt;
}

Preferences::Preferences(const QString& filePath, QObject* parent)
    : QObject(parent)
    , m_path(filePath.isEmpty() ? defaultFilePath() : filePath)
{
    // Only an earlier version left locks, so once a launch is enough.
    removeLeftLocks(m_path);
    // When there is no file, m_known stays empty. A file that appears later then differs from it,
    // and the next save takes that file as its base instead of replacing it unseen.
    const FileRead file = readRegularFile(m_path, maxFileBytes);
    if (file.outcome == FileRead::Outcome::absent)
        return;
    if (file.outcome == FileRead::Outcome::notRegular) {
        // Every change will fail: said from the start, as a failed save.
        m_notAFile = file.reason;
        // notAFileProblem() puts m_notAFile into its text, so the reason has to be set first.
        m_saveProblem = notAFileProblem();
        log().fault("Preferences file %1 left as it is: %2", {pub(m_path), pub(file.reason)});
        return;
    }
    if (file.ok()) {
        if (auto values = readJsonSettings(file.bytes)) {
            m_values = std::move(*values);
            // The digest covers the raw bytes, not the values written out again, so a file laid
            // out differently by hand does not count as changed.
            m_known = digestOf(file.bytes);
            return;
        }
    }
    // Starting empty over a damaged file would overwrite it with the next
    // change, losing what the user could still recover by hand.
    const QString why = file.ok() ? QStringLiteral("not valid JSON") : file.reason;
    // Reached in two ways: the file could not be read, or it was read but did not parse.
    const QString backup = unusedBackupPath(m_path);
    // QFile::rename refuses to replace an existing target, so a backup that takes this name after
    // the check above is not lost.
    if (QFile::rename(m_path, backup)) {
        m_keptAside = backup;
        if (file.ok())
            log().error("Preferences file was not valid JSON; kept it as %1 and started empty", {pub(backup)});
        else
            log().error(
                "Preferences file could not be read (%1); kept it as %2 and started empty", {pub(why), pub(backup)});
    } else {
        // The damaged file stays where it is and m_blocked holds back saves; writeFileLocked tries
        // the move again at the next change. Until then keptAside() names the original path.
        m_keptAside = m_path;
        m_blocked = true;
        log().fault("Preferences file %1 could not be read (%2) nor kept aside", {pub(m_path), pub(why)});
    }
}

Preferences::~Preferences() = default;

Preferences& Preferences::shared()
{
    // Never destroyed: every change is already on disk, and code running
    // during exit may still read it.
    static Preferences* instance = new Preferences();
    // The first caller pays for reading the file. C++ runs the initialisation once, and other
    // threads arriving meanwhile wait for it.
    return *instance;
}

// Replaces an earlier default for the same key. It neither writes the file nor emits `changed`,
// even if value() now answers differently.
void Preferences::registerDefault(const QString& key, const QVariant& value)
{
    QMutexLocker lock(&m_mutex);
    m_defaults.insert(key, value);
}

QVariant Preferences::value(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    // Returned as a copy, because a reference into the map could be invalidated by another thread
    // once the lock is released.
    if (auto it = m_values.constFind(key); it != m_values.constEnd())
        return *it;
    return m_defaults.value(key);
}

std::optional<QVariant> Preferences::stored(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    if (auto it = m_values.constFind(key); it != m_values.constEnd())
        return *it;
    return std::nullopt;
}

bool Preferences::contains(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    return m_values.contains(key);
}

bool Preferences::storedBool(const QString& key) const
{
    const auto v = stored(key);
    // A stored value that is no flag, such as the string "true", counts as false, and a registered
    // default of true is not consulted.
    return v && asFlag(*v).value_or(false);
}

// Takes both values under one lock, so a getter judges them as they stood at the same moment. The
// conversion then runs on the copies, without the lock.
std::pair<std::optional<QVariant>, QVariant> Preferences::storedAndDefault(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    std::optional<QVariant> v;
    if (auto it = m_values.constFind(key); it != m_values.constEnd())
        v = *it;
    return {v, m_defaults.value(key)};
}

bool Preferences::boolValue(const QString& key, bool fallback) const
{
    const auto [v, def] = storedAndDefault(key);
    return typedValue(v, def, fallback, asFlag);
}

double Preferences::doubleValue(const QString& key, double fallback) const
{
    const auto [v, def] = storedAndDefault(key);
    return typedValue(v, def, fallback, asDouble);
}

qint64 Preferences::intValue(const QString& key, qint64 fallback) const
{
    const auto [v, def] = storedAndDefault(key);
    return typedValue(v, def, fallback, asInt);
}

QString Preferences::stringValue(const QString& key, const QString& fallback) const
{
    const auto [v, def] = storedAndDefault(key);
    return typedValue(v, def, fallback, asString);
}

// The mutex is held through the file write, so saves reach the disk in the order of the changes,
// and readers on other threads wait for a save in progress. A failed write does not undo the
// change in the map, and `changed` is still emitted for it.
void Preferences::setValue(const QString& key, const QVariant& value)
{
    if (!value.isValid()) {
        remove(key);
        return;
    }
    {
        QMutexLocker lock(&m_mutex);
        // Returning here skips both the write and the signals, which also ends a loop where a
        // `changed` handler sets the same value again.
        if (auto it = m_values.constFind(key); it != m_values.constEnd() && sameStoredValue(*it, value))
            return;
        m_values.insert(key, value);
        writeLocked(key);
    }
    // The block above must have ended by now: emitAfterWrite takes m_mutex itself, and QMutex is
    // not recursive.
    emitAfterWrite(key);
}

void Preferences::remove(const QString& key)
{
    {
        QMutexLocker lock(&m_mutex);
        if (!m_values.contains(key))
            return;
        m_values.remove(key);
        writeLocked(key);
    }
    emitAfterWrite(key);
}

// Call without the lock. A directly connected slot runs inside emit and may call value() or
// setValue(), which would deadlock if m_mutex were still held.
void Preferences::emitAfterWrite(const QString& key)
{
    bool problemChanged = false;
    {
        QMutexLocker lock(&m_mutex);
        // The swap reads and clears the flag in one locked step, so when two threads finish
        // changes together, one problem change is announced once.
        std::swap(problemChanged, m_problemChanged);
    }
    emit changed(key);
    if (problemChanged)
        emit saveProblemChanged();
}

std::optional<QString> Preferences::keptAside() const
{
    QMutexLocker lock(&m_mutex);
    return m_keptAside;
}

QString Preferences::saveProblem() const
{
    QMutexLocker lock(&m_mutex);
    return m_saveProblem;
}

std::optional<QString> Preferences::keptEdit() const
{
    QMutexLocker lock(&m_mutex);
    return m_keptEdit;
}

// The caller holds m_mutex, so this and what it calls must use the members directly and not
// getters such as saveProblem(), which would lock again. For the same reason the signal is only
// noted in m_problemChanged.
void Preferences::writeLocked(const QString& changedKey)
{
    const QString before = m_saveProblem;
    m_saveProblem = writeFileLocked(changedKey);
    if (!m_saveProblem.isEmpty())
        log().error("Preferences not saved to %1: %2", {pub(m_path), pub(m_saveProblem)});
    // Compares the texts, so the same failure repeated stays quiet, while a different reason or a
    // recovery is announced.
    if (m_saveProblem != before)
        m_problemChanged = true;
}

QString Preferences::notAFileProblem() const
{
    return QStringLiteral("%1 is left as it is: %2. Put it right, then restart Parlomatic.").arg(m_path, m_notAFile);
}

QString Preferences::writeFileLocked(const QString& changedKey)
{
    // m_notAFile is set only in the constructor, so this refusal lasts until the program is
    // restarted.
    if (!m_notAFile.isEmpty())
        return notAFileProblem();
    // A damaged file that could not be moved aside is never written over.
    if (m_blocked) {
        const QString backup = unusedBackupPath(m_path);
        if (!QFile::rename(m_path, backup))
            return QStringLiteral("%1 could not be read nor kept aside. Move it away, then change the setting again.")
                .arg(m_path);
        m_keptAside = backup;
        m_blocked = false;
    }
    // A file changed by hand since it was read or written is the base the
    // change goes onto, so that the edit is not written over; one that is no
    // longer valid JSON is kept beside it first.
    const FileRead onDisk = readRegularFile(m_path, maxFileBytes);
    // Equal digests mean the file is as the store left it, and the map can replace it whole.
    if (onDisk.ok() && digestOf(onDisk.bytes) != m_known) {
        if (auto values = readJsonSettings(onDisk.bytes)) {
            // Only the changed key is carried over. If memory holds a=1, b=2, the file was edited
            // to b=5 and a is now set to 3, the result is a=3, b=5. A key missing from the map was
            // just removed, so it is dropped from the file's values too.
            if (const auto it = m_values.constFind(changedKey); it != m_values.constEnd())
                values->insert(changedKey, *it);
            else
                values->remove(changedKey);
            m_values = std::move(*values);
        } else {
            // Copied instead of renamed, so the preferences path keeps a file until replaceFile
            // puts the new one there.
            const QString kept = unusedBackupPath(m_path, QStringLiteral(".changed-"));
            // Cleared so that a failed copy does not report an error left by some earlier call.
            errno = 0;
            if (!QFile::copy(m_path, kept))
                return QStringLiteral("%1 was edited by hand and could not be kept aside, so it was not replaced: %2")
                    .arg(m_path, writeFailureReason(errno, QFileInfo(m_path).absolutePath()));
            m_keptEdit = kept;
            log().error("Preferences file was edited into invalid JSON; kept it as %1", {pub(kept)});
        }
    }
    Paths::ensureFolder(QFileInfo(m_path).absolutePath());
    // The same bytes are written and hashed, so m_known matches the file exactly and the next save
    // does not mistake its own output for an edit.
    const QByteArray bytes = writeJsonSettings(m_values);
    const Status written = replaceFile(m_path, bytes, copyInfix);
    if (!written)
        return QStringLiteral("Could not write %1: %2").arg(m_path, written.error());
    // Updated only after a successful write; after a failure the digest still describes the file
    // that was last read or written.
    m_known = digestOf(bytes);
    return {};
}

} // namespace pm
