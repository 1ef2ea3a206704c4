/*
 * Converts between the editor's completion fields and the signal a phrase stores, and checks both
 * directions. buildCompletion reads only what the current mode needs and gives nullopt when the
 * switch is off or that mode has nothing usable; CompletionFields::from fills the fields back from
 * a stored signal. The first test goes one way through a table of cases, the second makes the
 * round trip, and the last covers the text form of the modes.
 */
#include "EditorFakes.h"
#include "editor/CompletionFields.h"

#include <gtest/gtest.h>

#include <functional>

using namespace pm;

namespace {

// The fill runs last, over fields already switched on and set to the mode, so a case names only
// what differs from the defaults.
CompletionFields fields(CompletionMode mode, const std::function<void(CompletionFields&)>& fill = {})
{
    CompletionFields f;
    f.completionEnabled = true;
    f.completionMode = mode;
    // An empty std::function tests false; calling it would throw std::bad_function_call.
    if (fill)
        fill(f);
    return f;
}

} // namespace

TEST(CompletionFields, ControlsToASignal)
{
    using M = CompletionMode;
    const std::optional<PhraseCompletion> none;
    struct Case {
        const char* name;
        CompletionFields fields;
        std::optional<PhraseCompletion> completion;
    } cases[] = {
        {"switched off", CompletionFields(), none},
        {"switched off with a filled mode",
            [] {
                // The text is filled in first, so the switch alone accounts for the missing
                // signal.
                CompletionFields f = fields(M::spoken, [](auto& f) { f.completionSpokenText = "Done"; });
                f.completionEnabled = false;
                return f;
            }(),
            none},
        {"the default system sound", fields(M::systemSound), PhraseCompletion::systemSound(QStringLiteral("Glass"))},
        {"an empty system sound name is kept", fields(M::systemSound, [](auto& f) { f.completionSystemName = ""; }),
            PhraseCompletion::systemSound(QString())},
        {"a custom sound without a file", fields(M::customSound), none},
        {"a custom sound with an empty name",
            fields(M::customSound, [](auto& f) { f.completionCustomFilename = QString(); }), none},
        {"a custom sound",
            fields(M::customSound, [](auto& f) { f.completionCustomFilename = QStringLiteral("done (1).wav"); }),
            PhraseCompletion::customSound(QStringLiteral("done (1).wav"))},
        {"spoken blanks and line breaks", fields(M::spoken, [](auto& f) { f.completionSpokenText = " \n\t\u00A0"; }),
            none},
        {"spoken text is trimmed", fields(M::spoken, [](auto& f) { f.completionSpokenText = "  hello \n"; }),
            PhraseCompletion::spoken(QStringLiteral("hello"))},
        {"spoken with a voice",
            fields(M::spoken,
                [](auto& f) {
                    // The two inner blanks must come through: trimming takes blanks from the ends
                    // only.
                    f.completionSpokenText = "All  done";
                    f.completionVoiceID = QStringLiteral("en-gb");
                }),
            PhraseCompletion::spoken(QStringLiteral("All  done"), QStringLiteral("en-gb"))},
    };
    // EXPECT lets the loop go on after a mismatch, so the name tells which rows failed.
    for (const Case& c : cases)
        EXPECT_EQ(buildCompletion(c.fields), c.completion) << c.name;
}

TEST(CompletionFields, AStoredSignalFillsItsModeAndSurvivesTheEditor)
{
    // Spoken appears with and without a voice, so a round trip that invents or drops the voice ID
    // shows up.
    const PhraseCompletion stored[] = {
        PhraseCompletion::systemSound(QStringLiteral("Funk")),
        PhraseCompletion::customSound(QStringLiteral("done.wav")),
        PhraseCompletion::spoken(QStringLiteral("Done"), QStringLiteral("en-gb")),
        PhraseCompletion::spoken(QStringLiteral("Done")),
    };
    for (const PhraseCompletion& completion : stored) {
        const CompletionFields f = CompletionFields::from(completion);
        EXPECT_TRUE(f.completionEnabled);
        EXPECT_EQ(buildCompletion(f), completion);
    }

    // No stored signal and untouched fields are the same state, and that state builds to nullopt
    // again.
    EXPECT_EQ(CompletionFields::from(std::nullopt), CompletionFields());
    EXPECT_EQ(buildCompletion(CompletionFields::from(std::nullopt)), std::nullopt);

    // The other modes keep their defaults, and switching modes loses nothing.
    CompletionFields f = CompletionFields::from(PhraseCompletion::spoken(QStringLiteral("Done")));
    EXPECT_EQ(f.completionMode, CompletionMode::spoken);
    EXPECT_EQ(f.completionSystemName, QStringLiteral("Glass"));
    // Only the mode changes here. "Done" stays in its own field while Glass is built, and is there
    // again when the mode returns to spoken.
    f.completionMode = CompletionMode::systemSound;
    EXPECT_EQ(buildCompletion(f), PhraseCompletion::systemSound(QStringLiteral("Glass")));
    f.completionMode = CompletionMode::spoken;
    EXPECT_EQ(buildCompletion(f), PhraseCompletion::spoken(QStringLiteral("Done")));
}

TEST(CompletionFields, ModesByRawText)
{
    // Without the count, the loop below would pass on an empty list.
    ASSERT_EQ(allCompletionModes().size(), 3u);
    for (CompletionMode mode : allCompletionModes())
        EXPECT_EQ(completionModeFromRaw(rawValue(mode)), mode);
    EXPECT_EQ(rawValue(CompletionMode::customSound), QStringLiteral("customSound"));
    // The match is case-sensitive: "Spoken" is no mode and gives nullopt, not a default.
    EXPECT_EQ(completionModeFromRaw(QStringLiteral("Spoken")), std::nullopt);
}
