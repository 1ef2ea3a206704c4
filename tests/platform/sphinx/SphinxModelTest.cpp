#include "platform/linux/speech/TriggerGate.h"
#include "platform/linux/sphinx/DictionaryFile.h"
#include "platform/linux/sphinx/ModelExport.h"
#include "platform/linux/sphinx/Pronouncer.h"
#include "platform/linux/sphinx/SphinxDecoder.h"
#include "speech/CommonWords.h"
#include "speech/TriggerLanguageModel.h"
#include "speech/TriggerSet.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

using namespace pm;

namespace {

// The words of `said` ("open/30/4/0.9/-4.5": text, 10 ms frames, phones,
// posterior, acoustic score a frame).
QList<sphinx::HeardWord> heardWords(const QString& said)
{
    QList<sphinx::HeardWord> words;
    for (const QString& w : said.split(' ', Qt::SkipEmptyParts)) {
        const QStringList f = w.split('/');
        const int frames = f.value(1).toInt();
        words.append({f[0], frames, f.value(2).toInt(), f.size() > 3 ? f[3].toDouble() : -1,
            f.size() > 4 ? f[4].toDouble() * frames : 0});
    }
    return words;
}

// pocketsphinx-testdata's "go forward ten meters", as 16 kHz samples.
QByteArray goForward()
{
    QFile f("/usr/share/pocketsphinx/test/data/goforward.raw");
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A decoder listening with a trigger model of "go forward ten meters" only.
std::unique_ptr<sphinx::Decoder> goForwardDecoder(const QTemporaryDir& dir, const sphinx::DecoderSetup& setup)
{
    const QString path = dir.filePath("triggers.bin");
    const QList<SpokenTrigger> triggers = spokenTriggers({"go forward ten meters"});
    auto decoder = sphinx::Decoder::create(setup);
    if (!decoder || !sphinx::writeBinaryModel(triggerArpa(triggers, commonEnglishWords()), path).ok())
        return nullptr;
    auto config = std::make_shared<CustomModelConfig>();
    config->modelFile = path;
    config->triggers = triggers;
    return decoder->useCustomModel(config) ? std::move(decoder) : nullptr;
}

// The gate as the product sets it up: what it reports is always the
// transcript (its triggers in written form), never one with words cut out;
// an utterance whose trigger the decoder is not sure of fires nothing.
TEST(TriggerGate, ReportsTheTranscriptAndActsOnlyOnSureTriggers)
{
    const sphinx::GateRules rules = sphinx::DecoderSetup{}.gateRules();
    const sphinx::TriggerGate gate(spokenTriggers({"desktop 2", "open mail", "open mail now"}), rules);
    const QString sure = QString::number(std::max(rules.inSentencePosterior, rules.alonePosterior) + 0.05);
    const QString unsure = QString::number(rules.inSentencePosterior - 0.05);
    // Acoustic scores a frame just over and under the floor.
    ASSERT_TRUE(std::isfinite(rules.inSentenceAcoustic));
    const QString matching = QString::number(rules.inSentenceAcoustic + 0.25);
    const QString mismatching = QString::number(rules.inSentenceAcoustic - 0.25);
    // The slowest a trigger may be said: "desktop two" has 9 phones.
    ASSERT_GT(rules.slowestFramesPerPhone, 0);
    const auto desktopTwoIn = [&](int frames) {
        return QStringLiteral("desktop/%1/7/S two/%2/2/S").arg(frames - frames / 4).arg(frames / 4);
    };
    const int slowest = 9 * rules.slowestFramesPerPhone;
    struct Row {
        QString said;
        bool isFinal;
        bool acts;
        QString reported{}; // empty: the words as said
    };
    // Ordinary speech hears triggers inside long utterances: a trigger fires
    // with as many words around it as the gate allows, not with one more.
    ASSERT_GE(rules.maxExtraWords, 2);
    const QStringList before(rules.maxExtraWords, QStringLiteral("so/20/2/S"));
    const QString most = before.join(' ') + " open/30/4/S mail/30/3/S";
    const QString tooMany = "well/20/3/S " + most;
    const Row rows[] = {
        {most, true, true},
        {tooMany, true, false},
        {"desktop/40/7/S two/20/2/S", true, true, "desktop 2"},
        {"please/30/4/S open/30/4/S mail/30/3/S now/20/2/S", true, true}, // in a sentence
        {"open/30/4/S mail/30/3/S now/20/2/S", true, true}, // the longest trigger wins
        {"please/30/4/S open/30/4/S mail/30/3/U now/20/2/S", true, false}, // one unsure word is enough
        {"please/30/4/U open/30/4/S mail/30/3/S now/20/2/S", true, true}, // only triggers count
        // Two triggers, one unsure: the text stays whole ("open mail and
        // desktop 2"), and neither acts.
        {"open/30/4/S mail/30/3/S and/10/3/S desktop/40/7/U two/20/2/S", true, false, "open mail and desktop 2"},
        {"go/20/2/S desktop/40/7/S two/20/2/S", true, true, "go desktop 2"},
        {"please/30/4/S open/30/4/S mail/9/3/S now/20/2/S", true, false}, // squeezed
        {desktopTwoIn(slowest), true, true, "desktop 2"},
        {desktopTwoIn(slowest + 4), true, false, "desktop 2"}, // stretched over noise
        // A trigger repeated: each is a trigger with the others' words around it.
        {"open/30/4/S mail/30/3/S open/30/4/S mail/30/3/S", true, true},
        {"open/30/4/S mail/30/3/S open/30/4/S mail/30/3/S open/30/4/S mail/30/3/S so/20/2/S", true, false},
        // The sounds of a trigger in a sentence must match the audio; the
        // other words' need not, nor a trigger's said alone.
        {"please/30/4/S/M open/30/4/S/M mail/30/3/S/M now/20/2/S/M", true, true},
        {"please/30/4/S/M open/40/4/S/M mail/20/3/S/X now/20/2/S/M", true, true}, // the mean of its frames
        {"please/30/4/S/M open/30/4/S/X mail/30/3/S/X now/20/2/S/M", true, false},
        {"please/30/4/S/X open/30/4/S/M mail/30/3/S/M now/20/2/S/X", true, true},
        {"open/30/4/S/X mail/30/3/S/X", true, true},
        {"the/10/2/U weather/40/4/U", true, true}, // no trigger: nothing to doubt
        {"please/0/0 open/0/0 mail/0/0 now/0/0", true, rules.inSentencePosterior <= 0},
        {"please open mail", false, !rules.finalsOnly}, // partial: the final decides
        {"the weather", false, true},
    };
    for (const Row& r : rows) {
        QString said = r.said;
        said.replace("/S", "/" + sure).replace("/U", "/" + unsure);
        said.replace("/M", "/" + matching).replace("/X", "/" + mismatching);
        const QList<sphinx::HeardWord> heard = heardWords(said);
        QStringList texts;
        for (const sphinx::HeardWord& w : heard)
            texts.append(w.text);
        const sphinx::GatedText expected{r.reported.isEmpty() ? texts.join(' ') : r.reported, r.acts};
        EXPECT_EQ(gate.shape(texts, r.isFinal, [&] { return heard; }), expected) << said.toStdString();
    }
    // Words whose timings do not line up are judged as words without any.
    EXPECT_EQ(gate.shape({"please", "open", "mail"}, true, [] { return QList<sphinx::HeardWord>(); }),
        (sphinx::GatedText{"please open mail", rules.inSentencePosterior <= 0}));

    // The baselines' gate: every trigger, partial or final.
    const sphinx::TriggerGate open(spokenTriggers({"desktop 2"}), {});
    EXPECT_EQ(open.shape({"i", "said", "desktop", "two"}, false), (sphinx::GatedText{"i said desktop 2", true}));
}

// Under 40 ms a phone, a word of three phones or more is not speech.
TEST(TriggerGate, RefusesATriggerWithAWordTooQuickToBeSpeech)
{
    const sphinx::TriggerGate gate(
        spokenTriggers({"hide everything", "open the news", "desktop 2"}), sphinx::DecoderSetup{}.gateRules());
    struct Row {
        QString said; // text/frames/phones, all sure
        bool acts;
    };
    const Row rows[] = {
        {"hide/11/3 everything/51/7", false}, // 37 ms a phone
        {"hide/12/3 everything/51/7", true}, // 40 ms a phone
        {"hide/30/3 everything/20/7", false}, {"hide/11/3 everything/51/0", false}, // one squeezed word is enough
        {"open/30/4 the/5/2 news/30/3", true}, // short words may be brief
        {"going/5/4 desktop/40/7 two/20/2", true}, // only the trigger's words count
    };
    for (const Row& r : rows) {
        QList<sphinx::HeardWord> heard = heardWords(r.said);
        QStringList texts;
        for (sphinx::HeardWord& w : heard) {
            w.posterior = 1;
            texts.append(w.text);
        }
        EXPECT_EQ(gate.shape(texts, true, [&] { return heard; }).mayTrigger, r.acts) << r.said.toStdString();
    }
}

TEST(Pronouncer, MapsEspeakIpaToTheModelPhones)
{
    struct Row {
        QString ipa;
        QString phones;
    };
    const Row rows[] = {
        {"p_ˌɑːɹ_l_ə_m_ˈæ_ɾ_ɪ_k", "P AA R L AH M AE T IH K"},
        {"s_p_ˈɑː_ɾ_ᵻ_f_ˌaɪ", "S P AA T IH F AY"},
        {"θ_ˈʌ_n_d_ɚ_b_ˌɜː_d", "TH AH N D ER B ER D"},
        {"tʃ_ˈɜː_tʃ", "CH ER CH"},
        {"dʒ_ˈɔɪ", "JH OY"},
        {"f_ˈaɪɚ_f_ɑː_k_s", "F AY ER F AA K S"},
        // British, Scottish and Caribbean vowels
        {"ˈəʊ_p_ə_n", "OW P AH N"},
        {"n_ˈʌʉ", "N AW"},
        {"m_j_ˈʉː_t", "M Y UW T"},
        {"tʃ_ˈa_t", "CH AE T"},
        {"t̪_ɹ_ˈiː", "T R IY"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(sphinx::phonesFromIpa(r.ipa), r.phones) << r.ipa.toStdString();

    auto real = sphinx::accentPronunciations({"parlomatic"}, {"en-us"});
    ASSERT_TRUE(real.ok()) << real.error().toStdString();
    ASSERT_EQ(real.value().size(), 1);
    EXPECT_TRUE(real.value().front().phones.startsWith("P AA R L AH M")) << real.value().front().phones.toStdString();
}

TEST(Pronouncer, SaysManyWordsInEachAccentInOneRunPerVoice)
{
    const QStringList words{"open", "terminal", "parlomatic", "open"};
    auto heard = sphinx::accentPronunciations(words, {"en-us", "en-gb-scotland"});
    ASSERT_TRUE(heard.ok()) << heard.error().toStdString();
    QHash<QString, QStringList> byWord;
    for (const Pronunciation& p : heard.value())
        byWord[p.word].append(p.phones);
    // Each answer belongs to its own word: one line per word, in order.
    EXPECT_EQ(QSet<QString>(byWord.keyBegin(), byWord.keyEnd()), (QSet<QString>{"open", "terminal", "parlomatic"}));
    EXPECT_EQ(byWord["open"], QStringList{"OW P AH N"}); // alike in both, listed once
    EXPECT_EQ(byWord["terminal"].value(0), "T ER M IH N AH L");
    EXPECT_TRUE(byWord["terminal"].contains("T EH M IH N AH L")) << byWord["terminal"].join('|').toStdString();
    EXPECT_TRUE(byWord["parlomatic"].value(0).startsWith("P AA R L AH M"));

    EXPECT_TRUE(sphinx::accentPronunciations({}, {"en-us"}).value().isEmpty());

    // A word that espeak-ng answers in two lines throws the others off their
    // lines; they are asked one by one, and it alone gets no reading.
    auto uneven = sphinx::accentPronunciations({"open", "one, two", "screen"}, {"en-us"});
    ASSERT_TRUE(uneven.ok()) << uneven.error().toStdString();
    EXPECT_EQ(uneven.value(), (QList<Pronunciation>{{"open", "OW P AH N"}, {"screen", "S K R IY N"}}));
}

TEST(Pronouncer, GivesOnlyWhatTheDictionaryLacks)
{
    const QString path = sphinx::DecoderSetup{}.dictionary;
    const QHash<QString, QStringList> dictionary = sphinx::dictionaryEntries(path, {"open", "terminal"});

    auto withAccents = sphinx::lackingPronunciations(path, {"open", "terminal", "parlomatic"});
    ASSERT_TRUE(withAccents.ok()) << withAccents.error().toStdString();
    QStringList parlomatic;
    for (const Pronunciation& p : withAccents.value()) {
        EXPECT_FALSE(dictionary.value(p.word).contains(p.phones))
            << p.word.toStdString() << " " << p.phones.toStdString();
        if (p.word == "parlomatic")
            parlomatic.append(p.phones);
    }
    // The American reading of an unknown word comes first.
    ASSERT_FALSE(parlomatic.isEmpty());
    EXPECT_TRUE(parlomatic.front().startsWith("P AA R L AH M")) << parlomatic.front().toStdString();
    EXPECT_TRUE(std::any_of(withAccents.value().cbegin(), withAccents.value().cend(),
        [](const Pronunciation& p) { return p.word == "terminal"; }));

    auto plain = sphinx::lackingPronunciations(path, {"open", "terminal", "parlomatic"}, false);
    ASSERT_TRUE(plain.ok());
    ASSERT_EQ(plain.value().size(), 1);
    EXPECT_EQ(plain.value().front().word, "parlomatic");
    EXPECT_EQ(plain.value().front().phones, parlomatic.front());
}

// A trigger's words against the phone loop over the same frames: the mean
// of the frames below the loop decides, with its own floor said alone and
// in a sentence; a word the loop has nothing on leaves the trigger unsure.
TEST(TriggerGate, WeighsATriggerAgainstThePhoneLoopOverItsFrames)
{
    sphinx::GateRules rules;
    rules.alonePhoneLoop = -3;
    rules.inSentencePhoneLoop = -2;
    const sphinx::TriggerGate gate(spokenTriggers({"hide everything"}), rules);
    struct Row {
        QString said; // text/frames/phones/posterior/acoustic a frame
        QList<double> belowLoop; // a frame, word by word; NaN: no loop
        bool acts;
    };
    constexpr double none = std::numeric_limits<double>::quiet_NaN();
    const Row rows[] = {
        {"hide/20/3/1/-4 everything/40/7/1/-4", {-2.9, -2.9}, true},
        {"hide/20/3/1/-4 everything/40/7/1/-4", {-3.1, -3.1}, false},
        {"hide/20/3/1/-4 everything/40/7/1/-4", {-1, -4}, true}, // (-20 - 160) / 60 = -3
        {"hide/20/3/1/-4 everything/40/7/1/-4", {-5, -2.5}, false}, // (-100 - 100) / 60 = -3.33
        {"hide/20/3/1/-4 everything/40/7/1/-4", {0, none}, false},
        {"so/20/2/1/-4 hide/20/3/1/-4 everything/40/7/1/-4", {-9, -1.9, -1.9}, true}, // others' words do not count
        {"so/20/2/1/-4 hide/20/3/1/-4 everything/40/7/1/-4", {0, -2.1, -2.1}, false},
        {"so/20/2/1/-4 hide/20/3/1/-4 everything/40/7/1/-4", {none, -1.9, -1.9}, true},
    };
    for (const Row& r : rows) {
        QList<sphinx::HeardWord> heard = heardWords(r.said);
        QStringList texts;
        for (qsizetype i = 0; i < heard.size(); ++i) {
            texts.append(heard[i].text);
            if (!std::isnan(r.belowLoop[i]))
                heard[i].loop = heard[i].acoustic - r.belowLoop[i] * heard[i].frames;
        }
        EXPECT_EQ(gate.shape(texts, true, [&] { return heard; }).mayTrigger, r.acts) << r.said.toStdString();
    }
}

TEST(TriggerModel, ABuiltModelLoadsInTheDecoder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("lm/triggers.bin");
    const QList<SpokenTrigger> triggers = spokenTriggers({"open parlomatic", "desktop 2", "lock screen"});
    ASSERT_TRUE(QDir().mkpath(dir.filePath("lm")));
    const Status written = sphinx::writeBinaryModel(triggerArpa(triggers, commonEnglishWords()), path);
    ASSERT_TRUE(written.ok()) << written.error().toStdString();
    EXPECT_TRUE(sphinx::checkBinaryModel(path).ok());

    auto decoder = sphinx::Decoder::create({});
    ASSERT_TRUE(decoder);
    auto phones = sphinx::accentPronunciations({"parlomatic"}, {"en-us"});
    ASSERT_TRUE(phones.ok());
    auto config = std::make_shared<CustomModelConfig>();
    config->modelFile = path;
    config->pronunciations = phones.value();
    config->triggers = triggers;
    QString error;
    ASSERT_TRUE(decoder->useCustomModel(config, &error)) << error.toStdString();
    // The triggers' model listens with its own words only; lookups for new
    // triggers still see the whole dictionary.
    EXPECT_TRUE(decoder->hasWord("parlomatic"));
    EXPECT_TRUE(decoder->hasWord("screen"));
    EXPECT_FALSE(decoder->hasWord("aguilera"));
    auto lacking = sphinx::lackingPronunciations(
        decoder->setup().dictionary, {"parlomatic", "aguilera", "screen", "parlomatic"}, false);
    ASSERT_TRUE(lacking.ok());
    ASSERT_EQ(lacking.value().size(), 1);
    EXPECT_EQ(lacking.value().front().word, "parlomatic");
    decoder->useGeneralModel();
    EXPECT_TRUE(decoder->hasWord("aguilera"));
    ASSERT_TRUE(decoder->useCustomModel(config, &error)) << error.toStdString();
    EXPECT_FALSE(decoder->hasWord("aguilera"));
}

// How long each word lasted and how well its sounds match the audio: a
// clear recording of the trigger scores above the floor for triggers in
// sentences.
TEST(TriggerModel, AFinalResultTellsHowLongEachWordLastedAndHowWellItMatched)
{
    QTemporaryDir dir;
    auto decoder = goForwardDecoder(dir, {});
    ASSERT_TRUE(decoder);
    const QByteArray bytes = goForward() + QByteArray(32000, 0); // and a second of quiet
    const auto* samples = reinterpret_cast<const std::int16_t*>(bytes.constData());
    const qsizetype count = bytes.size() / 2;
    std::vector<RecognitionResult> finals;
    decoder->begin();
    for (qsizetype at = 0; at < count && finals.empty(); at += 1600) {
        for (RecognitionResult& r : decoder->feed({samples + at, size_t(std::min<qsizetype>(1600, count - at))}))
            if (r.isFinal)
                finals.push_back(r);
    }
    ASSERT_EQ(finals.size(), 1u);
    EXPECT_EQ(finals[0].text, "go forward ten meters");
    EXPECT_TRUE(finals[0].mayTrigger);

    const QList<sphinx::HeardWord> words = decoder->finalWords();
    ASSERT_EQ(words.size(), 4);
    const QString texts[] = {"go", "forward", "ten", "meters"};
    const int phones[] = {2, 6, 3, 5}; // G OW, F AO R W ER D, T EH N, M IY T ER Z
    int frames = 0;
    double acoustic = 0;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(words[i].text, texts[i]);
        EXPECT_EQ(words[i].phones, phones[i]) << texts[i].toStdString();
        EXPECT_GE(words[i].frames, 3 * phones[i]) << texts[i].toStdString(); // a phone lasts 3 frames at least
        EXPECT_LT(words[i].acoustic, 0) << texts[i].toStdString(); // no word beats the best match of every frame
        frames += words[i].frames;
        acoustic += words[i].acoustic;
    }
    EXPECT_LT(frames, count / 160);
    EXPECT_GE(acoustic / frames, sphinx::DecoderSetup{}.inSentenceAcoustic);
}

TEST(TriggerModel, AModelThatDoesNotLoadIsRefused)
{
    QTemporaryDir dir;
    QFile junk(dir.filePath("triggers.bin"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a model");
    junk.close();
    auto decoder = sphinx::Decoder::create({});
    ASSERT_TRUE(decoder);
    auto config = std::make_shared<CustomModelConfig>();
    config->modelFile = junk.fileName();
    config->triggers = spokenTriggers({"lock screen"});
    QString error;
    EXPECT_FALSE(decoder->useCustomModel(config, &error));
    EXPECT_FALSE(error.isEmpty());
    // The decoder still listens with the general model.
    decoder->useGeneralModel();
    EXPECT_TRUE(decoder->hasWord("aguilera"));
}

TEST(DictionaryFile, ReadsTheAskedWordsWithTheirAlternates)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("words.dict");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("'em AH M\nread R IY D\nread(2) R EH D\nreader R IY D ER\n\nlone\n"
               "the DH AH\nthe(2)   DH IY \n");
    file.close();

    struct Row {
        QSet<QString> asked;
        QHash<QString, QStringList> found;
    };
    const Row rows[] = {
        {{"read"}, {{"read", {"R IY D", "R EH D"}}}},
        {{"the", "reader", "missing"}, {{"the", {"DH AH", "DH IY"}}, {"reader", {"R IY D ER"}}}},
        {{"'em"}, {{"'em", {"AH M"}}}},
        {{"lone"}, {}}, // no phones
        {{}, {}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(sphinx::dictionaryEntries(path, r.asked), r.found)
            << QStringList(r.asked.values()).join(',').toStdString();
    EXPECT_TRUE(sphinx::dictionaryEntries(dir.filePath("none.dict"), {"read"}).isEmpty());

    // What is written reads back the same, alternates in order.
    const QHash<QString, QStringList> entries{
        {"read", {"R IY D", "R EH D"}}, {"parlomatic", {"P AA R L AH M AE T IH K"}}};
    const QString copy = dir.filePath("copy.dict");
    ASSERT_TRUE(sphinx::writeDictionary(copy, entries));
    EXPECT_EQ(sphinx::dictionaryEntries(copy, {"read", "parlomatic"}), entries);
    EXPECT_FALSE(sphinx::writeDictionary(dir.filePath("no/such/folder/x.dict"), entries));
}

TEST(TriggerModel, AFailedExportKeepsTheOldModel)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("triggers.bin");
    ASSERT_TRUE(sphinx::writeBinaryModel(triggerArpa(spokenTriggers({"lock screen"}), {"the"}), path).ok());
    QFile before(path);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray old = before.readAll();
    before.close();

    const Status broken = sphinx::writeBinaryModel("not an arpa model", path);
    EXPECT_FALSE(broken.ok());
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), old);
    EXPECT_TRUE(sphinx::checkBinaryModel(path).ok());
    // No temporary files are left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"triggers.bin"});
}

} // namespace
