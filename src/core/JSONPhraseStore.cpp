#include "core/JSONPhraseStore.h"

#include "base/FileRead.h"
#include "base/FileReplace.h"
#include "core/PhraseJson.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace pm {

namespace {

// A save writes a whole copy beside the file, "config.json.saving-AbCdEf", and
// renames it over the file.
const QString copyInfix = QStringLiteral(".saving-");

// Far above any phrase list a person keeps (a thousand phrases take some
// hundred kilobytes), and small enough to read at launch.
constexpr qint64 maxFileBytes = 64 << 20;

// What the file holds now: its bytes' digest, or none when it is absent or
// cannot be read.
std::optional<QByteArray> digestOf(const QString& path)
{
    const FileRead file = readRegularFile(path, maxFileBytes);
    if (!file.ok())
        return std::nullopt;
    return QCryptographicHash::hash(file.bytes, QCryptographicHash::Sha256);
}

} // namespace

JSONPhraseStore::JSONPhraseStore(QString filePath, WallClock now, QObject* parent)
    : PhraseStore(parent)
    , m_filePath(std::move(filePath))
    , m_now(now ? std::move(now) : WallClock([] { return QDateTime::currentDateTimeUtc(); }))
{
}

QString JSONPhraseStore::backupPath(const QString& filePath, const QDateTime& t)
{
    QString stamp = PhraseJson::formatDate(t);
    stamp.replace(QLatin1Char(':'), QLatin1Char('-'));
    return filePath + QStringLiteral(".corrupted-") + stamp;
}

bool JSONPhraseStore::backupCorruptFile(const QString& target)
{
    // rename() never replaces an existing target, so an earlier backup of the
    // same second is kept and this file stays where it is.
    if (QFileInfo::exists(target))
        return false;
    return QDir().rename(m_filePath, target);
}

void JSONPhraseStore::load()
{
    m_blocked = false;
    m_notAFile.clear();
    const FileRead file = readRegularFile(m_filePath, maxFileBytes);
    if (file.outcome == FileRead::Outcome::absent) {
        m_lastLoad = {PhraseFileLoad::Outcome::absent, {}, {}};
        m_known.reset();
        m_phrases.clear();
        publish(m_phrases);
        return;
    }
    if (file.outcome == FileRead::Outcome::notRegular) {
        // A link to a drive not mounted, a FIFO, a device: moving it aside
        // would lose the link, reading it would never end.
        m_notAFile = file.reason;
        m_lastLoad = {PhraseFileLoad::Outcome::leftInPlace, m_filePath, file.reason};
        m_known.reset();
        m_phrases.clear();
        publish(m_phrases);
        return;
    }

    QString reason = file.reason;
    bool decoded = false;
    QList<Phrase> list;
    if (file.ok()) {
        try {
            list = PhraseJson::decode(file.bytes);
            decoded = true;
        } catch (const JsonFormatError& e) {
            reason = QString::fromStdString(e.what());
        }
    }

    if (decoded) {
        m_lastLoad = {PhraseFileLoad::Outcome::read, {}, {}};
        m_known = digestOf(replacedFile(m_filePath));
    } else {
        // Whether unreadable or undecodable, the user's file is put aside,
        // never overwritten; if that fails, saves are refused until it works.
        const QString target = backupPath(m_filePath, m_now());
        m_blocked = !backupCorruptFile(target);
        m_lastLoad = m_blocked ? PhraseFileLoad{PhraseFileLoad::Outcome::leftInPlace, m_filePath, reason}
                               : PhraseFileLoad{PhraseFileLoad::Outcome::setAside, target, reason};
        m_known = m_blocked ? digestOf(m_filePath) : std::nullopt;
        list.clear();
    }
    m_phrases = std::move(list);
    publish(m_phrases);
}

void JSONPhraseStore::save(const QList<Phrase>& phrases)
{
    const QByteArray bytes = [&] {
        try {
            return PhraseJson::encode(phrases);
        } catch (const JsonFormatError& e) {
            throw StoreError(e.what());
        }
    }();

    if (!m_notAFile.isEmpty()) {
        throw StoreError(QStringLiteral("The phrase file %1 was not read, so it was not replaced: %2. Put it "
                                        "right, then restart Parlomatic.")
                             .arg(m_filePath, m_notAFile)
                             .toStdString());
    }
    if (m_blocked) {
        if (!backupCorruptFile(backupPath(m_filePath, m_now()))) {
            throw StoreError(QStringLiteral("The phrase file %1 could not be read and could not be moved aside, "
                                            "so it was not replaced. Move or repair it, then try again.")
                                 .arg(m_filePath)
                                 .toStdString());
        }
        m_blocked = false;
    }

    const QString folder = QFileInfo(m_filePath).absolutePath();
    errno = 0;
    if (!QDir().mkpath(folder)) {
        throw StoreError(QStringLiteral("Could not create the folder %1: %2")
                             .arg(folder, writeFailureReason(errno, QFileInfo(folder).absolutePath()))
                             .toStdString());
    }

    const QString kept = keepOutsideChange(replacedFile(m_filePath));
    const Status written = replaceFile(m_filePath, bytes, copyInfix);
    if (!written)
        throw StoreError(QStringLiteral("Could not write %1: %2").arg(m_filePath, written.error()).toStdString());
    m_known = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    if (!kept.isEmpty())
        emit changedOnDisk(kept);

    m_phrases = phrases;
    publish(m_phrases);
}

QString JSONPhraseStore::keepOutsideChange(const QString& target)
{
    // A file deleted meanwhile leaves nothing to keep.
    const std::optional<QByteArray> now = digestOf(target);
    if (!now || now == m_known)
        return {};
    QString kept = changedPath(m_filePath, m_now());
    for (int n = 2; QFileInfo::exists(kept) || QFileInfo(kept).isSymLink(); ++n)
        kept = changedPath(m_filePath, m_now()) + QStringLiteral("-%1").arg(n);
    errno = 0;
    if (!QFile::copy(target, kept)) {
        throw StoreError(QStringLiteral("The phrase file %1 was changed by another program and could not be kept "
                                        "aside, so it was not replaced: %2")
                             .arg(m_filePath, writeFailureReason(errno, QFileInfo(m_filePath).absolutePath()))
                             .toStdString());
    }
    return kept;
}

QString JSONPhraseStore::changedPath(const QString& filePath, const QDateTime& t)
{
    QString stamp = PhraseJson::formatDate(t);
    stamp.replace(QLatin1Char(':'), QLatin1Char('-'));
    return filePath + QStringLiteral(".changed-") + stamp;
}

void JSONPhraseStore::add(const Phrase& phrase)
{
    QList<Phrase> next = m_phrases;
    next.append(phrase);
    save(next);
}

void JSONPhraseStore::update(const Phrase& phrase)
{
    for (qsizetype i = 0; i < m_phrases.size(); ++i) {
        if (m_phrases[i].id == phrase.id) {
            QList<Phrase> next = m_phrases;
            next[i] = phrase;
            save(next);
            return;
        }
    }
}

void JSONPhraseStore::remove(const QUuid& id)
{
    QList<Phrase> next = m_phrases;
    next.removeIf([&](const Phrase& p) { return p.id == id; });
    save(next);
}

void JSONPhraseStore::setEnabled(const QUuid& id, bool enabled)
{
    for (qsizetype i = 0; i < m_phrases.size(); ++i) {
        if (m_phrases[i].id == id) {
            QList<Phrase> next = m_phrases;
            next[i].enabled = enabled;
            save(next);
            return;
        }
    }
}

} // namespace pm
