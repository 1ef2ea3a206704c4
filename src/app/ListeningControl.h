#pragma once

#include "core/EngineTypes.h"

#include <QObject>
#include <QString>

namespace pm {

// Why listening is off or does not hear as it should, for the user: a short
// title ("No microphone found") and the whole of it, with what to do.
struct ListeningProblem {
    QString title;
    QString detail;
    bool isEmpty() const { return title.isEmpty(); }
    friend bool operator==(const ListeningProblem&, const ListeningProblem&) = default;
};

// The problem told by `detail`; its title is the words before a dash
// ("Speech model damaged — reinstall pocketsphinx-en-us"), else `title`,
// else all of it.
inline ListeningProblem listeningProblem(const QString& detail, const QString& title = {})
{
    if (detail.isEmpty())
        return {};
    if (const qsizetype dash = detail.indexOf(QStringLiteral(" — ")); dash > 0)
        return {detail.left(dash), detail};
    return {title.isEmpty() ? detail : title, detail};
}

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
    // Empty while listening works, or is off because the user said so.
    virtual ListeningProblem problem() const { return {}; }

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
    void problemChanged();
};

} // namespace pm
