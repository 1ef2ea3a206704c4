#include "WhisperTestParts.h"
#include "base/PreferenceKey.h"
#include "base/Preferences.h"
#include "matcher/DefaultMatcher.h"
#include "platform/AudioInput.h"
#include "platform/linux/sphinx/SphinxRecognizer.h"
#include "platform/linux/whisper/EveryUtterance.h"
#include "speech/CustomLanguageModel.h"
#include "speech/TriggerSet.h"
#include "support/FakePhraseStore.h"
#include "support/QtTestApp.h"
#include "support/TestRecordings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace pm;
using namespace pm::test;

namespace {

bool haveWhisperAndDetector()
{
    return haveWhisper() && QFileInfo::exists(moonshine::ModelFiles::findVoiceDetector().voiceDetector());
}

WhisperDecision everyUtterance() { return {whisper::ModelFiles::find(), numberWords, true}; }

// The recogniser with Whisper on every utterance beside PocketSphinx's
// proposals, sessions fed as the engine feeds them, and the matcher behind
// them.
struct EveryUtterance : ::testing::Test {
    void SetUp() override
    {
        whisperApp();
        if (!haveWhisperAndDetector())
            GTEST_SKIP() << "no Whisper model or voice detector (scripts/install-whisper-model, install-speech-model)";
        recognizer = std::make_unique<SphinxRecognizer>(
            prefs, whisperConsentKey, sphinx::DecoderSetup{}, SystemClock::instance(), everyUtterance());
        ASSERT_EQ(recognizer->waitForEngineState(),
            "PocketSphinx proposes, Whisper tiny.en decides and hears every utterance");
        prefs.registerDefault(whisperHoldOffKey.name(), whisperHoldOffKey.defaultValue());
    }

    std::shared_ptr<const CustomModelConfig> model(const QStringList& triggers)
    {
        static int made = 0;
        auto lm = std::make_shared<CustomLanguageModel>(
            *recognizer, dir.filePath(QStringLiteral("lm%1/triggers.bin").arg(++made)));
        bool built = false;
        lm->onBuildFinished = [&](bool installed) { built = installed; };
        lm->refresh(triggers);
        pm::test::spinUntil([&] { return built; }, 60000);
        models.push_back(lm);
        return lm->config();
    }

    // A matcher for the phrases, and what it fired.
    void match(const QStringList& list)
    {
        QList<Phrase> made;
        for (const QString& p : list)
            made << Phrase::make(QUuid::createUuid(), p, Action::toggleMute(), true, 0, 0, clock.wallNow());
        store = std::make_unique<FakePhraseStore>(made);
        matcher = std::make_unique<DefaultMatcher>(*store, matchClock, clock, prefs, whisperHoldOffKey);
        matcher->events().setConsumer(&whisperApp(), [this](MatchEvent e) { fired << e.phrase.trigger; });
    }

    std::shared_ptr<RecognitionSession> start(std::shared_ptr<const CustomModelConfig> config)
    {
        RecognitionRequest request;
        request.customModel = std::move(config);
        auto session = recognizer->startSession(request, &whisperApp(), [this](const RecognitionUpdate& u) {
            if (!u.result)
                return;
            const RecognitionResult& r = *u.result;
            finals += r.isFinal ? 1 : 0;
            matcher->ingest({r.text, r.isFinal, clock.wallNow(), r.mayTrigger, r.proposal});
        });
        EXPECT_TRUE(session.ok());
        return session.ok() ? session.value() : nullptr;
    }

    static void feed(RecognitionSession& session, const std::vector<std::int16_t>& samples, std::size_t from = 0,
        std::size_t to = SIZE_MAX)
    {
        const std::size_t block = AudioInput::blockFrames;
        to = std::min(to, samples.size());
        for (std::size_t at = from; at < to; at += block)
            session.append({samples.data() + at, std::min(block, to - at)});
    }

    // Lets the worker and the matcher's timers finish.
    void settle(int finalsExpected)
    {
        pm::test::spinUntil([&] { return finals >= finalsExpected; }, 30000);
        pm::test::spinUntil([] { return false; }, 800);
    }

