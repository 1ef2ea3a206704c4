/*
 * Wires up one speech pipeline: input, route, bypass and recogniser become members, then the
 * capture tap and the trigger model provider are built on them and moved into the engine.
 */
#include "speech/SpeechStack.h"

#include "platform/Clock.h"
#include "platform/linux/pulse/PulseAudioInput.h"
#include "platform/linux/pulse/PulseInputRoute.h"
#include "platform/linux/sphinx/SphinxRecognizer.h"
#include "speech/BluetoothInputBypass.h"
#include "speech/CustomLanguageModel.h"

namespace pm {

SpeechStack::SpeechStack(Preferences& preferences, Keys keys)
    : m_input(std::make_unique<PulseAudioInput>())
    , m_route(std::make_unique<PulseInputRoute>())
    , m_bypass(std::make_unique<BluetoothInputBypass>(
          *m_route, preferences, keys.bypassEnabled, SystemClock::instance(), QtScheduler::instance()))
    , m_recognizer(std::make_shared<SphinxRecognizer>(preferences, keys.speechConsent))
{
    // The tap only borrows the input and the bypass, so both must outlive the engine that takes
    // it.
    auto tap = std::make_unique<AudioTap>(*m_input, m_bypass.get(), SystemClock::instance(), QtScheduler::instance());
    auto models = std::make_unique<TriggerModelProvider>(std::make_unique<CustomLanguageModel>(*m_recognizer));
    m_engine = std::make_unique<SFSpeechRecognizerEngine>(
        m_recognizer, std::move(tap), std::move(models), SystemClock::instance(), QtScheduler::instance());
}

// Defined here because the unique_ptr members need complete types to delete what they hold.
SpeechStack::~SpeechStack() = default;

} // namespace pm
