/*
 * Runs the speech decoder on recordings and checks the text it gives back, then tests the helpers
 * that split a transcript into words and spot a looping one. The RealMoonshine tests need an
 * installed model and are skipped without it; the helper tests need no files. Audio goes through
 * begin, feed and finish: begin opens an utterance, feed may return finished results at any block,
 * and finish fetches what is still open at the end. Phrases influence the decoder twice, through
 * the gate and through the bias, and the fixture sets both.
 */
#include "platform/linux/moonshine/MoonshineDecoder.h"
#include "speech/TriggerSet.h"
#include "support/TestRecordings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pm;
using namespace pm::moonshine;

namespace {

using pm::test::recording;

// Feeds in capture-sized blocks and collects the results.
std::vector<RecognitionResult> listen(Decoder& d, const std::vector<std::int16_t>& audio)
{
    std::vector<RecognitionResult> out;
    // The audio has 16000 samples a second, so a block is a tenth of a second.
    for (std::size_t at = 0; at < audio.size(); at += 1600) {
        // An utterance can end inside feed(), after which the next block needs a new begin(). One
        // that is still running must go on across blocks, so it is left alone.
        if (!d.inUtterance())
            d.begin();
        // The last block may be short: 4000 samples are fed as 1600, 1600 and 800.
        const std::size_t n = std::min<std::size_t>(1600, audio.size() - at);
        for (auto& r : d.feed({audio.data() + at, n}))
            out.push_back(r);
    }
    // Speech that runs up to the last sample has not been ended by feed(), and its result would be
    // lost without this.
    if (auto r = d.finish())
        out.push_back(*r);
    return out;
}

QStringList texts(const std::vector<RecognitionResult>& results)
{
    QStringList out;
    for (const auto& r : results)
        out << r.text;
    return out;
}

class RealMoonshine : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip or a failed assertion in SetUp keeps the test body from running, so the tests can
        // use the decoder without checking it.
        if (!QFile::exists(ModelFiles::find().encoder()))
            GTEST_SKIP() << "no Moonshine model (scripts/install-speech-model)";
        QString error;
        decoder = Decoder::create(ModelFiles::find(), {}, &error);
        ASSERT_TRUE(decoder) << error.toStdString();
        decoder->setNumberSpeller(numberWords);
        const QStringList triggers{"go forward ten meters", "ten of clubs", "four queen of clubs"};
        // Gate and bias are given the same phrases. The gate takes them in spoken form, the bias
        // as written.
        decoder->setGate(sphinx::TriggerGate(spokenTriggers(triggers), {}));
        decoder->setBias(triggers, defaultBias);
    }
    // GoogleTest builds a new fixture for each test, so a bias changed in one test does not reach
    // the next.
    std::unique_ptr<Decoder> decoder;
};

TEST_F(RealMoonshine, HearsATriggerSaidAloneAndInSpeech)
{
    // Alone, after two seconds of room noise that must not make an utterance.
    EXPECT_EQ(texts(listen(*decoder, recording("goforward.raw", 2))), QStringList{"go forward ten meters"});
    // Another speaker's "ten of clubs", heard through the phrases' bias.
    const auto results = listen(*decoder, recording("cards/001.wav", 1));
    EXPECT_EQ(texts(results), QStringList{"ten of clubs"});
    // back() on an empty vector is undefined, so the test has to stop here if nothing was heard.
    ASSERT_FALSE(results.empty());
    EXPECT_TRUE(results.back().isFinal);
    EXPECT_TRUE(results.back().mayTrigger);
}

TEST_F(RealMoonshine, NoiseAloneMakesNoUtterance)
{
    std::vector<std::int16_t> noise(16000 * 5);
    std::uint32_t seed = 7;
    for (auto& s : noise) {
        // A fixed seed gives the same noise on each run, and unsigned overflow simply wraps. The
        // shift keeps the top 12 bits, 0 to 4095, so the samples lie between -2048 and 2047.
        seed = seed * 1664525u + 1013904223u;
        s = static_cast<std::int16_t>(static_cast<int>(seed >> 20) - 2048); // a steady hiss
    }
    EXPECT_TRUE(listen(*decoder, noise).empty());
}

TEST_F(RealMoonshine, AnUtteranceHandedOverKeepsItsWords)
{
    // The session ends while the speech is under way; the next one goes on
    // with the same utterance, as a hand-over does, and hears it whole.
    const auto audio = recording("goforward.raw", 1);
    decoder->begin();
    // The recording is asked for with one second of lead-in, so 32000 samples end one second into
    // the words.
    const std::size_t half = 16000 + 16000; // a second into the speech
    EXPECT_TRUE(decoder->feed({audio.data(), half}).empty());
    ASSERT_TRUE(decoder->canHandOver());
    std::vector<RecognitionResult> results;
    // There is no second begin() and no finish(): the running utterance has to continue and end
    // within this one feed.
    for (auto& r : decoder->feed({audio.data() + half, audio.size() - half}))
        results.push_back(r);
    EXPECT_EQ(texts(results), QStringList{"go forward ten meters"});
}

