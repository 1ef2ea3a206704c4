/*
 * Holds the phrase value type and the completion signal it may carry. A completion is a variant
 * over three plain structs, built by its factory functions and read back through as<T>(). Equality
 * goes by content, not by identity.
 */
#pragma once

#include "core/Action.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <QUuid>

#include <optional>
#include <variant>

namespace pm {

namespace completions {
struct SystemSound {
    QString name;
};
struct CustomSound {
    QString filename;
};
struct Spoken {
    QString text;
    // Absent when no particular voice is set; equality keeps absent and present apart.
    std::optional<QString> voiceID;
};
bool operator==(const SystemSound& a, const SystemSound& b);
bool operator==(const CustomSound& a, const CustomSound& b);
bool operator==(const Spoken& a, const Spoken& b);
} // namespace completions

// The signal played after a phrase's action succeeds.
struct PhraseCompletion {
    using Value = std::variant<completions::SystemSound, completions::CustomSound, completions::Spoken>;
    Value value;

    static PhraseCompletion systemSound(QString name) { return {completions::SystemSound{std::move(name)}}; }
    static PhraseCompletion customSound(QString filename) { return {completions::CustomSound{std::move(filename)}}; }
    static PhraseCompletion spoken(QString text, std::optional<QString> voiceID = std::nullopt)
    {
        return {completions::Spoken{std::move(text), std::move(voiceID)}};
    }
    // Gives null when another alternative is held, so callers can test one type after another. The
    // pointer refers into this object and is valid only until value is changed or destroyed.
    template <typename T>
    const T* as() const
    {
        return std::get_if<T>(&value);
    }
    friend bool operator==(const PhraseCompletion& a, const PhraseCompletion& b) { return a.value == b.value; }
};

// One user phrase: a spoken trigger bound to an action.
struct Phrase {
    QUuid id;
    QString trigger;
    Action action;
    bool enabled = true;
    double cooldownSeconds = 0;
    std::int64_t postLaunchDelayMs = 0;
    // Phrase::make floors this to the second, but assigning it directly does not; equality
    // compares the full time.
    QDateTime createdAt;
    std::optional<PhraseCompletion> completion;

    // Builds a phrase; createdAt is rounded down (toward the past) to the whole second.
    static Phrase make(QUuid id, QString trigger, Action action, bool enabled, double cooldownSeconds,
        std::int64_t postLaunchDelayMs, const QDateTime& createdAt,
        std::optional<PhraseCompletion> completion = std::nullopt);

    friend bool operator==(const Phrase& a, const Phrase& b);
};

QDateTime floorToSecond(const QDateTime& t);

} // namespace pm
