#pragma once

#include "core/EngineTypes.h"
#include "core/EventStream.h"

#include <QMetaObject>
#include <QObject>
#include <QStringList>

#include <functional>
#include <stdexcept>

namespace pm {

// The engine could not start capture; the text says why (the sound server's words).
class SpeechEngineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Turns the microphone into a continuous stream of recognised text. Held
// through this interface by the coordinator; used on the main thread.
class SpeechEngine : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts capture and recognition. Throws SpeechEngineError when capture
    // cannot start; an engine without a recogniser does not throw but
    // publishes the error state.
    virtual void start() = 0;
    // Ends capture and recognition; the state becomes idle.
    virtual void stop() = 0;

    // The state; stateChanged() is emitted with every published value (a
    // value published twice is emitted twice), on the main thread.
    virtual SpeechState state() const = 0;
    // Every result, partial and final, for exactly one consumer.
    virtual EventStream<RecognizedText>& recognizedText() = 0;
    // The same results for any number of listeners: textRecognized().
    // The input level, 0 until the first level; amplitudeChanged() is
    // emitted on the capture thread.
    virtual float amplitude() const = 0;
    // firstAudioBuffer() fires once after each start, when audio arrives.

    // Recognition hints: the triggers of the enabled phrases.
    virtual void setContextualStrings(const QStringList& strings) = 0;
    // Asks a running engine for a fresh recognition session; does nothing
    // on an engine that is not running.
    virtual void restart() = 0;
    // While a spoken trigger is captured: the recogniser hears ordinary
    // English and the text comes as said, nothing cut out or rewritten; off,
    // it listens for the triggers again. A running engine switches at once,
    // with a fresh session; a stopped one starts in the mode set.
    virtual void setCaptureMode(bool on) { m_captureMode = on; }
    // Why the triggers' own model could not be made (listening goes on with
    // the general model, which hears them less well); empty when it was.
    virtual QString modelProblem() const { return {}; }
    bool captureMode() const { return m_captureMode; }

    // Calls fn with the current state now and with each state after, for as
    // long as context lives.
    QMetaObject::Connection subscribeState(QObject* context, std::function<void(const SpeechState&)> fn)
    {
        fn(state());
        return connect(this, &SpeechEngine::stateChanged, context, std::move(fn));
    }
    // Calls fn with the current level now and then with each level, on the
    // capture thread: fn moves the value to its own thread.
    QMetaObject::Connection subscribeAmplitude(QObject* context, std::function<void(float)> fn)
    {
        fn(amplitude());
        return connect(this, &SpeechEngine::amplitudeChanged, context, std::move(fn), Qt::DirectConnection);
    }

signals:
    void stateChanged(const pm::SpeechState& state);
    void textRecognized(const pm::RecognizedText& text);
    void amplitudeChanged(float level);
    void firstAudioBuffer();
    void modelProblemChanged();

protected:
    bool m_captureMode = false;
};

} // namespace pm
