#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace pm::whisper {

// Whisper's tokenizer (GPT-2's byte-level BPE) from the model's
// tokenizer.json: text to tokens for the prompt, tokens to text for the
// transcript.
class WhisperTokenizer {
public:
    static std::optional<WhisperTokenizer> load(const QString& path, QString* error);

    std::vector<int> encode(const QString& text) const;
    // The text of the ordinary tokens; special and timestamp tokens are left out.
    QString decode(const std::vector<int>& tokens) const;
    // A special token's id ("<|startoftranscript|>"), -1 when the model has none.
    int special(const QString& name) const { return m_ids.value(name, -1); }
    int endOfText() const { return m_endOfText; }

private:
    std::vector<int> encodeWord(const QString& mapped) const;
    QStringList m_pieces; // id -> its text, in the byte alphabet
    QHash<QString, int> m_ids;
    QHash<QString, int> m_mergeRank;
    int m_endOfText = -1;
};

} // namespace pm::whisper
