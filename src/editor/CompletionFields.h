#pragma once

#include "core/Phrase.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <span>

namespace pm {

// The editor's choice of completion signal, in the order it offers them.
enum class CompletionMode { systemSound, customSound, spoken };

std::span<const CompletionMode> allCompletionModes();
QString rawValue(CompletionMode mode);
std::optional<CompletionMode> completionModeFromRaw(QStringView raw);

// The completion controls of the editor. Each mode keeps its own field, so
// switching modes back and forth loses nothing.
struct CompletionFields {
    bool completionEnabled = false;
    CompletionMode completionMode = CompletionMode::systemSound;
    QString completionSystemName = QStringLiteral("Glass");
    std::optional<QString> completionCustomFilename;
    QString completionSpokenText;
    std::optional<QString> completionVoiceID;

    // The controls for a phrase's stored signal: switched on, in its mode,
    // with its values; without one, the controls' defaults.
    static CompletionFields from(const std::optional<PhraseCompletion>& completion);

    friend bool operator==(const CompletionFields& a, const CompletionFields& b) = default;
};

// The signal the controls describe: none when switched off, for a custom
// sound without a file name, or for a spoken text of only blanks (the text is
// stored trimmed). A system sound's name is stored as it stands.
std::optional<PhraseCompletion> buildCompletion(const CompletionFields& fields);

} // namespace pm
