#pragma once

#include "base/Result.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

namespace pm {

// Whether speech recognition may run. There is no system prompt on Linux:
// the app asks the user itself and records the answer with setConsent().
enum class SpeechAuthorization {
    notDetermined, // no answer stored yet
    denied, // the user said no
    restricted, // the user agreed, but recognition cannot work here (model files missing)
    authorized, // agreed and working
};

// One hypothesis of a session: the best transcription so far (partial) or of
// the whole utterance (final). The text is lower case, words separated by
// single spaces, without punctuation. The text is always what was heard;
// mayTrigger is false when the recogniser is not sure enough of a trigger
// in it for that trigger to act. A proposal is a partial result whose
// trigger waits for the recogniser's decision: the final result that
// follows it says whether it acts.
struct RecognitionResult {
    QString text;
    bool isFinal = false;
    bool mayTrigger = true;
    bool proposal = false;
    friend bool operator==(const RecognitionResult&, const RecognitionResult&) = default;
};

// What a session hands its handler: a result, an error, or (rarely) both.
// After a final result or an error the session is over and calls no more.
struct RecognitionUpdate {
    std::optional<RecognitionResult> result;
    std::optional<QString> error;
};

// A word the recogniser's dictionary lacks, with its phones in the model's
// phone set ("HH AH L OW").
struct Pronunciation {
    QString word;
    QString phones;
    friend bool operator==(const Pronunciation&, const Pronunciation&) = default;
};

// A trigger as the decoder will hear it: the spoken words ("desktop two") and
// the text to report when they are heard ("desktop 2"), so that recognised
// text still matches the trigger as the user typed it.
struct SpokenTrigger {
    QStringList spokenWords;
    QString written;
    friend bool operator==(const SpokenTrigger&, const SpokenTrigger&) = default;
};

// What a custom language model is made from: an n-gram model in ARPA text,
// the pronunciations of its words that the dictionary lacks, and the
// triggers it was built for.
struct CustomModelData {
    QString arpa;
    QList<Pronunciation> pronunciations;
    QList<SpokenTrigger> triggers;
};

// A prepared custom model, handed to every new session. Immutable once made;
// shared between the build that made it and the sessions that use it.
struct CustomModelConfig {
    QString modelFile; // the exported binary model (lm/triggers.bin)
    QList<Pronunciation> pronunciations;
    QList<SpokenTrigger> triggers;
};

// Options of one recognition session.
struct RecognitionRequest {
    bool reportPartialResults = true;
    // Recognition hints, longest first, at most maxContextualStrings.
    QStringList contextualStrings;
    // When set, the session listens with this model instead of the general one.
    std::shared_ptr<const CustomModelConfig> customModel;
    // Ordinary English, every word as heard: the session listens with the
    // general model and whole dictionary, and ignores customModel (also one
    // given later); no trigger is cut out of or rewritten in its text.
    bool dictation = false;
};

// One recognition session: one utterance. The session ends by itself with a
// final result shortly after speech stops (the recogniser's own end-of-speech
// detection), or with endAudio() / cancel() from its owner.
class RecognitionSession {
public:
    virtual ~RecognitionSession() = default; // destroying a session cancels it

    // Appends 16 kHz mono samples. Callable from any thread (the capture
    // thread), also while another thread calls endAudio() or cancel(); the
    // samples cross to the decoder through a locked queue. Audio appended
    // after the session ended is dropped.
    virtual void append(std::span<const std::int16_t> samples) = 0;
    // No more audio: the recogniser finishes the utterance and delivers its
    // final result (or nothing if no speech was heard).
    virtual void endAudio() = 0;
    // Ends the session at once; its handler is not called afterwards, not even
    // for results already on their way.
    virtual void cancel() = 0;
    // Ends the session as cancel() does, for a session started next at once:
    // speech under way may go on in that session, where the recogniser can
    // do so without any trigger acting twice.
    virtual void handOver() { cancel(); }
    // Listens with `model` from now on (a trigger model installed while the
    // session runs). Speech under way is heard with it too where the
    // recogniser can do so without any trigger acting twice; otherwise the
    // utterance under way ends with the model it began with.
    virtual void useCustomModel(std::shared_ptr<const CustomModelConfig> model) = 0;
};

// The on-device speech recogniser for US English.
class SpeechRecognizer {
public:
    using Handler = std::function<void(const RecognitionUpdate&)>;

    static constexpr int sampleRate = 16000;
    static constexpr int maxContextualStrings = 100;

    virtual ~SpeechRecognizer() = default;

    // Authorisation: authorized only after the user agreed (stored) and only
    // while isAvailable().
    virtual SpeechAuthorization authorization() const = 0;
    virtual void setConsent(bool agreed) = 0;
    // Whether recognition can run now (the model files exist and load).
    virtual bool isAvailable() const = 0;
    // Why it cannot, in words for the user with what to do; empty while it can.
    virtual QString unavailableReason() const
    {
        return isAvailable() ? QString() : QStringLiteral("Speech recognizer unavailable");
    }

    // Starts a session. The handler is called on the thread of `context`
    // through queued calls (the main thread in the program), never inside
    // startSession(), and not after `context` is destroyed or the session is
    // cancelled. Fails when the recogniser is not available.
    virtual Result<std::shared_ptr<RecognitionSession>> startSession(
        const RecognitionRequest& request, QObject* context, Handler handler)
        = 0;

    // Custom models. Blocking; callable from any thread (a background build).
    // Pronunciations of `words` that the dictionary lacks: one for each word
    // it does not know, and how other English accents say the words it has.
    virtual Result<QList<Pronunciation>> pronunciationsFor(const QStringList& words) const = 0;
    // Writes the model in the recogniser's binary form to `path`: through a
    // temporary file and a rename, so a failure leaves an existing file as it was.
    virtual Status exportCustomModel(const CustomModelData& data, const QString& path) const = 0;
    // Checks that the exported model at `path` loads and makes the
    // configuration that sessions take.
    virtual Result<std::shared_ptr<const CustomModelConfig>> prepareCustomModel(
        const QString& path, const CustomModelData& data) const = 0;
};

} // namespace pm
