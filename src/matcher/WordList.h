#pragma once

#include <QString>
#include <QStringView>

#include <cstddef>
#include <vector>

namespace pm {

// The form in which triggers and transcripts are compared: normalised
// (TextNormalizer), then composed to NFC so that canonically equivalent texts
// are equal code unit for code unit.
QString matchForm(const QString& text);

// A text split on U+0020 (empty pieces dropped), each word with its hash so
// that unequal words are told apart without touching their characters.
// assign() keeps the word buffer's capacity, so a reused list does not
// allocate per text.
class WordList {
public:
    WordList() = default;
    explicit WordList(QString text) { assign(std::move(text)); }

    void assign(QString text);

    const QString& text() const { return m_text; }
    qsizetype size() const { return static_cast<qsizetype>(m_words.size()); }
    bool isEmpty() const { return m_words.empty(); }
    QStringView word(qsizetype i) const;
    std::size_t hash(qsizetype i) const { return m_words[static_cast<std::size_t>(i)].hash; }

    // Whether `other`'s words appear here from word `start` on.
    bool hasRunAt(qsizetype start, const WordList& other) const;
    // Whether `other`'s words appear here as a consecutive run.
    bool contains(const WordList& other) const;
    // Strictly longer and beginning (ending) with `other`'s words: for texts
    // in match form, t.startsWith(W + " ") (t.endsWith(" " + W)).
    bool extends(const WordList& other) const;
    bool endsWithLonger(const WordList& other) const;

private:
    struct Word {
        qsizetype offset = 0;
        qsizetype length = 0;
        std::size_t hash = 0;
    };
    bool sameWord(qsizetype i, const WordList& other, qsizetype j) const;

    QString m_text;
    std::vector<Word> m_words;
};

// Whether the needle's words occur in the haystack as a run of whole words;
// both are split on spaces and compared in NFC.
bool containsWordSequence(const QString& haystack, const QString& needle);

} // namespace pm
