#pragma once

#include "platform/SoundOutput.h"

#include <memory>

namespace pm {

// Speech through libespeak-ng, played on a SoundOutput under the key
// "speech". The library keeps global state for the whole process, so one
// process-wide worker thread makes every call to it, started on first use and
// kept until exit; speak() only hands the newest text over, and a newer text
// (or stop()) cuts off the one being made or played. Voices are espeak-ng's;
// their identifiers ("gmw/en-US") are what a completion stores as voiceID.
class EspeakSynthesizer final : public SpeechSynthesis {
public:
    static constexpr auto outputKey = "speech";

    explicit EspeakSynthesizer(std::shared_ptr<SoundOutput> output);
    ~EspeakSynthesizer() override;
    EspeakSynthesizer(const EspeakSynthesizer&) = delete;
    EspeakSynthesizer& operator=(const EspeakSynthesizer&) = delete;

    // Waits for the library on first use.
    std::vector<SpeechVoice> voices() const override;
    void speak(const QString& text, const QString& voiceIdentifier) override;
    void stop() override;
    // False when the library could not start (no voice data).
    bool isAvailable() const;

    class Worker;

private:
    std::shared_ptr<SoundOutput> m_output;
    std::shared_ptr<Worker> m_worker;
};

} // namespace pm
