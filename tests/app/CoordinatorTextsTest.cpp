#include "app/AppCoordinator.h"

#include <gtest/gtest.h>

namespace pm {
namespace {

TEST(StatusText, OneTextPerState)
{
    const std::pair<SpeechState, QString> cases[] = {
        {SpeechState::idle(), QStringLiteral("Idle")},
        {SpeechState::starting(), QStringLiteral("Starting…")},
        {SpeechState::listening(), QStringLiteral("Listening")},
        {SpeechState::restarting(), QStringLiteral("Rotating session")},
        {SpeechState::paused(PauseReason::user), QStringLiteral("Muted")},
        {SpeechState::paused(PauseReason::otherAppUsingMic), QStringLiteral("Paused (other app on mic)")},
        {SpeechState::paused(PauseReason::rateLimited), QStringLiteral("Paused (rate-limited, 60s backoff)")},
        {SpeechState::error(QStringLiteral("no mic")), QStringLiteral("Error: no mic")},
        {SpeechState::error(QString()), QStringLiteral("Error: ")},
        {SpeechState::needsLocaleDownload(QStringLiteral("en-US"), 0.75), QStringLiteral("Downloading locale en-US")},
    };
    for (const auto& [state, text] : cases)
        EXPECT_EQ(AppCoordinator::statusText(state), text) << AppCoordinator::describe(state).toStdString();
}

TEST(PlausibleCaption, WordLikeTextsOnly)
{
    const std::pair<const char*, bool> cases[] = {
        {"uh", false}, // two characters
        {"  uh \n", false}, // trimmed first
        {"hmm", false}, // no vowel
        {"psst shh", false}, {"yes", false}, // one word of three characters
        {"okay", true}, {"ok go", true}, {"why", false}, // y counts as a vowel, but one short word
        {"rhythm", true}, // y is a vowel
        {"OKAY", true}, // vowels found case-insensitively
        {"   ", false}, {"", false}, {"a  b", true}, // empty pieces dropped, two words
    };
    for (const auto& [text, plausible] : cases)
        EXPECT_EQ(AppCoordinator::isPlausibleCaption(QString::fromUtf8(text)), plausible) << text;
}

} // namespace
} // namespace pm
