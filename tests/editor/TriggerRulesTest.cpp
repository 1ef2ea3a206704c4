/*
 * Checks how trigger text being edited is compared with phrases already stored. triggerKey
 * normalises the edited text, and the checks on a single phrase take that key, while the list
 * lookups take raw text and return the first match or nothing. The phrase under edit is recognised
 * by its id, so the tables store phrases under fresh ids and pass editedID as the one being
 * edited.
 */
#include "EditorFakes.h"
#include "editor/TriggerRules.h"

#include <gtest/gtest.h>

using namespace pm;

namespace {

const QUuid editedID = QUuid::fromString(QStringLiteral("11111111-2222-4333-8444-555555555555"));

// The default argument is evaluated at each call, so phrases made without an id get different ones
// and count as other phrases than the edited one.
Phrase stored(const QString& trigger, QUuid id = QUuid::createUuid())
{
    return Phrase::make(id, trigger, Action::toggleMute(), true, 2, 300, QDateTime::currentDateTimeUtc());
}

struct Case {
    const char* name;
    const char* storedTrigger;
    const char* editedTrigger;
    bool expected;
};

} // namespace

TEST(TriggerRules, KeyIsTrimmedLowerCasedAndComposed)
{
    struct {
        const char* text;
        const char* key;
    } cases[] = {
        {"  Open The NEWS \n", "open the news"},
        {"\u00A0\tlights  off\u3000", "lights  off"},
        {"Lights, Off!", "lights, off!"},
        {"CAFE\u0301", "caf\u00E9"},
        {"STRASSE \u0130", "strasse i\u0307"},
        {" \n\t ", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(triggerKey(QString::fromUtf8(c.text)), QString::fromUtf8(c.key)) << c.text;
}

TEST(TriggerRules, Duplicates)
{
    // Equal keys are not required: "open  the news" and "open the news" have different keys but
    // the same words. Text without any words must match nothing, or "?!" and "..." would duplicate
    // each other.
    const Case cases[] = {
        {"same words", "open the news", "open the news", true},
        {"letter case", "Open The News", "open the NEWS", true},
        {"blanks at the ends", "  open the news\n", "open the news ", true},
        {"composed and decomposed accents", "caf\u00E9", "cafe\u0301", true},
        {"inner spacing the matcher ignores", "open  the news", "open the news", true},
        {"punctuation the matcher ignores", "open the news!", "open the news", true},
        {"a comma between the words", "lights, off", "Lights off", true},
        {"words run together are other words", "lightsoff", "lights off", false},
        {"hyphen as a space", "wi-fi on", "wi fi on", true},
        {"punctuation only on both sides", "?!", "...", false},
        {"a longer trigger", "open the news", "open the", false},
        {"an empty edited trigger", "", "", false},
        {"a blank stored trigger", " \n", "", false},
    };
    for (const Case& c : cases) {
        const QString key = triggerKey(QString::fromUtf8(c.editedTrigger));
        EXPECT_EQ(isDuplicateTrigger(stored(QString::fromUtf8(c.storedTrigger)), editedID, key), c.expected) << c.name;
    }
    // The phrase being edited never duplicates its own stored copy.
    EXPECT_FALSE(isDuplicateTrigger(
        stored(QStringLiteral("open the news"), editedID), editedID, triggerKey(QStringLiteral("open the news"))));
}

TEST(TriggerRules, SimilarTriggers)
{
    // Containment counts in either direction and ignores word boundaries, so "ghts of" is found in
    // "lights off". An empty string is contained in every text, so triggers without words have to
    // be ruled out on both sides.
    const Case cases[] = {
        {"the edited one inside a stored one", "lights off", "light", true},
        {"a stored one inside the edited one", "on", "turn on the lights", true},
        {"no word boundaries", "lights off", "ghts of", true},
        {"letter case and blanks", "  LIGHTS off", "Lights", true},
        {"the same to the recogniser", "lights, off!", "lights off", true},
        {"inner spacing the recogniser ignores", "lights   off", "lights off now", true},
        {"unrelated", "open the news", "lights off", false},
        {"an empty stored trigger", "", "lights off", false},
        {"a blank stored trigger", " \t\n", "lights off", false},
        {"a stored trigger of punctuation only", "?!", "lights off", false},
        {"an edited trigger of punctuation only", "lights off", "...", false},
        {"an empty edited trigger", "lights off", "", false},
        {"both blank", "  ", " ", false},
    };
    for (const Case& c : cases) {
        const QString key = triggerKey(QString::fromUtf8(c.editedTrigger));
        EXPECT_EQ(isSimilarTrigger(stored(QString::fromUtf8(c.storedTrigger)), editedID, key), c.expected) << c.name;
    }
    EXPECT_FALSE(isSimilarTrigger(stored(QStringLiteral("lights off"), editedID), editedID, QStringLiteral("light")));
}

TEST(TriggerRules, LookupsTakeTheFirstOtherPhraseInListOrder)
{
    // The order matters: the edited phrase and a blank one come first and must be passed over,
    // then a trigger that is similar but no duplicate, then two equal duplicates of which the
    // earlier must win.
    const QList<Phrase> phrases = {
        stored(QStringLiteral("Lights Off"), editedID),
        stored(QStringLiteral("  "), QUuid::createUuid()),
        stored(QStringLiteral("all lights off now"), QUuid::createUuid()),
        stored(QStringLiteral("lights off"), QUuid::createUuid()),
        stored(QStringLiteral("LIGHTS OFF"), QUuid::createUuid()),
    };
    // The leading space shows that the lookup makes the key itself. Index 2 contains the text
    // without equalling it, so the duplicate is index 3, while the similarity lookup below already
    // stops at index 2.
    EXPECT_EQ(duplicatePhrase(phrases, editedID, QStringLiteral(" lights off")), phrases[3]);
    EXPECT_EQ(similarPhrase(phrases, editedID, QStringLiteral("lights off")), phrases[2]);
    EXPECT_EQ(duplicatePhrase(phrases, editedID, QStringLiteral("lamp")), std::nullopt);
    EXPECT_EQ(similarPhrase(phrases, editedID, QStringLiteral("lamp")), std::nullopt);
    EXPECT_EQ(duplicatePhrase(phrases, editedID, QStringLiteral(" \n")), std::nullopt);
    EXPECT_EQ(similarPhrase(phrases, editedID, QString()), std::nullopt);
    // With another phrase being edited, the first one in the list is found.
    EXPECT_EQ(duplicatePhrase(phrases, QUuid::createUuid(), QStringLiteral("lights off")), phrases[0]);
}
