/*
 * Splits text into words and compares runs of them, which keeps a trigger from matching inside a
 * longer word. Every comparison ends in hasRunAt(), which checks bounds and then goes word by word
 * through sameWord().
 */
#include "matcher/WordList.h"

#include "core/TextNormalizer.h"

#include <QHashFunctions>

namespace pm {

QString matchForm(const QString& text)
{
    return TextNormalizer::normalize(text).normalized(QString::NormalizationForm_C);
}

void WordList::assign(QString text)
{
    // Words are stored as offsets into this string rather than views, so they stay valid when the
    // list is copied or moved.
    m_text = std::move(text);
    m_words.clear();
    const QStringView all(m_text);
    qsizetype start = 0;
    const qsizetype n = all.size();
    while (start < n) {
        while (start < n && all[start] == QLatin1Char(' '))
            ++start;
        qsizetype end = start;
        while (end < n && all[end] != QLatin1Char(' '))
            ++end;
        // Trailing spaces leave an empty piece, which is dropped: " go  home" yields offset 1
        // length 2 and offset 5 length 4.
        if (end > start)
            m_words.push_back({start, end - start, qHash(all.sliced(start, end - start))});
        start = end;
    }
}

QStringView WordList::word(qsizetype i) const
{
    const Word& w = m_words[static_cast<std::size_t>(i)];
    return QStringView(m_text).sliced(w.offset, w.length);
}

bool WordList::sameWord(qsizetype i, const WordList& other, qsizetype j) const
{
    const Word& a = m_words[static_cast<std::size_t>(i)];
    const Word& b = other.m_words[static_cast<std::size_t>(j)];
    // Equal hashes can still collide, so the characters decide last.
    return a.hash == b.hash && a.length == b.length && word(i) == other.word(j);
}

bool WordList::hasRunAt(qsizetype start, const WordList& other) const
{
    // An empty list matches nowhere, which also makes contains() false for a needle without words.
    if (other.isEmpty() || start < 0 || start + other.size() > size())
        return false;
    for (qsizetype k = 0; k < other.size(); ++k) {
        if (!sameWord(start + k, other, k))
            return false;
    }
    return true;
}

bool WordList::contains(const WordList& other) const
{
    for (qsizetype s = 0; s + other.size() <= size(); ++s) {
        if (hasRunAt(s, other))
            return true;
    }
    return false;
}

bool WordList::extends(const WordList& other) const { return size() > other.size() && hasRunAt(0, other); }

bool WordList::endsWithLonger(const WordList& other) const
{
    return size() > other.size() && hasRunAt(size() - other.size(), other);
}

bool containsWordSequence(const QString& haystack, const QString& needle)
{
    // Composes to NFC only, without the TextNormalizer step of matchForm(), so any such
    // normalising is up to the caller.
    const WordList hay(haystack.normalized(QString::NormalizationForm_C));
    return hay.contains(WordList(needle.normalized(QString::NormalizationForm_C)));
}

} // namespace pm
