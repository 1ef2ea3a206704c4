/*
 * Runs the engine against fakes, with time on the manual clock moving only when a test calls
 * turn() or advance(). SetUp() builds an engine, startEngine() starts it and forgets the states
 * seen so far, and the test then feeds audio through input or results through lastSession(). The
 * input, the route and the bypass belong to the fixture and outlive each engine, so their counters
 * and settings carry over when makeEngine() is called again. State changes collect in states in
 * the order published.
 */
#pragma once

#include "Fakes.h"
#include "base/Clock.h"
#include "base/Logger.h"
#include "base/Preferences.h"
#include "speech/AudioTap.h"
#include "speech/BluetoothInputBypass.h"
#include "speech/SFSpeechRecognizerEngine.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace pm::test {

using namespace std::chrono_literals;

inline const InputDevice kHeadset{
    QStringLiteral("bluez_source.headset"), InputTransport::bluetooth, QStringLiteral("bluetooth")};
inline const InputDevice kBuiltIn{
    QStringLiteral("alsa_input.pci.analog"), InputTransport::builtIn, QStringLiteral("pci")};
inline const InputDevice kUsb{QStringLiteral("alsa_input.usb.mic"), InputTransport::usb, QStringLiteral("usb")};

// The recogniser engine on a manual clock, with a fake recogniser, fake
// capture and a fake input route behind a real bypass and tap.
class EngineFixture : public ::testing::Test {
public:
    static void SetUpTestSuite() { ensureApp(); }

    void SetUp() override
    {
        LogStore::setFilePath(m_dir.filePath(QStringLiteral("test.log")));
        LogStore::setStderrEnabled(false);
        makeEngine(clock);
    }
    void TearDown() override
    {
        engine.reset();
        LogStore::setFilePath({});
    }

    void makeEngine(Clock& tapClock)
    {
        // The old engine and its tap go first: the assignment below would otherwise build the new
        // pair while the old one still used the same input and bypass.
        engine.reset();
        auto tap = std::make_unique<AudioTap>(input, &bypass, tapClock, clock);
        auto fakeModels = std::make_unique<FakeModels>();
        // The engine takes ownership, so this pointer is good only until the next makeEngine() or
        // TearDown().
        models = fakeModels.get();
        engine = std::make_unique<SFSpeechRecognizerEngine>(
            recognizer, std::move(tap), std::move(fakeModels), clock, clock);
        QObject::connect(
            engine.get(), &SpeechEngine::stateChanged, [this](const SpeechState& s) { states.push_back(s); });
    }

    void startEngine()
    {
        engine->start();
        // Drops the states of the start itself, so that a test sees only what follows it.
        states.clear();
    }
    void turn() { clock.advance(0ms); } // the next turn of the main queue
    void advance(std::chrono::milliseconds by) { clock.advance(by); }
    std::size_t sessionCount() const { return recognizer->sessions.size(); }
    FakeSession& lastSession() { return recognizer->last(); }

    // One error on the current session, handled, and the rotation it asks for.
    void failCurrentSession()
    {
        lastSession().error();
        turn();
        advance(SFSpeechRecognizerEngine::minRotationInterval);
    }

    // Rotates until the hour's allowance of session starts is used up and
    // the engine pauses.
    void rotateUntilRateLimited()
    {
        // At 1.5 s a rotation, 800 starts take about 20 minutes, well inside the hour; the bound
        // of 2000 ends the loop if no pause comes.
        for (int i = 0; i < 2000 && !engine->state().is<speech_states::Paused>(); ++i) {
            engine->restart();
            advance(SFSpeechRecognizerEngine::minRotationInterval);
        }
        ASSERT_TRUE(engine->state().is<speech_states::Paused>());
    }

    QStringList logMessages()
    {
        QStringList messages;
        for (const LogEntry& e : LogStore::recent(10'000, QStringLiteral("parlomatic.speech")))
            messages.push_back(e.message);
        return messages;
    }

    QTemporaryDir m_dir;
    ManualClock clock;
    FakeAudioInput input;
    FakeInputRoute route;
    // Needs m_dir, and the bypass below needs route, preferences and clock, so the order of
    // declaration matters.
    Preferences preferences{m_dir.filePath(QStringLiteral("preferences.json"))};
    BluetoothInputBypass bypass{route, preferences, bypassKey, clock, clock};
    std::shared_ptr<FakeRecognizer> recognizer = std::make_shared<FakeRecognizer>();
    FakeModels* models = nullptr;
    std::unique_ptr<SFSpeechRecognizerEngine> engine;
    std::vector<SpeechState> states;
};

} // namespace pm::test
