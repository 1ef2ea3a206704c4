/*
 * Reads the pronunciations of chosen words from a dictionary with one "word phones" entry a line,
 * and writes such a dictionary. Variants are gathered under the plain word in file order and
 * numbered anew on writing, so their place in the list decides the number. A file that cannot be
 * opened and one without a wanted word both give an empty hash.
 */
#include "platform/linux/sphinx/DictionaryFile.h"

#include <QFile>
#include <QTextStream>

namespace pm::sphinx {

QHash<QString, QStringList> dictionaryEntries(const QString& path, const QSet<QString>& words)
{
    QHash<QString, QStringList> found;
    QFile file(path);
    if (words.isEmpty() || !file.open(QIODevice::ReadOnly))
        return found;
    // One pass over some 130,000 lines: compare the word's bytes before
    // making a string of anything.
    QSet<QByteArray> wanted;
    for (const QString& w : words)
        wanted.insert(w.toUtf8());
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        const qsizetype space = line.indexOf(' ');
        if (space <= 0)
            continue;
        QByteArray word = line.left(space);
        // Strips the variant mark, so "read(2)" is looked up as "read"; a word that begins with
        // its only bracket is kept whole.
        if (word.endsWith(')')) {
            const qsizetype open = word.lastIndexOf('(');
            if (open > 0)
                word.truncate(open);
        }
        if (!wanted.contains(word))
            continue;
        const QString phones = QString::fromUtf8(line.mid(space + 1)).simplified();
        if (!phones.isEmpty())
            found[QString::fromUtf8(word)].append(phones);
    }
    return found;
}

bool writeDictionary(const QString& path, const QHash<QString, QStringList>& entries)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream out(&file);
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        for (qsizetype i = 0; i < it.value().size(); ++i) {
            out << it.key();
            // The first variant stays unmarked and the next ones count from 2: "read", "read(2)",
            // "read(3)".
            if (i > 0)
                out << '(' << (i + 1) << ')';
            out << ' ' << it.value()[i] << '\n';
        }
    }
    // Buffered text must reach the file first, or a failed write would not show in the error
    // checked next.
    out.flush();
    return file.error() == QFile::NoError;
}

} // namespace pm::sphinx
