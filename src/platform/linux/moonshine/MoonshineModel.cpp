/*
 * Finds the speech model's files, loads them and turns one utterance's audio into lower-case words
 * with confidences. load() must succeed first: it reads the tokenizer tables, opens the encoder
 * and decoder sessions and fixes the tensor names whose order transcribe() relies on. transcribe()
 * encodes the audio once, then has the decoder write one token at a time, feeding its caches back
 * in. At each step boostTowardsPhrases() favours the phrases that setBias() turned into tokens,
 * and repeatingTail() stops a loop. spokenWords() splits the finished text.
 */
#include "platform/linux/moonshine/MoonshineModel.h"

#include "platform/SpeechRecognizer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <limits>

#ifndef PARLOMATIC_MOONSHINE_BUILD_DIR
#define PARLOMATIC_MOONSHINE_BUILD_DIR ""
#endif

namespace pm::moonshine {

namespace {

// The base model's shape: decoder layers, attention heads and head size.
constexpr int layers = 8;
constexpr int heads = 8;
constexpr int headSize = 52;
// Decoding is fed the start token first and stops at the end token. Both ids are fixed here, not
// read from the tokenizer, so they must agree with the model's files.
constexpr std::int64_t startToken = 1;
constexpr std::int64_t endToken = 2;
// The model writes about four tokens a second of speech; a decoder that
// writes far more is repeating itself over noise.
constexpr double mostTokensPerSecond = 6.5;

// Only the encoder is looked for, so a folder without the other files is still chosen and load()
// then reports what it cannot open.
bool hasModel(const QString& folder) { return !folder.isEmpty() && QFileInfo(ModelFiles{folder}.encoder()).isFile(); }

bool hasVoiceDetector(const QString& folder)
{
    return !folder.isEmpty() && QFileInfo(ModelFiles{folder}.voiceDetector()).isFile()
        && QFileInfo(ModelFiles{folder}.runtime()).isFile();
}

// Both finders share this search and differ only in `has`. A folder named by the environment wins
// without a check; when no candidate passes, the user's data folder is returned, so the result
// always names a place.
ModelFiles firstWith(bool (*has)(const QString&))
{
    const QString named = qEnvironmentVariable("PARLOMATIC_MOONSHINE_DIR");
    if (!named.isEmpty())
        return {named};
    QStringList candidates;
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME", QDir::homePath() + QStringLiteral("/.local/share"));
    candidates << dataHome + QStringLiteral("/parlomatic/moonshine");
    if (QCoreApplication::instance())
        candidates << QCoreApplication::applicationDirPath() + QStringLiteral("/../share/parlomatic/moonshine");
    candidates << QStringLiteral(PARLOMATIC_MOONSHINE_BUILD_DIR);
    for (const QString& c : candidates)
        if (has(c))
            return {QDir::cleanPath(c)};
    return {candidates.first()};
}

} // namespace

ModelFiles ModelFiles::find() { return firstWith(hasModel); }

ModelFiles ModelFiles::findVoiceDetector() { return firstWith(hasVoiceDetector); }

// `confidence` runs parallel to `text`, one entry a character, and a word gets the lowest of its
// characters. "It's 1,000!" gives "it's" and then whatever the speller makes of "1000"; without a
// speller the digits stay.
QList<TranscribedWord> spokenWords(
    const QString& text, const std::vector<double>& confidence, const NumberSpeller& speller)
{
    QList<TranscribedWord> out;
    QString word;
    double least = 1;
    auto flush = [&] {
        // Only a plain number is spelled; "2nd" or "4k" stays as written.
        const bool number = std::all_of(word.begin(), word.end(), [](QChar c) { return c.isDigit(); });
        // all_of() is true for an empty word, so emptiness needs its own test; flush() is called
        // at each separator, often with nothing gathered.
        if (!word.isEmpty() && number && speller) {
            for (const QString& w : speller(word))
                out.append({w, least});
        } else if (!word.isEmpty()) {
            out.append({word.toLower(), least});
        }
        word.clear();
        least = 1;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // An apostrophe counts only after a letter or digit, so an opening quote is dropped while
        // "don't" stays whole.
        if (c.isLetterOrNumber() || (c == QLatin1Char('\'') && !word.isEmpty())) {
            word.append(c);
            least = std::min(least, i < qsizetype(confidence.size()) ? confidence[std::size_t(i)] : 1.0);
        } else if (c == QLatin1Char(',') && !word.isEmpty() && word.back().isDigit() && i + 1 < text.size()
            && text[i + 1].isDigit()) {
            continue; // "1,000" is one number
        } else {
            flush();
        }
    }
    flush();
    return out;
}

// Returns null with `error` set as soon as a step fails, so a model that comes back has passed all
// of them, including a trial run.
std::unique_ptr<MoonshineModel> MoonshineModel::load(const ModelFiles& files, QString* error)
{
    std::unique_ptr<MoonshineModel> m(new MoonshineModel);
    m->m_rt = OnnxRuntime::load(files.runtime(), error);
    if (!m->m_rt)
        return nullptr;
    QFile tokenizer(files.tokenizer());
    if (!tokenizer.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1 is missing").arg(files.tokenizer());
        return nullptr;
    }
    const QJsonObject model
        = QJsonDocument::fromJson(tokenizer.readAll()).object().value(QStringLiteral("model")).toObject();
    const QJsonObject vocab = model.value(QStringLiteral("vocab")).toObject();
    const QJsonArray merges = model.value(QStringLiteral("merges")).toArray();
    for (int i = 0; i < merges.size(); ++i) {
        const QJsonValue v = merges[i];
        // Older tokenizer files write a merge as "a b", newer ones as ["a", "b"].
        const QString key = v.isArray() ? v[0].toString() + QLatin1Char(' ') + v[1].toString() : v.toString();
        // The rank is the merge's place in the list, and the key is the two pieces with a space
        // between, just as tokens() builds it for its lookup.
        m->m_mergeRank.insert(key, i);
    }
    if (vocab.isEmpty()) {
        *error = QStringLiteral("%1 holds no vocabulary").arg(files.tokenizer());
        return nullptr;
    }
    for (auto it = vocab.begin(); it != vocab.end(); ++it) {
        const int id = it.value().toInt(-1);
        // Values that are not integers read as -1 and are skipped. The upper bound keeps a damaged
        // file from growing m_pieces without limit, since the list is sized by the largest id.
        if (id < 0 || id > 1 << 20)
            continue;
        // Ids may come in any order and leave gaps; a gap stays an empty string and adds nothing
        // to the text.
        if (id >= m->m_pieces.size())
            m->m_pieces.resize(id + 1);
        m->m_pieces[id] = it.key();
        m->m_ids.insert(it.key(), id);
    }
    m->m_encoder = m->m_rt->openSession(files.encoder(), error);
    if (!m->m_encoder)
        return nullptr;
    m->m_decoder = m->m_rt->openSession(files.decoder(), error);
    if (!m->m_decoder)
        return nullptr;
    // The order is a contract with transcribe(): ids, encoder output, four caches a layer, then
    // the cache flag. Among the outputs the scores are 0 and layer l's caches start at 1 + 4 * l,
    // so layer 2's decoder key is output 9.
    m->m_inputNames = {"input_ids", "encoder_hidden_states"};
    m->m_outputNames = {"logits"};
    for (int l = 0; l < layers; ++l) {
        for (const char* part : {"decoder.key", "decoder.value", "encoder.key", "encoder.value"}) {
            m->m_inputNames.push_back(QByteArray("past_key_values.") + QByteArray::number(l) + '.' + part);
            m->m_outputNames.push_back(QByteArray("present.") + QByteArray::number(l) + '.' + part);
        }
    }
    m->m_inputNames.push_back("use_cache_branch");
    // A model that loads but cannot run (a damaged file) fails here, not in the first utterance.
    std::vector<float> probe(SpeechRecognizer::sampleRate / 2, 0.0f);
    QList<TranscribedWord> none;
    if (!m->transcribe(probe, none, error))
        return nullptr;
    return m;
}

MoonshineModel::~MoonshineModel() = default;

std::vector<std::int64_t> MoonshineModel::tokens(const QString& text) const
{
    // SentencePiece's BPE: a word boundary is the piece "▁", and the pair
    // of neighbours with the earliest merge joins first.
    const QString marked = QChar(0x2581) + QString(text).replace(QLatin1Char(' '), QChar(0x2581));
    QStringList symbols;
    for (QChar c : marked)
        symbols.append(QString(c));
    for (;;) {
        int best = -1;
        int rank = std::numeric_limits<int>::max();
        // Finds the pair with the lowest rank, the leftmost on a tie. Each join shortens the list
        // by one, so the outer loop ends at the latest with a single symbol.
        for (int i = 0; i + 1 < symbols.size(); ++i) {
            const auto it = m_mergeRank.constFind(symbols[i] + QLatin1Char(' ') + symbols[i + 1]);
            if (it != m_mergeRank.cend() && *it < rank) {
                rank = *it;
                best = i;
            }
        }
        if (best < 0)
            break;
        symbols[best] += symbols[best + 1];
        symbols.removeAt(best + 1);
    }
    std::vector<std::int64_t> out;
    for (const QString& s : symbols) {
        if (const auto it = m_ids.constFind(s); it != m_ids.cend()) {
            out.push_back(*it);
            continue;
        }
        // A symbol with no piece of its own is written byte by byte: "é" becomes <0xC3> and
        // <0xA9>. The quint8 cast matters because char may be signed, and the padding because
        // piece names have two digits. A byte without a piece is left out.
        for (char byte : s.toUtf8()) { // the tokenizer's byte fallback
            if (const auto b = m_ids.constFind(
                    QStringLiteral("<0x%1>").arg(QString::number(quint8(byte), 16).toUpper().rightJustified(2, '0')));
                b != m_ids.cend())
                out.push_back(*b);
        }
    }
    return out;
}

void MoonshineModel::setBias(const QStringList& phrases, double weight)
{
    // Each call replaces the earlier phrases.
    m_bias.clear();
    m_biasWeight = weight;
    for (const QString& p : phrases) {
        // As the model writes it: inside a sentence and at its start.
        for (const QString& form : QStringList{p, p.left(1).toUpper() + p.mid(1)})
            if (std::vector<std::int64_t> t = tokens(form); !p.isEmpty() && !t.empty())
                m_bias.push_back(std::move(t));
    }
}

// Gives the length of the shortest run, 1 to 6 tokens, that fills the end of `tokens` three times
// over, or 0. For 7 8 7 8 7 8 a period of 1 fails, since 8 differs from 7, and 2 is returned.
std::size_t repeatingTail(const std::vector<std::int64_t>& tokens)
{
    constexpr std::size_t times = 3;
    for (std::size_t period = 1; period <= 6 && period * times <= tokens.size(); ++period) {
        const auto end = tokens.end();
        bool repeats = true;
        for (std::size_t t = 1; t < times && repeats; ++t)
            repeats = std::equal(end - std::ptrdiff_t(period), end, end - std::ptrdiff_t((t + 1) * period));
        if (repeats)
            return period;
    }
    return 0;
}

void MoonshineModel::boostTowardsPhrases(const std::vector<std::int64_t>& written, std::vector<float>& scores) const
{
    if (m_biasWeight <= 0)
        return;
    // Several phrases can want the same next token; this gives it the bonus once, however many do.
    std::vector<bool> boosted(scores.size(), false);
    for (const auto& phrase : m_bias) {
        // A phrase just written whole is not offered again at once: the bonus
        // would make the decoder repeat it.
        if (written.size() >= phrase.size()
            && std::equal(phrase.begin(), phrase.end(), written.end() - std::ptrdiff_t(phrase.size())))
            continue;
        // The longest start of the phrase that what was written ends with;
        // none (0) offers the phrase's first token.
        for (std::size_t k = std::min(phrase.size() - 1, written.size());; --k) {
            if (std::equal(phrase.begin(), phrase.begin() + std::ptrdiff_t(k), written.end() - std::ptrdiff_t(k))) {
                const auto next = std::size_t(phrase[k]);
                if (next < scores.size() && !boosted[next]) {
                    scores[next] += float(m_biasWeight);
                    boosted[next] = true;
                }
                break;
            }
            if (k == 0)
                break;
        }
    }
}

// Clears `words` first, so they are empty after a failure. True with no words means the model ran
// and heard nothing it could write as a word.
bool MoonshineModel::transcribe(std::span<const float> audio, QList<TranscribedWord>& words, QString* error)
{
    words.clear();
    // The encoder's convolutions need a little audio to work on.
    std::vector<float> samples(audio.begin(), audio.end());
    if (samples.size() < 4000)
        samples.resize(4000, 0.0f);
    const std::int64_t audioShape[] = {1, std::int64_t(samples.size())};
    OnnxRuntime::Value input = m_rt->floatTensor(samples.data(), audioShape, error);
    if (!input)
        return false;
    std::vector<OnnxRuntime::Value> encoded;
    if (!m_encoder->run({"input_values"}, {&input}, {"last_hidden_state"}, encoded, error))
        return false;
    const OnnxRuntime::Value& hidden = encoded[0];

    // These pointers borrow from the name members, which must stay unchanged while the sessions
    // run.
    std::vector<const char*> inNames;
    for (const QByteArray& n : m_inputNames)
        inNames.push_back(n.constData());
    std::vector<const char*> allOut;
    for (const QByteArray& n : m_outputNames)
        allOut.push_back(n.constData());
    // After the first step only the decoder's own cache changes; the
    // encoder's part stays as the first step made it.
    std::vector<const char*> stepOut{"logits"};
    for (std::size_t l = 0; l < std::size_t(layers); ++l) {
        stepOut.push_back(m_outputNames[1 + 4 * l].constData());
        stepOut.push_back(m_outputNames[2 + 4 * l].constData());
    }

    // The first step has no past, yet the decoder still wants its cache inputs, so they are given
    // with a length of 0 and no data.
    const std::int64_t emptyShape[] = {1, heads, 0, headSize};
    std::vector<OnnxRuntime::Value> past(std::size_t(4 * layers));
    for (auto& p : past) {
        p = m_rt->floatTensor(nullptr, emptyShape, error);
        if (!p)
            return false;
    }
    // Caps the steps by the real audio, not the padded: 2 seconds allow 13 + 4 = 17 tokens. The
    // extra 4 leave room for very short audio.
    const int most = int(std::ceil(double(audio.size()) / SpeechRecognizer::sampleRate * mostTokensPerSecond)) + 4;
    QString text;
    std::vector<double> confidence;
    std::int64_t token = startToken;
    std::vector<float> scores;
    std::vector<std::int64_t> written;
    std::vector<qsizetype> textBefore; // the text's length before each written token
    for (int step = 0; step < most; ++step) {
        const std::int64_t idShape[] = {1, 1};
        OnnxRuntime::Value ids = m_rt->int64Tensor(&token, idShape, error);
        // False on the first step, when the decoder has to build the caches, the encoder's part
        // included; true afterwards, when only the newest token is fed and the caches stand for
        // the earlier ones.
        bool useCache = step > 0;
        const std::int64_t scalar[] = {1};
        OnnxRuntime::Value cacheFlag = m_rt->boolTensor(&useCache, scalar, error);
        if (!ids || !cacheFlag)
            return false;
        std::vector<const OnnxRuntime::Value*> in{&ids, &hidden};
        for (const auto& p : past)
            in.push_back(&p);
        in.push_back(&cacheFlag);
        std::vector<OnnxRuntime::Value> out;
        if (!m_decoder->run(inNames, in, step == 0 ? allOut : stepOut, out, error))
            return false;
        const std::vector<std::int64_t> logitShape = out[0].shape();
        const float* logits = out[0].floats();
        if (logitShape.size() != 3 || !logits) {
            *error = QStringLiteral("the decoder's output has an unexpected shape");
            return false;
        }
        const std::int64_t vocabSize = logitShape[2];
        // The scores are laid out by position and then by vocabulary entry; only the last position
        // tells the next token. They are copied because the boost changes them.
        const float* raw = logits + (logitShape[1] - 1) * vocabSize;
        scores.assign(raw, raw + vocabSize);
        boostTowardsPhrases(written, scores);
        const auto best = std::max_element(scores.begin(), scores.end());
        // The softmax probability of the chosen token, taken after the boost, so a bonus raises
        // the confidence as well. Subtracting the best score keeps the exponents at or below 0, so
        // exp() cannot overflow: scores 2 and 0 give 1 / (1 + 0.135), about 0.88.
        double sum = 0;
        for (float s : scores)
            sum += std::exp(double(s - *best));
        const double probability = 1.0 / sum;
        token = best - scores.begin();
        written.push_back(token);
        if (step == 0) {
            // The first step returned every cache, in the order of `past` but one place later
            // because the scores come first.
            for (std::size_t i = 0; i < past.size(); ++i)
                past[i] = std::move(out[i + 1]);
        } else {
            // Later steps return two caches a layer while `past` holds four, so the strides
            // differ: layer 3's come as outputs 7 and 8 and go to 12 and 13. The encoder's caches
            // at 14 and 15 stay.
            for (std::size_t l = 0; l < std::size_t(layers); ++l) {
                past[4 * l] = std::move(out[1 + 2 * l]);
                past[4 * l + 1] = std::move(out[2 + 2 * l]);
            }
        }
        // Leaving here, before textBefore grows, keeps `written` and textBefore equally long
        // wherever the loop check below uses them together.
        if (token == endToken)
            break;
        QString piece = token < m_pieces.size() ? m_pieces[token] : QString();
        if (piece.startsWith(QLatin1String("<0x")) && piece.size() == 6) {
            const char byte = char(piece.mid(3, 2).toInt(nullptr, 16));
            piece = QString::fromLatin1(&byte, 1);
        } else if (piece.startsWith(QLatin1Char('<'))) {
            piece.clear(); // the model's own markers
        }
        piece.replace(QChar(0x2581), QLatin1Char(' '));
        textBefore.push_back(text.size());
        text += piece;
        // Only the characters just added get this token's probability; earlier ones keep theirs,
        // which holds the one entry a character that spokenWords() reads.
        confidence.resize(std::size_t(text.size()), probability);
        // A decoder caught in a loop ("mute mute mute ...") over noise or
        // long speech: the run's first time stays, the rest is not speech.
        if (const std::size_t period = repeatingTail(written); period > 0) {
            // Cuts where the second of the three runs began. With five tokens and a period of 1
            // that is index 5 - 2 = 3, so tokens 0 to 2 keep their text.
            text.truncate(textBefore[written.size() - 2 * period]);
            confidence.resize(std::size_t(text.size()));
            break;
        }
    }
    words = spokenWords(text, confidence, m_speller);
    return true;
}

} // namespace pm::moonshine
