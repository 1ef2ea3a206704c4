#pragma once

#include "platform/Clock.h"
#include "platform/PreferenceKey.h"
#include "platform/SpeechRecognizer.h"
#include "platform/linux/sphinx/SphinxDecoder.h"

#include <memory>

namespace pm {

// The speech recogniser on PocketSphinx with the en-us model. One decoder on
// one worker thread; sessions feed it through a locked queue and get their
// results back on their context's thread. `clock` tells a hand-over from a
// session started too late to take it; it is read on the callers' threads.
class SphinxRecognizer final : public SpeechRecognizer {
public:
    // `consentKey` holds the answer to the app's own consent question:
    // absent is not asked yet.
    SphinxRecognizer(Preferences& preferences, Pref<bool> consentKey, sphinx::DecoderSetup setup = {},
        const Clock& clock = SystemClock::instance());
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

    class Worker;

private:
    Preferences& m_preferences;
    Pref<bool> m_consentKey;
    sphinx::DecoderSetup m_setup;
    std::shared_ptr<Worker> m_worker;
};

} // namespace pm