    QTemporaryDir dir;
    Preferences prefs{dir.filePath("prefs.json")};
    std::unique_ptr<SphinxRecognizer> recognizer;
    std::vector<std::shared_ptr<CustomLanguageModel>> models;
    ManualClock clock;
    SystemMatchClock matchClock{clock};
    std::unique_ptr<FakePhraseStore> store;
    std::unique_ptr<DefaultMatcher> matcher;
    QStringList fired;
    int finals = 0;
};

// A trigger said alone and one inside a sentence act once, though both
// pipelines may hear them.
TEST_F(EveryUtterance, ATriggerAloneOrInASentenceActsOnce)
{
    struct Row {
        const char* recording;
        const char* trigger;
    };
    const Row rows[] = {{"cards/001.wav", "ten of clubs"}, {"goforward.raw", "ten meters"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.recording);
        fired.clear();
        finals = 0;
        match({r.trigger, "open terminal"});
        auto session = start(model({r.trigger, "open terminal"}));
        ASSERT_TRUE(session);
        feed(*session, recording(r.recording, 1));
        session->endAudio();
        settle(1);
        EXPECT_EQ(fired, QStringList{r.trigger});
    }
}

// Noise with no speech in it makes no trigger and costs no decode.
TEST_F(EveryUtterance, NoiseAloneActsOnNothing)
{
    match({"ten of clubs", "open terminal"});
    auto session = start(model({"ten of clubs", "open terminal"}));
    ASSERT_TRUE(session);
    std::vector<std::int16_t> noise(16000 * 6);
    std::uint32_t seed = 99;
    for (std::int16_t& s : noise) {
        seed = seed * 1664525u + 1013904223u;
        s = static_cast<std::int16_t>((static_cast<int>(seed >> 20) - 2048) / 2);
    }
    feed(*session, noise);
    session->endAudio();
    settle(0);
    EXPECT_TRUE(fired.isEmpty());
}

// A phrase list changed while the trigger is being said: Whisper hears the
// utterance with the new list when it ends, and the trigger acts.
TEST_F(EveryUtterance, APhraseListChangedMidSessionHearsTheNewTrigger)
{
    auto before = model({"open terminal"});
    auto after = model({"open terminal", "ten meters"});
    match({"open terminal", "ten meters"});
    auto session = start(before);
    ASSERT_TRUE(session);
    const auto samples = recording("goforward.raw", 1);
    const std::size_t half = 16000 + (samples.size() - 32000) / 2;
    feed(*session, samples, 0, half);
    session->useCustomModel(after);
    feed(*session, samples, half);
    session->endAudio();
    settle(1);
    EXPECT_EQ(fired, QStringList{"ten meters"});
}

// A rotation in the middle of the trigger hands Whisper's utterance over
// whole to the next session: no word is lost and it acts once.
TEST_F(EveryUtterance, AHandOverLosesNoWords)
{
    auto config = model({"ten meters", "open terminal"});
    match({"ten meters", "open terminal"});
    const auto samples = recording("goforward.raw", 1);
    const std::size_t half = 16000 + (samples.size() - 32000) / 2;
    auto first = start(config);
    ASSERT_TRUE(first);
    feed(*first, samples, 0, half);
    first->handOver();
    auto second = start(config);
    ASSERT_TRUE(second);
    feed(*second, samples, half);
    second->endAudio();
    settle(1);
    EXPECT_EQ(fired, QStringList{"ten meters"});
}

// Whisper's own utterances, without PocketSphinx's sessions around them: a
// trigger it hears and an unprompted decode spells alike comes out as a
// partial result that may act; PocketSphinx's final on the same words then
// acts on nothing; other speech and a list without the trigger make nothing.
TEST(EveryUtteranceAlone, AcceptsWhatTwoHearingsHoldAndOnlyOnce)
{
    whisperApp();
    if (!haveWhisperAndDetector())
        GTEST_SKIP() << "no Whisper model or voice detector";
    QString error;
    auto loaded = whisper::WhisperModel::load(whisper::ModelFiles::find(), &error);
    ASSERT_TRUE(loaded) << error.toStdString();
    loaded->setNumberSpeller(numberWords);
    whisper::Decider decider(std::move(loaded));
    auto every = whisper::EveryUtterance::create(decider, moonshine::ModelFiles::findVoiceDetector(), {}, &error);
    ASSERT_TRUE(every) << error.toStdString();
    auto listFor = [](const QStringList& phrases) {
        auto c = std::make_shared<CustomModelConfig>();
        c->triggers = spokenTriggers(phrases);
        return std::shared_ptr<const CustomModelConfig>(c);
    };
    auto hear = [&](const char* name, const QStringList& phrases) {
        every->restart();
        every->setTriggers(listFor(phrases));
        const auto samples = recording(name, 1);
        std::vector<RecognitionResult> out;
        const std::size_t block = AudioInput::blockFrames;
        for (std::size_t at = 0; at < samples.size(); at += block) {
            const auto got = every->feed({samples.data() + at, std::min(block, samples.size() - at)});
            out.insert(out.end(), got.begin(), got.end());
        }
        if (auto last = every->finish())
            out.push_back(*last);
        return out;
    };

    const QStringList phrases{"go forward ten meters", "open terminal"};
    const auto heard = hear("goforward.raw", phrases);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], (RecognitionResult{"go forward ten meters", false, true, false}));
    EXPECT_TRUE(every->last().mayTrigger());
    RecognitionResult otherFinal{"go forward ten meters", true, true, false};
    every->hearOther(otherFinal);
    EXPECT_FALSE(otherFinal.mayTrigger);

    EXPECT_TRUE(hear("cards/001.wav", phrases).empty());

    // Seconds of audio in one piece, as a session's first audio comes: a
    // trigger heard in it leaves the rest to the next utterance.
    every->restart();
    every->setTriggers(listFor(phrases));
    std::vector<std::int16_t> twice = recording("goforward.raw", 1);
    const auto again = recording("goforward.raw", 0);
    twice.insert(twice.end(), again.begin(), again.end());
    auto inOne = every->feed(twice);
    if (auto last = every->finish())
        inOne.push_back(*last);
    EXPECT_EQ(inOne.size(), 2u);
    EXPECT_TRUE(hear("goforward.raw", {"open terminal"}).empty());
    EXPECT_TRUE(hear("goforward.raw", {}).empty());
}

// Without the voice detector, PocketSphinx still proposes and Whisper
// decides, and the state says what is missing.
TEST(EveryUtteranceFiles, NoVoiceDetectorLeavesTheProposals)
{
    whisperApp();
    if (!haveWhisper())
        GTEST_SKIP() << "no Whisper model (scripts/install-whisper-model)";
    QTemporaryDir dir;
    Preferences prefs{dir.filePath("prefs.json")};
    WhisperDecision decision = everyUtterance();
    decision.voiceDetector = {dir.filePath("nowhere")};
    SphinxRecognizer recognizer(prefs, whisperConsentKey, {}, SystemClock::instance(), decision);
    const QString state = recognizer.waitForEngineState();
    EXPECT_TRUE(
        state.startsWith("PocketSphinx proposes, Whisper tiny.en decides; no voice detector for every utterance"))
        << state.toStdString();
    EXPECT_TRUE(recognizer.isAvailable());
}

} // namespace
