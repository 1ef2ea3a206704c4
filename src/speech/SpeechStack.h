#pragma once

#include "platform/PreferenceKey.h"
#include "speech/SFSpeechRecognizerEngine.h"

#include <memory>

namespace pm {

class BluetoothInputBypass;
class PulseAudioInput;
class PulseInputRoute;
class SphinxRecognizer;

// The speech engine in use with everything it runs on: PocketSphinx,
// capture and input routing on the sound server, the Bluetooth input
// bypass, the custom trigger model in the product's lm folder. Built once
// by the coordinator; timers on the main thread's event loop.
class SpeechStack {
public:
    struct Keys {
        Pref<bool> bypassEnabled; // BluetoothInputBypass
        Pref<bool> speechConsent; // SphinxRecognizer
    };

    SpeechStack(Preferences& preferences, Keys keys);
    ~SpeechStack();
    SpeechStack(const SpeechStack&) = delete;
    SpeechStack& operator=(const SpeechStack&) = delete;

    SFSpeechRecognizerEngine& engine() { return *m_engine; }
    SphinxRecognizer& recognizer() { return *m_recognizer; }
    BluetoothInputBypass& bypass() { return *m_bypass; }

private:
    // In this order, so that the engine goes first and the capture last.
    std::unique_ptr<PulseAudioInput> m_input;
    std::unique_ptr<PulseInputRoute> m_route;
    std::unique_ptr<BluetoothInputBypass> m_bypass;
    std::shared_ptr<SphinxRecognizer> m_recognizer;
    std::unique_ptr<SFSpeechRecognizerEngine> m_engine;
};

} // namespace pm
