/*
 * Converts between a phrase's stored completion signal and the flat set of fields that the
 * editor's controls work on, and between the modes and their text names. Loading switches the
 * fields on and fills those of one mode; building reads back that mode alone and gives nothing
 * when its value is unusable.
 */
#include "editor/CompletionFields.h"

#include <array>

namespace pm {
namespace {

constexpr std::array<CompletionMode, 3> modes{
    CompletionMode::systemSound, CompletionMode::customSound, CompletionMode::spoken};
// Indexed by the enum's value, so the order must follow CompletionMode: customSound has the value
// 1 and finds the second name.
constexpr std::array<const char*, 3> modeNames{"systemSound", "customSound", "spoken"};

} // namespace

std::span<const CompletionMode> allCompletionModes() { return modes; }

// at() throws for a value outside the enum instead of reading past the table.
QString rawValue(CompletionMode mode) { return QString::fromLatin1(modeNames.at(static_cast<std::size_t>(mode))); }

std::optional<CompletionMode> completionModeFromRaw(QStringView raw)
{
    // The comparison is exact, letter case included: "spoken" gives a mode, "Spoken" gives none.
    for (CompletionMode mode : modes)
        if (raw == QLatin1String(modeNames.at(static_cast<std::size_t>(mode))))
            return mode;
    return std::nullopt;
}

CompletionFields CompletionFields::from(const std::optional<PhraseCompletion>& completion)
{
    CompletionFields fields;
    if (!completion)
        return fields;
    fields.completionEnabled = true;
    // One branch at most runs, and the other modes' fields keep their defaults, such as "Glass"
    // for the system sound.
    if (const auto* s = completion->as<completions::SystemSound>()) {
        fields.completionMode = CompletionMode::systemSound;
        fields.completionSystemName = s->name;
    } else if (const auto* c = completion->as<completions::CustomSound>()) {
        fields.completionMode = CompletionMode::customSound;
        fields.completionCustomFilename = c->filename;
    } else if (const auto* p = completion->as<completions::Spoken>()) {
        fields.completionMode = CompletionMode::spoken;
        fields.completionSpokenText = p->text;
        fields.completionVoiceID = p->voiceID;
    }
    return fields;
}

std::optional<PhraseCompletion> buildCompletion(const CompletionFields& fields)
{
    if (!fields.completionEnabled)
        return std::nullopt;
    // Leftovers in the other modes' fields are ignored: a typed text has no effect while a system
    // sound is chosen.
    switch (fields.completionMode) {
    case CompletionMode::systemSound:
        return PhraseCompletion::systemSound(fields.completionSystemName);
    case CompletionMode::customSound:
        // An absent file name and an empty one count alike as no choice.
        if (!fields.completionCustomFilename || fields.completionCustomFilename->isEmpty())
            return std::nullopt;
        return PhraseCompletion::customSound(*fields.completionCustomFilename);
    case CompletionMode::spoken: {
        const QString text = fields.completionSpokenText.trimmed();
        if (text.isEmpty())
            return std::nullopt;
        return PhraseCompletion::spoken(text, fields.completionVoiceID);
    }
    }
    return std::nullopt;
}

} // namespace pm
