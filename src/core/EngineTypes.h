#pragma once

#include "core/Phrase.h"

#include <QDateTime>
#include <QString>

#include <variant>

namespace pm {

// One transcription from the speech engine, partial or final.
struct RecognizedText {
    QString text;
    bool isFinal = false;
    QDateTime timestamp;
    // False when the recogniser heard a trigger in the text without being
    // sure of it: the text is shown as heard, and fires nothing.
    bool mayTrigger = true;
    // A trigger the recogniser heard and is still deciding on: it is shown
    // as being matched, and the final text that follows fires or clears it.
    bool proposal = false;
    friend bool operator==(const RecognizedText& a, const RecognizedText& b);
};

// One fired phrase.
struct MatchEvent {
    Phrase phrase;
    QDateTime matchedAt;
    QString recognizedText;
    friend bool operator==(const MatchEvent& a, const MatchEvent& b);
};

enum class PauseReason { user, otherAppUsingMic, rateLimited };

namespace speech_states {
struct Idle {
    friend bool operator==(Idle, Idle) = default;
};
struct Starting {
    friend bool operator==(Starting, Starting) = default;
};
struct Listening {
    friend bool operator==(Listening, Listening) = default;
};
struct Restarting {
    friend bool operator==(Restarting, Restarting) = default;
};
struct Paused {
    PauseReason reason;
    friend bool operator==(Paused, Paused) = default;
};
struct Error {
    QString message;
    friend bool operator==(const Error&, const Error&) = default;
};
struct NeedsLocaleDownload {
    QString locale;
    double progress = 0;
    friend bool operator==(const NeedsLocaleDownload&, const NeedsLocaleDownload&) = default;
};
} // namespace speech_states

// The speech engine's published state.
struct SpeechState {
    using Value = std::variant<speech_states::Idle, speech_states::Starting, speech_states::Listening,
        speech_states::Restarting, speech_states::Paused, speech_states::Error, speech_states::NeedsLocaleDownload>;
    Value value;

    static SpeechState idle() { return {speech_states::Idle{}}; }
    static SpeechState starting() { return {speech_states::Starting{}}; }
    static SpeechState listening() { return {speech_states::Listening{}}; }
    static SpeechState restarting() { return {speech_states::Restarting{}}; }
    static SpeechState paused(PauseReason r) { return {speech_states::Paused{r}}; }
    static SpeechState error(QString message) { return {speech_states::Error{std::move(message)}}; }
    static SpeechState needsLocaleDownload(QString locale, double progress)
    {
        return {speech_states::NeedsLocaleDownload{std::move(locale), progress}};
    }
    template <typename T>
    bool is() const
    {
        return std::holds_alternative<T>(value);
    }
    template <typename T>
    const T* as() const
    {
        return std::get_if<T>(&value);
    }
    friend bool operator==(const SpeechState& a, const SpeechState& b) { return a.value == b.value; }
};

namespace action_errors {
struct AppNotInstalled {
    QString bundleID;
};
struct LaunchTimeout {
    QString bundleID;
};
struct Unknown {
    QString message;
};
// The keys could not be posted; `reason` is the key poster's short why, fit
// for the display (empty where it gave none).
struct PostEventDenied {
    QString reason;
};
bool operator==(const AppNotInstalled& a, const AppNotInstalled& b);
bool operator==(const LaunchTimeout& a, const LaunchTimeout& b);
bool operator==(const Unknown& a, const Unknown& b);
bool operator==(const PostEventDenied&, const PostEventDenied&);
} // namespace action_errors

// Why an action failed.
struct ActionError {
    using Value = std::variant<action_errors::AppNotInstalled, action_errors::LaunchTimeout, action_errors::Unknown,
        action_errors::PostEventDenied>;
    Value value;

    static ActionError appNotInstalled(QString id) { return {action_errors::AppNotInstalled{std::move(id)}}; }
    static ActionError launchTimeout(QString id) { return {action_errors::LaunchTimeout{std::move(id)}}; }
    static ActionError unknown(QString message) { return {action_errors::Unknown{std::move(message)}}; }
    static ActionError postEventDenied(QString reason = {})
    {
        return {action_errors::PostEventDenied{std::move(reason)}};
    }
    template <typename T>
    const T* as() const
    {
        return std::get_if<T>(&value);
    }
    friend bool operator==(const ActionError& a, const ActionError& b) { return a.value == b.value; }
};

// The outcome of running an action: success, or failure with its error.
struct ActionResult {
    std::optional<ActionError> error; // absent means success

    static ActionResult success() { return {}; }
    static ActionResult failure(ActionError e) { return {std::move(e)}; }
    bool isSuccess() const { return !error.has_value(); }
    friend bool operator==(const ActionResult& a, const ActionResult& b) { return a.error == b.error; }
};

} // namespace pm
