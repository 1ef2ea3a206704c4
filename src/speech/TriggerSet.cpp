/*
 * Prepares trigger phrases for the language model. Phrases are cleaned first; the cleaned list
 * then gives a signature for comparing lists and, phrase by phrase, the words as spoken. A scan
 * cuts each phrase into words and hands runs of digits to the number speller, which works in
 * groups of up to three digits.
 */
#include "speech/TriggerSet.h"

#include <QSet>

#include <algorithm>
#include <array>

namespace pm {

namespace {

constexpr std::array<const char*, 20> small{"zero", "one", "two", "three", "four", "five", "six", "seven", "eight",
    "nine", "ten", "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen", "seventeen", "eighteen",
    "nineteen"};
constexpr std::array<const char*, 10> tens{
    "", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};

// Takes 0 to 999. 305 gives three hundred five; 300 returns early so that no zero follows, while 0
// itself gives zero.
void below1000(int n, QStringList& out)
{
    if (n >= 100) {
        out << QString::fromLatin1(small[n / 100]) << QStringLiteral("hundred");
        n %= 100;
        if (n == 0)
            return;
    }
    if (n >= 20) {
        out << QString::fromLatin1(tens[n / 10]);
        if (n % 10)
            out << QString::fromLatin1(small[n % 10]);
    } else {
        out << QString::fromLatin1(small[n]);
    }
}

bool isWordChar(QChar c)
{
    // Combining marks count as part of a word, so an accent stored apart from its letter does not
    // split it.
    return c.isLetterOrNumber() || c.category() == QChar::Mark_NonSpacing
        || c.category() == QChar::Mark_SpacingCombining;
}

} // namespace

QStringList cleanTriggers(const QStringList& triggers)
{
    QStringList out;
    for (const QString& t : triggers) {
        QString c = t.trimmed().toLower();
        if (!c.isEmpty())
            out.append(std::move(c));
    }
    return out;
}

QString triggerSignature(const QStringList& cleaned)
{
    QStringList sorted = cleaned;
    std::sort(sorted.begin(), sorted.end());
    return sorted.join(QLatin1Char('\n'));
}

QStringList numberWords(const QString& digits)
{
    QStringList out;
    // "0" and "42" are read as numbers; "007" and "1000000" are spelled digit by digit. The caller
    // must pass digits only, as each value indexes the table.
    const bool plain = !digits.isEmpty() && digits.size() <= 6 && (digits.size() == 1 || digits[0] != QLatin1Char('0'));
    if (!plain) {
        for (QChar c : digits)
            out << QString::fromLatin1(small[c.digitValue()]);
        return out;
    }
    const int n = digits.toInt();
    if (n >= 1000) {
        below1000(n / 1000, out);
        out << QStringLiteral("thousand");
        if (n % 1000)
            below1000(n % 1000, out);
    } else {
        below1000(n, out);
    }
    return out;
}

SpokenTrigger spokenTrigger(const QString& cleaned)
{
    SpokenTrigger t;
    t.written = cleaned;
    QString word;
    auto flush = [&] {
        // Trailing apostrophes go, so "dogs'" becomes dogs.
        while (word.endsWith(QLatin1Char('\'')))
            word.chop(1);
        if (!word.isEmpty())
            t.spokenWords.append(word);
        word.clear();
    };
    for (qsizetype i = 0; i < cleaned.size();) {
        const QChar c = cleaned[i];
        // Only ASCII digits are spelled out, and a run of them ends the word before it: "f16"
        // gives f, sixteen. Other digits stay in the word as written.
        if (c.isDigit() && c.digitValue() >= 0 && c.unicode() < 128) {
            flush();
            qsizetype end = i;
            while (end < cleaned.size() && cleaned[end].unicode() < 128 && cleaned[end].isDigit())
                ++end;
            t.spokenWords.append(numberWords(cleaned.mid(i, end - i)));
            i = end;
            continue;
        }
        if (isWordChar(c) || (c == QLatin1Char('\'') && !word.isEmpty()))
            word.append(c);
        else
            flush();
        ++i;
    }
    flush();
    return t;
}

QList<SpokenTrigger> spokenTriggers(const QStringList& cleaned)
{
    QList<SpokenTrigger> out;
    QSet<QString> seen;
    for (const QString& c : cleaned) {
        if (seen.contains(c))
            continue;
        seen.insert(c);
        SpokenTrigger t = spokenTrigger(c);
        // A trigger of punctuation alone has no words and is dropped.
        if (!t.spokenWords.isEmpty())
            out.append(std::move(t));
    }
    return out;
}

} // namespace pm
