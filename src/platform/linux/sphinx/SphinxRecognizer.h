#pragma once

#include "base/Clock.h"
#include "base/PreferenceKey.h"
#include "platform/SpeechRecognizer.h"
#include "platform/linux/sphinx/SphinxDecoder.h"
#include "platform/linux/whisper/WhisperModel.h"

#include <QString>

#include <memory>
#include <optional>

namespace pm {

// Whisper as the judge of PocketSphinx's triggers: where its files are, and
// how digits are said (Whisper writes "2", triggers are spoken "two").
struct WhisperDecision {
    whisper::ModelFiles files = whisper::ModelFiles::find();
    moonshine::NumberSpeller speller;
    // Whisper also hears every utterance the voice detector cuts, and a
    // trigger that a second hearing confirms acts too
    // (whisper::EveryUtterance); without the detector, only the proposals.
    bool everyUtterance = false;
    moonshine::ModelFiles voiceDetector = moonshine::ModelFiles::findVoiceDetector();
};

// The speech recogniser on PocketSphinx with the en-us model. One decoder on
// one worker thread; sessions feed it through a locked queue and get their
// results back on their context's thread. `clock` tells a hand-over from a
// session started too late to take it; it is read on the callers' threads.
// With `whisper`, PocketSphinx proposes every trigger it hears in a final
// result (without its own confidence gate) and Whisper decides on the
// utterance's audio: the proposal comes first as a partial result, then the
// final says whether the trigger acts. PocketSphinx alone, with its gate,
// where Whisper's files are missing or do not load. With everyUtterance, a
// trigger Whisper accepts in an utterance of its own comes as a partial
// result that may act.
class SphinxRecognizer final : public SpeechRecognizer {
public:
    // `consentKey` holds the answer to the app's own consent question:
    // absent is not asked yet.
    SphinxRecognizer(Preferences& preferences, Pref<bool> consentKey, sphinx::DecoderSetup setup = {},
        const Clock& clock = SystemClock::instance(), std::optional<WhisperDecision> whisper = std::nullopt);
    ~SphinxRecognizer() override;
    SphinxRecognizer(const SphinxRecognizer&) = delete;
    SphinxRecognizer& operator=(const SphinxRecognizer&) = delete;

    SpeechAuthorization authorization() const override;
    void setConsent(bool agreed) override;
    bool isAvailable() const override;
    QString unavailableReason() const override;

    Result<std::shared_ptr<RecognitionSession>> startSession(
        const RecognitionRequest& request, QObject* context, Handler handler) override;

    Result<QList<Pronunciation>> pronunciationsFor(const QStringList& words) const override;
    Status exportCustomModel(const CustomModelData& data, const QString& path) const override;
    Result<std::shared_ptr<const CustomModelConfig>> prepareCustomModel(
        const QString& path, const CustomModelData& data) const override;

    // Which recogniser listens: PocketSphinx with Whisper deciding, or
    // PocketSphinx alone and why. Empty until the worker has loaded its
    // models (at its start).
    QString engineState() const;
    // Blocks until engineState() is known.
    QString waitForEngineState() const;

    class Worker;

private:
    Preferences& m_preferences;
    Pref<bool> m_consentKey;
    sphinx::DecoderSetup m_setup;
    std::shared_ptr<Worker> m_worker;
};

} // namespace pm
