#include "platform/linux/sphinx/Pronouncer.h"

#include "platform/linux/sphinx/DictionaryFile.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <array>
#include <utility>

namespace pm::sphinx {

namespace {

// IPA (as espeak-ng writes American English) to the CMU phone set, longest
// symbols first so that diphthongs and r-coloured vowels win over their parts.
constexpr std::pair<const char*, const char*> ipaToCmu[] = {
    {"aɪɚ", "AY ER"},
    {"aʊɚ", "AW ER"},
    {"ɑɹ", "AA R"},
    {"ɔɹ", "AO R"},
    {"oɹ", "AO R"},
    {"ɪɹ", "IH R"},
    {"ɛɹ", "EH R"},
    {"ʊɹ", "UH R"},
    {"eɹ", "EH R"},
    {"əʊ", "OW"},
    {"ʌʉ", "AW"},
    {"aɪ", "AY"},
    {"aʊ", "AW"},
    {"eɪ", "EY"},
    {"oʊ", "OW"},
    {"ɔɪ", "OY"},
    {"tʃ", "CH"},
    {"dʒ", "JH"},
    {"ɑ", "AA"},
    {"ɒ", "AA"},
    {"a", "AE"},
    {"æ", "AE"},
    {"ʌ", "AH"},
    {"ə", "AH"},
    {"ɐ", "AH"},
    {"ɔ", "AO"},
    {"ɛ", "EH"},
    {"e", "EH"},
    {"ɜ", "ER"},
    {"ɚ", "ER"},
    {"ɪ", "IH"},
    {"ᵻ", "IH"},
    {"i", "IY"},
    {"o", "OW"},
    {"ʊ", "UH"},
    {"u", "UW"},
    {"ʉ", "UW"},
    {"θ", "TH"},
    {"ð", "DH"},
    {"ʃ", "SH"},
    {"ʒ", "ZH"},
    {"ŋ", "NG"},
    {"ɹ", "R"},
    {"r", "R"},
    {"j", "Y"},
    {"w", "W"},
    {"ʍ", "W"},
    {"ɾ", "T"},
    {"ɡ", "G"},
    {"g", "G"},
    {"h", "HH"},
    {"l", "L"},
    {"ɫ", "L"},
    {"m", "M"},
    {"n", "N"},
    {"ʔ", ""},
    {"x", "K"},
};

// Single letters that are their own phone: p b t d k f v s z.
QString plainConsonant(QChar c)
{
    switch (c.unicode()) {
    case 'p':
        return QStringLiteral("P");
    case 'b':
        return QStringLiteral("B");
    case 't':
        return QStringLiteral("T");
    case 'd':
        return QStringLiteral("D");
    case 'k':
        return QStringLiteral("K");
    case 'f':
        return QStringLiteral("F");
    case 'v':
        return QStringLiteral("V");
    case 's':
        return QStringLiteral("S");
    case 'z':
        return QStringLiteral("Z");
    default:
        return {};
    }
}

QString stripMarks(const QString& token)
{
    QString out;
    for (QChar c : token) {
        // stress, length, syllabic and other diacritics carry no phone of their own
        if (c == u'ˈ' || c == u'ˌ' || c == u'ː' || c == u'ˑ' || c == u'.' || c.category() == QChar::Mark_NonSpacing)
            continue;
        out.append(c);
    }
    return out;
}

} // namespace

QString phonesFromIpa(const QString& ipa)
{
    QStringList phones;
    for (const QString& raw : ipa.split(QRegularExpression(QStringLiteral("[\\s_]+")), Qt::SkipEmptyParts)) {
        const QString token = stripMarks(raw);
        qsizetype at = 0;
        while (at < token.size()) {
            bool matched = false;
            for (const auto& [symbol, cmu] : ipaToCmu) {
                const QString s = QString::fromUtf8(symbol);
                if (QStringView(token).mid(at).startsWith(s)) {
                    if (*cmu)
                        phones.append(QString::fromLatin1(cmu));
                    at += s.size();
                    matched = true;
                    break;
                }
            }
            if (matched)
                continue;
            const QString plain = plainConsonant(token[at]);
            if (!plain.isEmpty())
                phones.append(plain);
            ++at; // unknown symbols are skipped
        }
    }
    return phones.join(QLatin1Char(' '));
}

namespace {

// One espeak-ng run in `voice` over many words, a clause each, so that each
// answer line is normally one word. The words go on standard input, never
// through a shell.
Result<QStringList> espeakIpa(const QStringList& words, const QString& voice)
{
    using R = Result<QStringList>;
    QProcess espeak;
    espeak.start(QStringLiteral("espeak-ng"),
        {QStringLiteral("-q"), QStringLiteral("-v"), voice, QStringLiteral("--ipa"), QStringLiteral("--sep=_")});
    if (!espeak.waitForStarted(5000))
        return R::failure(QStringLiteral("espeak-ng could not be started"));
    for (const QString& w : words)
        espeak.write(w.toUtf8() + ".\n");
    espeak.closeWriteChannel();
    if (!espeak.waitForFinished(20000) || espeak.exitStatus() != QProcess::NormalExit || espeak.exitCode() != 0) {
        espeak.kill();
        espeak.waitForFinished(1000);
        return R::failure(QStringLiteral("espeak-ng failed on a word"));
    }
    return QString::fromUtf8(espeak.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

const QStringList& accentVoices()
{
    // espeak-ng's Lancaster and West Midlands voices are left out: their
    // vowels (ʌʊ, əu, ei for "go", "news", "screen") have no counterpart in
    // the American phone set, and split into two phones they only add
    // paths that ordinary speech can take.
    static const QStringList voices{QStringLiteral("en-us"), QStringLiteral("en-gb"), QStringLiteral("en-gb-x-rp"),
        QStringLiteral("en-gb-scotland"), QStringLiteral("en-029")};
    return voices;
}

Result<QList<Pronunciation>> accentPronunciations(const QStringList& words, const QStringList& voices)
{
    using R = Result<QList<Pronunciation>>;
    QList<Pronunciation> out;
    if (words.isEmpty())
        return out;
    for (const QString& voice : voices) {
        auto ipa = espeakIpa(words, voice);
        if (!ipa)
            return R::failure(ipa.error());
        if (ipa.value().size() != words.size()) {
            // Answers that do not line up with the words: one run per word,
            // and a word that still gets no single line has no reading here.
            QStringList each;
            for (const QString& w : words) {
                auto one = espeakIpa({w}, voice);
                if (!one)
                    return R::failure(one.error());
                each.append(one.value().size() == 1 ? one.value().front() : QString());
            }
            ipa = each;
        }
        for (qsizetype i = 0; i < words.size(); ++i) {
            const Pronunciation p{words[i], phonesFromIpa(ipa.value()[i])};
            if (!p.phones.isEmpty() && !out.contains(p))
                out.append(p);
        }
    }
    return out;
}

Result<QList<Pronunciation>> lackingPronunciations(const QString& dictionary, const QStringList& words, bool accents)
{
    using R = Result<QList<Pronunciation>>;
    const QHash<QString, QStringList> known
        = dictionaryEntries(dictionary, QSet<QString>(words.cbegin(), words.cend()));
    QStringList asked;
    for (const QString& w : words) {
        if (!asked.contains(w) && (accents || !known.contains(w)))
            asked.append(w);
    }
    auto heard = accentPronunciations(asked, accents ? accentVoices() : accentVoices().mid(0, 1));
    if (!heard)
        return R::failure(heard.error());
    QList<Pronunciation> out;
    for (const Pronunciation& p : heard.value()) {
        if (!known.value(p.word).contains(p.phones))
            out.append(p);
    }
    for (const QString& w : asked) {
        const bool found = known.contains(w)
            || std::any_of(out.cbegin(), out.cend(), [&](const Pronunciation& p) { return p.word == w; });
        if (!found)
            return R::failure(QStringLiteral("espeak-ng gave no phonemes for a word"));
    }
    return out;
}

} // namespace pm::sphinx
