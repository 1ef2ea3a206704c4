#include "EngineFixture.h"

#include <QCoreApplication>

#include <atomic>
#include <numeric>
#include <thread>

namespace pm::test {
namespace {

using E = SFSpeechRecognizerEngine;

std::vector<std::int16_t> block(std::size_t n, std::int16_t value) { return std::vector<std::int16_t>(n, value); }

TEST_F(EngineFixture, BuffersGoToTheCurrentSessionOnly)
{
    startEngine();
    input.feed(block(160, 1));
    input.feed(block(160, 2), 44100); // not the recogniser's form: dropped
    input.feed(block(320, 3), AudioInput::sampleRate, 2);
    EXPECT_EQ(lastSession().samples(), block(160, 1));

    FakeSession& first = lastSession();
    engine->restart();
    turn();
    input.feed(block(160, 4));
    EXPECT_EQ(first.samples().size(), 160u);
    EXPECT_EQ(lastSession().samples(), block(160, 4));

    engine->stop();
    input.feed(block(160, 5));
    EXPECT_EQ(lastSession().samples(), block(160, 4));
}

// Speech right after an utterance ended is not lost to the rotation spacing:
// the audio between the final result and the next session is handed to it.
TEST_F(EngineFixture, AudioBetweenAFinalResultAndTheNextSessionReachesTheNextSession)
{
    startEngine();
    engine->restart();
    turn();
    FakeSession& ended = lastSession();
    ended.final(QStringLiteral("next"));
    input.feed(block(1600, 9));
    advance(E::minRotationInterval);
    ASSERT_NE(&lastSession(), &ended);
    EXPECT_EQ(ended.samples().size(), 0u);
    EXPECT_EQ(lastSession().samples(), block(1600, 9));
    EXPECT_EQ(ended.appendsAfterEnd(), 0);
}

TEST_F(EngineFixture, AtMostTwoSecondsOfAudioWaitForTheNextSession)
{
    startEngine();
    rotateUntilRateLimited();
    for (int i = 0; i < 30; ++i) // three seconds in 100 ms blocks
        input.feed(block(1600, static_cast<std::int16_t>(i)));
    advance(E::rateLimitPause);
    const auto samples = lastSession().samples();
    ASSERT_EQ(samples.size(), SessionSlot::preRollSamples);
    EXPECT_EQ(samples.front(), 10) << "the oldest audio went first";
    EXPECT_EQ(samples.back(), 29);
}

// Capture on its own thread while the main thread rotates: every sample
// lands in exactly one session or waits for the next, and no session gets
// audio after it was ended.
TEST_F(EngineFixture, BuffersCrossToSessionsSafelyWhileRotating)
{
    makeEngine(SystemClock::instance()); // the level throttle reads its clock on the capture thread
    startEngine();
    constexpr int kBlocks = 20'000;
    std::atomic<bool> go{false};
    std::thread capture([&] {
        while (!go)
            std::this_thread::yield();
        for (int i = 0; i < kBlocks; ++i)
            input.feed(block(16, 1));
    });
    go = true;
    for (int i = 0; i < 300; ++i) {
        engine->restart();
        advance(E::minRotationInterval);
        if (i % 50 == 0)
            lastSession().final(QStringLiteral("x"));
    }
    capture.join();
    engine->stop();
    QCoreApplication::processEvents();

    std::size_t delivered = 0;
    for (const auto& s : recognizer->sessions) {
        delivered += s->samples().size();
        EXPECT_EQ(s->appendsAfterEnd(), 0);
    }
    EXPECT_LE(delivered, static_cast<std::size_t>(kBlocks) * 16);
    EXPECT_GT(delivered, 0u);
    EXPECT_GT(recognizer->sessions.size(), 100u);
}

} // namespace
} // namespace pm::test