TEST_F(RealMoonshine, NewPhrasesTakeEffectOnTheRunningDecoder)
{
    // Without the bias the model writes "cloves"; the phrase list installed
    // between utterances makes it write the trigger.
    decoder->setBias({}, 0);
    EXPECT_EQ(texts(listen(*decoder, recording("cards/001.wav", 1))), QStringList{"ten of cloves"});
    decoder->setBias({"ten of clubs"}, defaultBias);
    EXPECT_EQ(texts(listen(*decoder, recording("cards/001.wav", 1))), QStringList{"ten of clubs"});
}

TEST(MoonshineFiles, MissingOrDamagedFilesFailWithTheirReason)
{
    QTemporaryDir dir;
    QString error;
    EXPECT_FALSE(Decoder::create(ModelFiles{dir.path()}, {}, &error));
    EXPECT_TRUE(error.contains("libonnxruntime.so")) << error.toStdString();
    QFile junk(dir.filePath("libonnxruntime.so"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a library");
    junk.close();
    EXPECT_FALSE(Decoder::create(ModelFiles{dir.path()}, {}, &error));
    EXPECT_TRUE(error.contains("cannot load")) << error.toStdString();
    const ModelFiles real = ModelFiles::find();
    // The checks above need no installed files and have already run; only the damaged-model part
    // is skipped.
    if (!QFile::exists(real.runtime()))
        GTEST_SKIP() << "no Moonshine model (scripts/install-speech-model)";
    // The real runtime with a damaged model.
    ASSERT_TRUE(QFile::remove(junk.fileName()));
    // QFile::copy does not overwrite, so the junk library had to be removed first.
    ASSERT_TRUE(QFile::copy(real.runtime(), junk.fileName()));
    ASSERT_TRUE(QFile::copy(real.tokenizer(), dir.filePath("tokenizer.json")));
    QFile encoder(dir.filePath("encoder_model.ort"));
    ASSERT_TRUE(encoder.open(QIODevice::WriteOnly));
    encoder.write(QByteArray(4096, 'x'));
    encoder.close();
    // Cleared so that the message from the previous failure cannot satisfy the last check.
    error.clear();
    EXPECT_FALSE(Decoder::create(ModelFiles{dir.path()}, {}, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(MoonshineWords, TranscriptsSplitIntoSpokenWords)
{
    struct Case {
        QString text;
        QStringList words;
    } cases[] = {
        {"Go forward ten metres.", {"go", "forward", "ten", "metres"}},
        {"Switch to desktop 3!", {"switch", "to", "desktop", "three"}},
        {"Thirty-three, four.", {"thirty", "three", "four"}},
        {"Don't wait, 1,200 left", {"don't", "wait", "one", "thousand", "two", "hundred", "left"}},
        {"the 2nd one", {"the", "2nd", "one"}},
    };
    for (const Case& c : cases) {
        // spokenWords takes one confidence per character of the text, so the vector must be as
        // long as the text, spaces and punctuation included.
        std::vector<double> confidence(std::size_t(c.text.size()), 0.9);
        QStringList words;
        for (const TranscribedWord& w : spokenWords(c.text, confidence, numberWords))
            words << w.text;
        EXPECT_EQ(words, c.words) << c.text.toStdString();
    }
    // A word is as sure as its least sure character.
    std::vector<double> confidence{0.9, 0.9, 0.2, 0.9, 0.9, 0.5};
    // Characters 0 and 1 give "ab" 0.9, and characters 3 to 5 give "cde" its lowest value, 0.5.
    // The 0.2 belongs to the space and must lower neither word.
    const auto words = spokenWords("ab cde", confidence, numberWords);
    ASSERT_EQ(words.size(), 2);
    EXPECT_DOUBLE_EQ(words[0].confidence, 0.9);
    EXPECT_DOUBLE_EQ(words[1].confidence, 0.5);
}

TEST(MoonshineWords, ALoopIsToldFromSpeech)
{
    struct Case {
        std::vector<std::int64_t> tokens;
        // Length of the unit that the tokens end in repeating, or 0 when there is no loop. In the
        // second case the tail 3, 4 occurs three times, which gives 2, and the leading 1, 2 does
        // not matter; two occurrences are not enough.
        std::size_t period;
    } cases[] = {
        {{5, 9, 9, 9}, 1}, // "mute mute mute"
        {{1, 2, 3, 4, 3, 4, 3, 4}, 2}, // a two-token phrase over and over
        {{7, 8, 9, 7, 8, 9, 7, 8, 9}, 3},
        {{1, 2, 1, 2}, 0}, // twice is speech: "five five"
        {{1, 2, 3, 4, 5, 6}, 0},
        {{}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(repeatingTail(c.tokens), c.period) << c.tokens.size();
}

} // namespace
