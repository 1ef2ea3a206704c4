#pragma once

#include "core/EngineTypes.h"

#include <QObject>

namespace pm {

// Listening as the windows see it: whether it is on, the engine's state and
// the switches. The coordinator is the only thing that listens; windows get
// it through this interface.
class ListeningControl : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isListening READ isListening NOTIFY isListeningChanged)
public:
    using QObject::QObject;

    virtual bool isListening() const = 0;
    virtual const SpeechState& lastState() const = 0;

    // Stops when listening, else starts; then the toggle sound of the state
    // before the toggle, when sounds are on.
    virtual void toggleListening() = 0;
    // Needs both the microphone and speech recognition granted; does nothing
    // when already listening. Plays no sound.
    virtual void startListening() = 0;
    // Stops the engine and the microphone watch, whatever the state.
    virtual void stopListening() = 0;
    // While a spoken trigger is being captured, recognised text does not
    // reach the matcher.
    virtual void beginPhraseRecording() = 0;
    virtual void endPhraseRecording() = 0;

signals:
    void isListeningChanged(bool isListening);
    void lastStateChanged(const pm::SpeechState& state);
};

} // namespace pm
