/*
 * Table tests for turning the user's trigger phrases into a cleaned list, a signature that
 * identifies the set, and the words a speaker would say for each phrase.
 */
#include "speech/TriggerSet.h"

#include <gtest/gtest.h>

using namespace pm;

namespace {

TEST(TriggerCleaning, CleansAndSignsAsATable)
{
    struct Row {
        QStringList input;
        QStringList cleaned;
        QString signature;
    };
    // Cleaning keeps the input order while the signature sorts: "zoom in", "lock" stays so but
    // signs as "lock\nzoom in". Blank entries vanish, and repeats stay in the cleaned list and the
    // signature.
    const Row rows[] = {
        {{"Open Mail ", "open mail", "  "}, {"open mail", "open mail"}, "open mail\nopen mail"},
        {{"\tZoom In\n", "lock"}, {"zoom in", "lock"}, "lock\nzoom in"},
        {{"", " \n "}, {}, ""},
        {{"b", "A", "c"}, {"b", "a", "c"}, "a\nb\nc"},
    };
    for (const Row& r : rows) {
        const QStringList cleaned = cleanTriggers(r.input);
        EXPECT_EQ(cleaned, r.cleaned) << r.input.join('|').toStdString();
        EXPECT_EQ(triggerSignature(cleaned), r.signature) << r.input.join('|').toStdString();
    }
    // Order, capitals and outer spaces do not change the signature.
    EXPECT_EQ(triggerSignature(cleanTriggers({"Mute", " open MAIL"})),
        triggerSignature(cleanTriggers({"open mail", "mute "})));
}

TEST(SpokenForms, DigitsBecomeNumberWordsAndTheWrittenFormStays)
{
    struct Row {
        QString cleaned;
        QStringList spoken;
    };
    // Numbers are read as whole values, so 2024 starts with "two thousand", but leading zeros make
    // 007 digit by digit. Hyphens split words; apostrophes stay.
    const Row rows[] = {
        {"desktop 2", {"desktop", "two"}},
        {"switch to desktop 13", {"switch", "to", "desktop", "thirteen"}},
        {"f1", {"f", "one"}},
        {"volume 45", {"volume", "forty", "five"}},
        {"room 100", {"room", "one", "hundred"}},
        {"year 2024", {"year", "two", "thousand", "twenty", "four"}},
        {"code 007", {"code", "zero", "zero", "seven"}},
        {"what's up?", {"what's", "up"}},
        {"rock-n-roll", {"rock", "n", "roll"}},
    };
    for (const Row& r : rows) {
        const SpokenTrigger t = spokenTrigger(r.cleaned);
        EXPECT_EQ(t.spokenWords, r.spoken) << r.cleaned.toStdString();
        EXPECT_EQ(t.written, r.cleaned);
    }
    // The repeat is merged and "?" leaves no word to say, so three triggers give one.
    EXPECT_EQ(spokenTriggers({"a b", "a b", "?"}).size(), 1);
}

} // namespace
