/*
 * Converts text to the model's token ids and back. Loading fills tables of pieces by id, ids by
 * piece and merge ranks from the JSON file. Encoding splits the text into words, writes each
 * word's UTF-8 bytes as printable characters, merges these by rank and looks up the ids. Decoding
 * joins the pieces and maps their characters back to bytes through the inverse of the same table.
 */
#include "platform/linux/whisper/WhisperTokenizer.h"

#include "platform/linux/moonshine/MoonshineModel.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <array>
#include <limits>

namespace pm::whisper {

namespace {

// GPT-2 writes every byte as a printable character: those that are
// printable as themselves, the others moved past 255.
const std::array<char16_t, 256>& byteChars()
{
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        char16_t next = 256;
        for (int b = 0; b < 256; ++b) {
            const bool plain = (b >= '!' && b <= '~') || (b >= 0xA1 && b <= 0xAC) || (b >= 0xAE && b <= 0xFF);
            // The moved bytes are numbered in order from 256: bytes 0 to 32 come first, so a
            // newline (10) becomes 266 and a space (32) becomes 288.
            t[std::size_t(b)] = plain ? char16_t(b) : next++;
        }
        return t;
    }();
    return table;
}

const QHash<char16_t, char>& charBytes()
{
    static const QHash<char16_t, char> table = [] {
        QHash<char16_t, char> t;
        for (int b = 0; b < 256; ++b)
            t.insert(byteChars()[std::size_t(b)], char(b));
        return t;
    }();
    return table;
}

} // namespace

std::optional<WhisperTokenizer> WhisperTokenizer::load(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1 is missing").arg(path);
        return std::nullopt;
    }
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonObject model = root.value(QStringLiteral("model")).toObject();
    const QJsonObject vocab = model.value(QStringLiteral("vocab")).toObject();
    if (vocab.isEmpty()) {
        *error = QStringLiteral("%1 holds no vocabulary").arg(path);
        return std::nullopt;
    }
    WhisperTokenizer t;
    auto add = [&t](const QString& piece, int id) {
        // Drops entries without a usable id (read as -1) and keeps a huge one from blowing up the
        // resize below.
        if (id < 0 || id > 1 << 20)
            return;
        // Ids come in no particular order, so the list grows as needed; a gap stays an empty
        // string and decodes to nothing.
        if (id >= t.m_pieces.size())
            t.m_pieces.resize(id + 1);
        t.m_pieces[id] = piece;
        t.m_ids.insert(piece, id);
    };
    for (auto it = vocab.begin(); it != vocab.end(); ++it)
        add(it.key(), it.value().toInt(-1));
    for (const QJsonValue v : root.value(QStringLiteral("added_tokens")).toArray())
        add(v[QStringLiteral("content")].toString(), v[QStringLiteral("id")].toInt(-1));
    const QJsonArray merges = model.value(QStringLiteral("merges")).toArray();
    for (int i = 0; i < merges.size(); ++i) {
        const QJsonValue v = merges[i];
        // A merge is written either as a pair or as one string with a space; both end up as the
        // same "left right" key. Its place in the list is its rank.
        const QString key = v.isArray() ? v[0].toString() + QLatin1Char(' ') + v[1].toString() : v.toString();
        t.m_mergeRank.insert(key, i);
    }
    t.m_endOfText = t.special(QStringLiteral("<|endoftext|>"));
    // decode() takes the end-of-text id as the upper bound of ordinary tokens, so it cannot do
    // without it.
    if (t.m_endOfText < 0 || t.special(QStringLiteral("<|startoftranscript|>")) < 0) {
        *error = QStringLiteral("%1 lacks Whisper's special tokens").arg(path);
        return std::nullopt;
    }
    return t;
}

std::vector<int> WhisperTokenizer::encode(const QString& text) const
{
    // GPT-2's split into words, each with the space before it.
    static const QRegularExpression split(
        QStringLiteral(R"('s|'t|'re|'ve|'m|'ll|'d| ?\p{L}+| ?\p{N}+| ?[^\s\p{L}\p{N}]+|\s+(?!\S)|\s+)"));
    std::vector<int> out;
    // "it's 10" gives "it", "'s" and " 10"; each is merged on its own, so no token spans two of
    // them.
    for (auto it = split.globalMatch(text); it.hasNext();) {
        QString mapped;
        // The cast to quint8 matters where char is signed: a byte such as 0xC3 would otherwise be
        // a negative index.
        for (char byte : it.next().captured().toUtf8())
            mapped.append(QChar(byteChars()[std::size_t(quint8(byte))]));
        const std::vector<int> word = encodeWord(mapped);
        out.insert(out.end(), word.begin(), word.end());
    }
    return out;
}

std::vector<int> WhisperTokenizer::encodeWord(const QString& mapped) const
{
    QStringList symbols;
    for (QChar c : mapped)
        symbols.append(QString(c));
    symbols = moonshine::merged(std::move(symbols), m_mergeRank);
    std::vector<int> out;
    // A symbol without an id is left out, without an error.
    for (const QString& s : symbols)
        if (const auto it = m_ids.constFind(s); it != m_ids.cend())
            out.push_back(*it);
    return out;
}

QString WhisperTokenizer::decode(const std::vector<int>& tokens) const
{
    // Bytes are gathered over all tokens before the UTF-8 conversion, because one character's
    // bytes may be split between two tokens.
    QByteArray bytes;
    for (int id : tokens) {
        if (id < 0 || id >= m_endOfText || id >= m_pieces.size())
            continue;
        for (QChar c : m_pieces[id])
            bytes.append(charBytes().value(c.unicode(), '?'));
    }
    return QString::fromUtf8(bytes);
}

} // namespace pm::whisper
