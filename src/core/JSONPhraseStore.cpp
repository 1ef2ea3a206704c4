#include "core/JSONPhraseStore.h"

#include "core/PhraseJson.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace pm {

namespace {

// A save writes a whole copy beside the file, "config.json.saving-AbCdEf", and
// renames it over the file. The name is ours alone, so that a copy left by a
// kill can be told from anything the user keeps beside the file.
constexpr auto copyInfix = ".saving-";
constexpr int copyRandomLength = 6;

[[noreturn]] void failWrite(const QString& path, const QString& why)
{
    throw StoreError(QStringLiteral("Could not write %1: %2").arg(path, why).toStdString());
}

QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// The file a save replaces: the phrase file, or where its links lead, so
// that a linked phrase file stays linked.
QString replacedFile(const QString& path)
{
    QFileInfo info(path);
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.filePath();
}

bool isOurCopy(const QString& name, const QString& prefix)
{
    if (name.size() != prefix.size() + copyRandomLength || !name.startsWith(prefix))
        return false;
    for (qsizetype i = prefix.size(); i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// A copy left by a save that was killed before its rename. One instance runs
// and its saves run one after another, so before a save no copy of ours can
// belong to a save still in progress.
void removeStaleCopies(const QString& target)
{
    const QFileInfo info(target);
    const QDir folder = info.absoluteDir();
    const QString prefix = info.fileName() + QLatin1String(copyInfix);
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        if (isOurCopy(name, prefix))
            QFile::remove(folder.filePath(name));
    }
}

void writeReplacing(const QString& target, const QByteArray& bytes)
{
    const QFileInfo existing(target);
    if (existing.isDir())
        failWrite(target, QStringLiteral("it is a folder."));
    if (existing.exists() && !existing.isWritable())
        failWrite(target, QStringLiteral("the file is read-only."));

    // Where the file system allows, the copy is named only once it is whole,
    // so that a kill while writing leaves nothing behind.
    QTemporaryFile copy(target + QLatin1String(copyInfix) + QString(copyRandomLength, QLatin1Char('X')));
    if (!copy.open())
        failWrite(target, copy.errorString());
    if (existing.exists())
        copy.setPermissions(existing.permissions());
    if (copy.write(bytes) != bytes.size() || !copy.flush())
        failWrite(target, copy.errorString());
    if (::fsync(copy.handle()) != 0)
        failWrite(target, systemError());
    const QString copyPath = copy.fileName();
    if (std::rename(QFile::encodeName(copyPath).constData(), QFile::encodeName(target).constData()) != 0)
        failWrite(target, systemError()); // the copy is removed with `copy`
    copy.setAutoRemove(false);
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
    const QFileInfo info(m_filePath);
    if (!info.exists() && !info.isSymLink()) {
        m_lastLoad = {PhraseFileLoad::Outcome::absent, {}, {}};
        m_phrases.clear();
        publish(m_phrases);
        return;
    }

    QFile file(m_filePath);
    QString reason;
    bool decoded = false;
    QList<Phrase> list;
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        if (file.error() == QFileDevice::NoError) {
            try {
                list = PhraseJson::decode(bytes);
                decoded = true;
            } catch (const JsonFormatError& e) {
                reason = QString::fromStdString(e.what());
            }
        } else {
            reason = file.errorString();
        }
        file.close();
    } else {
        reason = file.errorString();
    }

    if (decoded) {
        m_lastLoad = {PhraseFileLoad::Outcome::read, {}, {}};
    } else {
        // Whether unreadable or undecodable, the user's file is put aside,
        // never overwritten; if that fails, saves are refused until it works.
        const QString target = backupPath(m_filePath, m_now());
        m_blocked = !backupCorruptFile(target);
        m_lastLoad = m_blocked ? PhraseFileLoad{PhraseFileLoad::Outcome::leftInPlace, m_filePath, reason}
                               : PhraseFileLoad{PhraseFileLoad::Outcome::setAside, target, reason};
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
    if (!QDir().mkpath(folder))
        throw StoreError(QStringLiteral("Could not create the folder %1.").arg(folder).toStdString());

    const QString target = replacedFile(m_filePath);
    removeStaleCopies(target);
    writeReplacing(target, bytes);

    m_phrases = phrases;
    publish(m_phrases);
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
