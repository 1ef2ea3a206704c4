#include "EngineFixture.h"

namespace pm::test {
namespace {

std::shared_ptr<const CustomModelConfig> triggersModel()
{
    return std::make_shared<CustomModelConfig>(CustomModelConfig{"triggers.bin", {}, {}});
}

// A capture switches a running engine to ordinary English at once, even
// right after a rotation, and back to the triggers' model when it ends.
TEST_F(EngineFixture, CaptureModeSwitchesTheRunningSessionAtOnceAndBack)
{
    const auto model = triggersModel();
    models->install(model);
    startEngine();
    engine->restart();
    turn(); // a rotation just now: the spacing would hold the next one back
    ASSERT_EQ(sessionCount(), 2u);
    engine->restart(); // pending within the spacing
    turn();
    ASSERT_EQ(sessionCount(), 2u);

    engine->setCaptureMode(true);
    EXPECT_TRUE(engine->captureMode());
    ASSERT_EQ(sessionCount(), 3u) << "no wait for the spacing";
    EXPECT_FALSE(recognizer->sessions[1]->isLive());
    EXPECT_TRUE(lastSession().request.dictation);
    EXPECT_EQ(recognizer->liveSessions(), 1);
    EXPECT_TRUE(states.empty() || states.back() == SpeechState::listening()) << "still listening";
    advance(SFSpeechRecognizerEngine::minRotationInterval);
    EXPECT_EQ(sessionCount(), 3u) << "the pending restart was this switch";

    // The text as the session gives it; a final rotates into another
    // session that still captures.
    std::vector<QString> heard;
    QObject::connect(
        engine.get(), &SpeechEngine::textRecognized, [&](const RecognizedText& t) { heard.push_back(t.text); });
    lastSession().final(QStringLiteral("open the pod bay doors"));
    turn();
    EXPECT_EQ(heard, std::vector<QString>{QStringLiteral("open the pod bay doors")});
    ASSERT_EQ(sessionCount(), 4u);
    EXPECT_TRUE(lastSession().request.dictation);
    engine->setCaptureMode(true); // again: nothing changes
    EXPECT_EQ(sessionCount(), 4u);

    engine->setCaptureMode(false);
    ASSERT_EQ(sessionCount(), 5u);
    EXPECT_FALSE(lastSession().request.dictation);
    EXPECT_EQ(lastSession().request.customModel, model);
    EXPECT_EQ(recognizer->liveSessions(), 1);
}

TEST_F(EngineFixture, AStoppedEngineStartsInTheModeSet)
{
    engine->setCaptureMode(true);
    EXPECT_EQ(sessionCount(), 0u);
    startEngine();
    ASSERT_EQ(sessionCount(), 1u);
    EXPECT_TRUE(lastSession().request.dictation);
    engine->stop();
    engine->setCaptureMode(false);
    EXPECT_EQ(sessionCount(), 1u);
    startEngine();
    EXPECT_FALSE(lastSession().request.dictation);
}

} // namespace
} // namespace pm::test
