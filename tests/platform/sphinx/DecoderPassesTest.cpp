#include "platform/linux/sphinx/ModelExport.h"
#include "platform/linux/sphinx/SphinxDecoder.h"
#include "speech/CommonWords.h"
#include "speech/TriggerLanguageModel.h"
#include "speech/TriggerSet.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>

// The decoder's optional passes on the real model: the Silero voice detector
// with its ONNX runtime (scripts/install-speech-model) ending utterances, and
// the phone loop's second look at a final. Not under the sanitizers: the
// runtime is not built for them, and PocketSphinx's phone search keeps a few
// bytes of its last pass past the decoder's end.

using namespace pm;

namespace {

// pocketsphinx-testdata's "go forward ten meters", as 16 kHz samples.
QByteArray goForward()
{
    QFile f("/usr/share/pocketsphinx/test/data/goforward.raw");
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The trigger model of "go forward ten meters" only, written into `dir`.
std::shared_ptr<CustomModelConfig> goForwardModel(const QTemporaryDir& dir)
{
    const QString path = dir.filePath("triggers.bin");
    const QList<SpokenTrigger> triggers = spokenTriggers({"go forward ten meters"});
    if (!sphinx::writeBinaryModel(triggerArpa(triggers, commonEnglishWords()), path).ok())
        return nullptr;
    auto config = std::make_shared<CustomModelConfig>();
    config->modelFile = path;
    config->triggers = triggers;
    return config;
}

// An utterance ends where the voice detector hears the speech stop: over
// a steady hiss that keeps the energy up, the trigger's final comes soon
// after its words, where by energy alone it comes late. Without the
// detector's files utterances still end, by energy, and the decoder says why.
TEST(SpeechEnd, AnUtteranceEndsWhereTheVoiceDetectorHearsSpeechStop)
{
    QTemporaryDir dir;
    const auto config = goForwardModel(dir);
    ASSERT_TRUE(config);
    const QByteArray speech = goForward();
    ASSERT_FALSE(speech.isEmpty());
    std::vector<std::int16_t> audio(16000, 0);
    const auto* said = reinterpret_cast<const std::int16_t*>(speech.constData());
    // The recording's own quiet after the words gives way to the hiss.
    qsizetype words = speech.size() / 2;
    while (words > 0 && std::abs(said[words - 1]) < 1000)
        --words;
    audio.insert(audio.end(), said, said + words);
    const std::size_t speechEnd = audio.size();
    std::uint32_t seed = 7;
    for (int i = 0; i < 16000 * 3; ++i) {
        seed = seed * 1664525u + 1013904223u;
        audio.push_back(std::int16_t(int(seed >> 16) % 1500 - 750));
    }
    // How many samples after the words the final came, if it came.
    auto finalAfter = [&](sphinx::DecoderSetup setup, QString* problem) -> std::optional<std::int64_t> {
        auto decoder = sphinx::Decoder::create(setup);
        EXPECT_TRUE(decoder && decoder->useCustomModel(config));
        if (!decoder)
            return std::nullopt;
        *problem = decoder->speechEndProblem();
        decoder->begin();
        for (std::size_t at = 0; at < audio.size(); at += 320) {
            for (const RecognitionResult& r :
                decoder->feed({audio.data() + at, std::min<std::size_t>(320, audio.size() - at)}))
                if (r.isFinal) {
                    EXPECT_EQ(r.text, "go forward ten meters");
                    return std::int64_t(at + 320) - std::int64_t(speechEnd);
                }
        }
        return std::nullopt;
    };
    sphinx::DecoderSetup voice;
    voice.voiceEndMs = 160;
    QString problem;
    const auto byVoice = finalAfter(voice, &problem);
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    sphinx::DecoderSetup energy;
    energy.voiceEndMs = 0;
    const auto byEnergy = finalAfter(energy, &problem);
    ASSERT_TRUE(byVoice);
    EXPECT_LT(*byVoice, 16000 / 2);
    EXPECT_TRUE(!byEnergy || *byEnergy > *byVoice + 16000 / 5);

    sphinx::DecoderSetup missing = voice;
    missing.voiceDetectorFolder = dir.filePath("nowhere");
    const auto byFallback = finalAfter(missing, &problem);
    EXPECT_FALSE(problem.isEmpty());
    EXPECT_EQ(byFallback, byEnergy);
}

// The phone loop hears the final's audio again: every word gets its score
// over the same frames, and a clear recording of the trigger comes close to
// it, above the floors. The next utterance decodes with the trigger model
// again.
TEST(TriggerModel, ThePhoneLoopScoresEachWordOfAFinalOverItsFrames)
{
    QTemporaryDir dir;
    sphinx::DecoderSetup setup;
    setup.phoneLoop = true;
    auto decoder = sphinx::Decoder::create(setup);
    const auto config = goForwardModel(dir);
    ASSERT_TRUE(decoder && config && decoder->useCustomModel(config));
    const QByteArray bytes = QByteArray(16000, 0) + goForward() + QByteArray(32000, 0);
    const auto* samples = reinterpret_cast<const std::int16_t*>(bytes.constData());
    const qsizetype count = bytes.size() / 2;
    for (int round = 0; round < 2; ++round) {
        std::vector<RecognitionResult> finals;
        decoder->begin();
        for (qsizetype at = 0; at < count && finals.empty(); at += 320) {
            for (RecognitionResult& r : decoder->feed({samples + at, size_t(std::min<qsizetype>(320, count - at))}))
                if (r.isFinal)
                    finals.push_back(r);
        }
        ASSERT_EQ(finals.size(), 1u) << round;
        EXPECT_EQ(finals[0].text, "go forward ten meters") << round;
        EXPECT_TRUE(finals[0].mayTrigger) << round;
        const QList<sphinx::HeardWord> words = decoder->finalWords();
        ASSERT_EQ(words.size(), 4);
        int frames = 0;
        double belowLoop = 0;
        for (const sphinx::HeardWord& w : words) {
            ASSERT_TRUE(w.loop) << w.text.toStdString();
            frames += w.frames;
            belowLoop += w.acoustic - *w.loop;
        }
        EXPECT_GE(belowLoop / frames, std::min(setup.alonePhoneLoop, setup.inSentencePhoneLoop)) << round;
        EXPECT_LE(belowLoop / frames, 0.5) << round; // the loop is the freer search
    }
}

} // namespace
