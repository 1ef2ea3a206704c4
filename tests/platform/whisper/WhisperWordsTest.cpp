#include "platform/linux/whisper/LogMel.h"
#include "platform/linux/whisper/WhisperCheck.h"
#include "platform/linux/whisper/WhisperDecider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <tuple>

using namespace pm;
using namespace pm::whisper;

namespace {

QList<moonshine::TranscribedWord> words(const QString& text)
{
    QList<moonshine::TranscribedWord> out;
    for (const QString& w : text.split(' ', Qt::SkipEmptyParts))
        out.append({w, 1.0});
    return out;
}

TEST(WhisperWords, TriggersMatchAsWholeWordsOrWithinTheirEdits)
{
    struct Row {
        const char* heard;
        QStringList trigger;
        int edits; // 0: whole words exactly
        bool holds;
    };
    const Row rows[] = {
        {"please lock screen now", {"lock", "screen"}, 0, true},
        {"lock screen", {"lock", "screen"}, 0, true},
        {"unlock screen", {"lock", "screen"}, 0, false}, // inside a word
        {"lock screens", {"lock", "screen"}, 0, false},
        {"lock the screen", {"lock", "screen"}, 0, false},
        {"screen shot area", {"screenshot", "area"}, 0, true}, // a compound written apart
        {"take screenshot", {"take", "screen", "shot"}, 0, true}, // or together
        {"takes creenshot", {"take", "screenshot"}, 0, false}, // the letters, but not the words' edges
        {"", {"lock", "screen"}, 0, false},
        {"nute parlomatic", {"mute", "parlomatic"}, 0, false},
        {"nute parlomatic", {"mute", "parlomatic"}, 1, true},
        {"new to parlomatic", {"mute", "parlomatic"}, 2, false}, // an extra word costs its letters
        {"please open cloud now", {"open", "claude"}, 2, true}, // inside a sentence
        {"open cloud", {"open", "claude"}, 1, false},
        {"open slack", {"open", "claude"}, 3, false}, // another trigger's word
        {"fullscreen", {"full", "screen"}, 1, true}, // a space is one edit
        {"takes creenshot", {"take", "screenshot"}, 2, true},
        {"", {"lock", "screen"}, 3, false},
    };
    for (const Row& r : rows) {
        const SpokenTrigger trigger{r.trigger, r.trigger.join(' ')};
        EXPECT_EQ(Decider::nearlyHolds(words(r.heard), trigger, r.edits), r.holds) << r.heard << " " << r.edits;
        if (r.edits == 0) {
            EXPECT_EQ(Decider::holds(words(r.heard), trigger), r.holds) << r.heard;
        }
    }
}

// The unprompted transcript's likeness to a trigger: its likest stretch of
// letters, anywhere in what was heard, word breaks left out.
TEST(WhisperWords, LikenessIsTheLikestStretchOfLetters)
{
    const std::tuple<const char*, QStringList, double> rows[] = {
        {"ten of clubs", {"ten", "of", "clubs"}, 1.0},
        {"and then ten of clubs please", {"ten", "of", "clubs"}, 1.0}, // a stretch inside a sentence
        {"screen shot area", {"screenshot", "area"}, 1.0}, // word breaks do not count
        {"ten of close", {"ten", "of", "clubs"}, 0.8}, // "clos" for "club": two of ten letters changed
        {"open parlimatic", {"open", "parlomatic"}, 13.0 / 14.0},
        {"call for", {"call", "forwarding"}, 7.0 / 14.0}, // the missing letters count as dropped
        {"you", {"open", "terminal"}, 1.0 / 12.0}, // the "o" alone
        {"", {"lock", "screen"}, 0.0},
    };
    for (const auto& [heard, trigger, like] : rows)
        EXPECT_NEAR(likeness(words(heard), {trigger, trigger.join(' ')}), like, 1e-9) << heard;
}

TEST(WhisperFeatures, ToneLandsInItsBandAndPaddingIsSilence)
{
    // Half a second of 1 kHz in 2 s of features.
    std::vector<float> tone(8000);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * float(std::sin(2 * std::numbers::pi * 1000.0 * double(i) / 16000.0));
    const std::size_t frames = 200;
    const std::vector<float> mel = logMel(tone, frames);
    ASSERT_EQ(mel.size(), std::size_t(melBands) * frames);
    auto at = [&](int band, std::size_t frame) { return mel[std::size_t(band) * frames + frame]; };
    // The loudest band in the middle of the tone is the one centred on
    // 1 kHz: 15 of the 45.2 mels up to 8 kHz, the 27th of 80 bands.
    int loudest = 0;
    for (int b = 0; b < melBands; ++b)
        if (at(b, 25) > at(loudest, 25))
            loudest = b;
    EXPECT_NEAR(loudest, 26, 1);
    // The padding lies 8 (80 dB) below the loudest value, scaled as the
    // model takes it: (x + 4) / 4.
    const float top = *std::max_element(mel.begin(), mel.end());
    EXPECT_NEAR(at(loudest, 150), top - 2.0f, 1e-4);
    EXPECT_NEAR(at(0, 199), top - 2.0f, 1e-4);
}

} // namespace
