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
#include <optional>

// The Silero voice detector with its ONNX runtime (scripts/install-speech-model)
// ending the decoder's utterances.

using namespace pm;

namespace {

// An utterance ends where the voice detector hears the speech stop: over
// a steady hiss that keeps the energy up, the trigger's final comes soon
// after its words, where by energy alone it comes late. Without the
// detector's files utterances still end, by energy, and the decoder says why.
TEST(SpeechEnd, AnUtteranceEndsWhereTheVoiceDetectorHearsSpeechStop)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("triggers.bin");
    const QList<SpokenTrigger> triggers = spokenTriggers({"go forward ten meters"});
    ASSERT_TRUE(sphinx::writeBinaryModel(triggerArpa(triggers, commonEnglishWords()), path).ok());
    auto config = std::make_shared<CustomModelConfig>();
    config->modelFile = path;
    config->triggers = triggers;

    QFile f("/usr/share/pocketsphinx/test/data/goforward.raw");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray speech = f.readAll();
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

} // namespace
