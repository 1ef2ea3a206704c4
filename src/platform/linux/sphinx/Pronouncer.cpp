#include "platform/linux/sphinx/Pronouncer.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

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
    {"aɪ", "AY"},
    {"aʊ", "AW"},
    {"eɪ", "EY"},
    {"oʊ", "OW"},
    {"ɔɪ", "OY"},
    {"tʃ", "CH"},
    {"dʒ", "JH"},
    {"ɑ", "AA"},
    {"ɒ", "AA"},
    {"a", "AA"},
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
    {"θ", "TH"},
    {"ð", "DH"},
    {"ʃ", "SH"},
    {"ʒ", "ZH"},
    {"ŋ", "NG"},
    {"ɹ", "R"},
    {"r", "R"},
    {"j", "Y"},
    {"w", "W"},
    {"ɾ", "T"},
    {"ɡ", "G"},
    {"g", "G"},
    {"h", "HH"},
    {"l", "L"},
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

Result<QString> espeakPronunciation(const QString& word)
{
    QProcess espeak;
    espeak.start(QStringLiteral("espeak-ng"),
        {QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("en-us"), QStringLiteral("--ipa"),
            QStringLiteral("--sep=_")});
    if (!espeak.waitForStarted(5000))
        return Result<QString>::failure(QStringLiteral("espeak-ng could not be started"));
    espeak.write(word.toUtf8());
    espeak.closeWriteChannel();
    if (!espeak.waitForFinished(10000) || espeak.exitStatus() != QProcess::NormalExit || espeak.exitCode() != 0) {
        espeak.kill();
        espeak.waitForFinished(1000);
        return Result<QString>::failure(QStringLiteral("espeak-ng failed on a word"));
    }
    const QString phones = phonesFromIpa(QString::fromUtf8(espeak.readAllStandardOutput()));
    if (phones.isEmpty())
        return Result<QString>::failure(QStringLiteral("espeak-ng gave no phonemes for a word"));
    return phones;
}

} // namespace pm::sphinx
