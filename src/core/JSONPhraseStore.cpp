#include "core/JSONPhraseStore.h"

#include "core/PhraseJson.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace pm {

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

bool JSONPhraseStore::backupCorruptFile()
{
    // rename() never replaces an existing target, so an earlier backup of the
    // same second is kept and this file stays where it is.
    const QString target = backupPath(m_filePath, m_now());
    if (QFileInfo::exists(target))
        return false;
    return QDir().rename(m_filePath, target);
}

void JSONPhraseStore::load()
{
    m_blocked = false;
    const QFileInfo info(m_filePath);
    if (!info.exists() && !info.isSymLink()) {
        m_phrases.clear();
        publish(m_phrases);
        return;
    }

    QFile file(m_filePath);
    bool decoded = false;
    QList<Phrase> list;
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        if (file.error() == QFileDevice::NoError) {
            try {
                list = PhraseJson::decode(bytes);
                decoded = true;
            } catch (const JsonFormatError&) {
            }
        }
        file.close();
    }

    if (!decoded) {
        // Whether unreadable or undecodable, the user's file is put aside,
        // never overwritten; if that fails, saves are refused until it works.
        m_blocked = !backupCorruptFile();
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
        if (!backupCorruptFile()) {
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

    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly))
        throw StoreError(QStringLiteral("Could not write %1: %2").arg(m_filePath, file.errorString()).toStdString());
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw StoreError(QStringLiteral("Could not write %1: %2").arg(m_filePath, file.errorString()).toStdString());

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
