/*
 * Checks the logic behind the editor's widgets through plain functions and values, without
 * creating a widget. Key codes and modifier flags are followed from the key table to the text
 * shown for a shortcut, and modifier taps to the set they leave behind. The remaining tests cover
 * the choice of an action kind, the application search and the sound and voice choices. Order is
 * part of what is checked, since menus and chips show entries in the order they are returned.
 */
#include "EditorFakes.h"
#include "core/KeyTable.h"
#include "editor/ActionSteps.h"
#include "editor/AppPicker.h"
#include "editor/CompletionSection.h"
#include "editor/KeyNames.h"
#include "editor/KindCard.h"
#include "editor/ShortcutPicker.h"

#include <QSet>

#include <gtest/gtest.h>

namespace pm {
namespace {

constexpr ModifierSet ctrl = ModifierSet::control();
constexpr ModifierSet opt = ModifierSet::option();
constexpr ModifierSet shift = ModifierSet::shift();
constexpr ModifierSet cmd = ModifierSet::command();
constexpr ModifierSet fn = ModifierSet::function();

TEST(KeyTable, HoldsTheSixtyEightKeysInMenuOrder)
{
    // Label and code of every row, group by group.
    const char* expected[] = {"A 0", "B 11", "C 8", "D 2", "E 14", "F 3", "G 5", "H 4", "I 34", "J 38", "K 40", "L 37",
        "M 46", "N 45", "O 31", "P 35", "Q 12", "R 15", "S 1", "T 17", "U 32", "V 9", "W 13", "X 7", "Y 16", "Z 6", //
        "1 18", "2 19", "3 20", "4 21", "5 23", "6 22", "7 26", "8 28", "9 25", "0 29", //
        "F1 122", "F2 120", "F3 99", "F4 118", "F5 96", "F6 97", "F7 98", "F8 100", "F9 101", "F10 109", "F11 103",
        "F12 111", //
        "Space 49", "Return 36", "Tab 48", "Esc 53", "Delete 51", "\u2190 123", "\u2192 124", "\u2193 125",
        "\u2191 126", //
        ", 43", ". 47", "/ 44", "; 41", "' 39", "[ 33", "] 30", "\\ 42", "` 50", "- 27", "= 24"};
    const auto all = KeyOption::all();
    // An assertion that ends the test here, because the loop below indexes both lists with the
    // same counter and would read past the shorter one.
    ASSERT_EQ(all.size(), std::size(expected));
    QSet<int> codes;
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(QStringLiteral("%1 %2").arg(all[i].label).arg(all[i].code), QString::fromUtf8(expected[i])) << i;
        codes.insert(all[i].code);
    }
    // A set drops repeats, so 68 rows giving 68 entries means that no two keys share a code. A
    // repeated code would make the label for that code ambiguous.
    EXPECT_EQ(codes.size(), 68) << "no code twice";

    // The sizes add up to the whole table: 26 + 10 + 12 + 9 + 11 = 68. Moving a key to another
    // group changes two of these numbers but not the total.
    const std::pair<const char*, std::size_t> sections[]
        = {{"Letters", 26}, {"Digits", 10}, {"Function", 12}, {"Keys", 9}, {"Punctuation", 11}};
    const auto groups = keyGroups();
    ASSERT_EQ(groups.size(), std::size(sections));
    for (std::size_t g = 0; g < groups.size(); ++g) {
        EXPECT_EQ(groups[g].title, QString::fromUtf8(sections[g].first));
        EXPECT_EQ(groups[g].options.size(), sections[g].second) << sections[g].first;
    }
}

TEST(ShortcutText, TheKeysAsTheUserPressesThemInFixedOrder)
{
    struct Case {
        ModifierSet modifiers;
        // Optional because 0 is a real code, that of the A key, and cannot stand for "no key
        // chosen".
        std::optional<std::uint16_t> code;
        const char* text; // everywhere a shortcut is written
        const char* preview; // the picker's preview
        // Kept apart from the preview text because the two can differ: code 200 without modifiers
        // gives an empty preview that still counts as shown.
        bool previewShown;
    };
    // The order of the names is fixed and does not follow the order in which flags are listed:
    // shift, opt, cmd, ctrl still reads Ctrl+Alt+Shift+Super. With a modifier but no key, the full
    // text ends in an ellipsis as a placeholder, while the preview stops at the modifier,
    // "Super+…" against "Super".
    const Case cases[] = {
        {{}, std::nullopt, "\u2026", "", false},
        {{}, 0, "A", "A", true},
        {ctrl, 0, "Ctrl+A", "Ctrl+A", true},
        {cmd, 0, "Super+A", "Super+A", true},
        {cmd, std::nullopt, "Super+\u2026", "Super", true},
        {{opt, cmd}, 123, "Alt+Super+\u2190", "Alt+Super+\u2190", true},
        {{cmd, shift}, 20, "Shift+Super+3", "Shift+Super+3", true},
        {{cmd, shift, ctrl}, 1, "Ctrl+Shift+Super+S", "Ctrl+Shift+Super+S", true},
        {{shift, opt, cmd, ctrl}, 51, "Ctrl+Alt+Shift+Super+Delete", "Ctrl+Alt+Shift+Super+Delete", true},
        {ctrl, 36, "Ctrl+Return", "Ctrl+Return", true},
        {{}, 126, "\u2191", "\u2191", true},
        {{}, 42, "\\", "\\", true},
        // No name for the function flag or unknown bits.
        {fn, 0, "A", "A", true},
        {{fn, opt}, 122, "Alt+F1", "Alt+F1", true},
        {ModifierSet(64 | 8), 49, "Shift+Space", "Shift+Space", true},
        // A code outside the table: its number, and nothing in the preview.
        {cmd, 200, "Super+#200", "Super", true},
        {{}, 200, "#200", "", true},
        {{}, 65535, "#65535", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(shortcutText(c.code, c.modifiers), QString::fromUtf8(c.text));
        EXPECT_EQ(comboText(c.code, c.modifiers), QString::fromUtf8(c.preview));
        EXPECT_EQ(showsCombo(c.code, c.modifiers), c.previewShown);
        // The form has its own shortcutText, so it is held to the same expected string as the free
        // function.
        ActionFormState form;
        form.keyCode = c.code;
        form.modifiers = c.modifiers;
        EXPECT_EQ(form.shortcutText(), QString::fromUtf8(c.text)) << "the steps write it the same way";
    }
    EXPECT_EQ(keyLabel(0), QStringLiteral("A"));
    EXPECT_EQ(keyLabel(51), QStringLiteral("Delete"));
    EXPECT_EQ(keyLabel(123), QStringLiteral("\u2190"));
    EXPECT_EQ(keyLabel(200), QStringLiteral("#200"));
}

TEST(ModifierChips, TapTurnsOnlyItsOwnFlag)
{
    const auto chips = modifierChips();
    ASSERT_EQ(chips.size(), 4u);
    // Named as the keys the user presses here; stored as before.
    const std::pair<const char*, ModifierSet> order[]
        = {{"Ctrl", ctrl}, {"Alt", opt}, {"Shift", shift}, {"Super", cmd}};
    for (std::size_t i = 0; i < chips.size(); ++i) {
        EXPECT_EQ(chips[i].label, QString::fromUtf8(order[i].first));
        EXPECT_EQ(chips[i].flag, order[i].second);
    }
    struct Case {
        ModifierSet before;
        ModifierSet flag;
        // What the chip looked like when tapped. This value decides between adding and removing
        // the flag, not the set itself.
        bool wasOn;
        ModifierSet after;
    };
    // Bits without a chip have to survive a tap: taking opt out of 128 | 2 leaves 128. In the last
    // two rows, removing an absent flag or adding a present one leaves the set as it was, so a
    // stale chip cannot disturb other modifiers.
    const Case cases[] = {
        {{}, cmd, false, cmd},
        {cmd, shift, false, {cmd, shift}},
        {{cmd, shift}, cmd, true, shift},
        {{fn, ctrl}, ctrl, true, fn},
        {fn, opt, false, {fn, opt}},
        {ModifierSet(128 | 2), opt, true, ModifierSet(128)},
        // The chip's look and the set disagree: the tap still only touches its flag.
        {shift, cmd, true, shift},
        {cmd, cmd, false, cmd},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toggledModifier(c.before, c.flag, c.wasOn), c.after) << c.before.rawValue << " " << c.flag.rawValue;
}

TEST(KindChoice, OffersTenKindsFirstElevenLaterAndKeepsTheForm)
{
    using K = ActionKind;
    const std::vector<K> first = {K::shortcut, K::openApp, K::openURL, K::openFolder, K::windowAction, K::systemControl,
        K::appleScript, K::runShortcut, K::toggleMute, K::openSettings};
    std::vector<K> later = first;
    // Index 8 lies just after runShortcut and before toggleMute. A first step is not offered wait;
    // later steps get it at this place, with the rest in unchanged order.
    later.insert(later.begin() + 8, K::wait);
    EXPECT_EQ(offeredKinds(false), first);
    EXPECT_EQ(offeredKinds(true), later);

    ActionStepModel step = ActionStepModel::blank();
    chooseKind(step, K::openURL);
    step.form.url = QStringLiteral("example.org");
    EXPECT_TRUE(step.hasSelection);
    EXPECT_FALSE(step.pickerOpen);
    // Opened again by hand so that the last check proves something: the first choice had already
    // closed the picker.
    step.pickerOpen = true;
    // Going to another kind and back must not lose what was typed, so the form keeps the fields of
    // kinds that are not selected.
    chooseKind(step, K::shortcut);
    chooseKind(step, K::openURL);
    EXPECT_EQ(step.form.url, QStringLiteral("example.org"));
    EXPECT_EQ(step.form.kind, K::openURL);
    EXPECT_FALSE(step.pickerOpen);
}

TEST(ApplicationFilter, EveryWordInTheNameOrTheIdIgnoringCase)
{
    auto app = [](const char* id, const char* name) {
        DesktopEntry e;
        e.id = QString::fromUtf8(id);
        e.name = QString::fromUtf8(name);
        return e;
    };
    const std::vector<DesktopEntry> apps = {app("org.gnome.Calculator", "Calculator"),
        app("org.gnome.TextEditor", "Text Editor"), app("firefox-esr", "Firefox ESR"), app("org.kde.kcalc", "KCalc")};
    auto ids = [&](const char* query) {
        // Collected as std::string so that a failed comparison prints readable ids.
        std::vector<std::string> out;
        for (const DesktopEntry& e : filterApplications(apps, QString::fromUtf8(query)))
            out.push_back(e.id.toStdString());
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(ids(""), V({"org.gnome.Calculator", "org.gnome.TextEditor", "firefox-esr", "org.kde.kcalc"}));
    // A query of blanks holds no words and so filters nothing out, just like an empty one.
    EXPECT_EQ(ids("   "), ids(""));
    EXPECT_EQ(ids("CALC"), V({"org.gnome.Calculator", "org.kde.kcalc"}));
    // The double space must not produce an empty word. "gnome" occurs in the id alone, so the name
    // by itself would not be enough for this match.
    EXPECT_EQ(ids("gnome  edit"), V({"org.gnome.TextEditor"})) << "words may match the ID or the name";
    // Each word matches some application here, but no single application has both.
    EXPECT_EQ(ids("text firefox"), V{}) << "every word must match";
    EXPECT_EQ(ids("esr"), V({"firefox-esr"}));

    const test::FakeApplications catalog({{QStringLiteral("org.kde.kcalc"), QStringLiteral("KCalc")}});
    EXPECT_EQ(pickerDisplayName(catalog, QStringLiteral("org.kde.kcalc")), QStringLiteral("KCalc"));
    // An id that is not in the catalog gives an empty name instead of the id itself, so a caller
    // can tell that the application was not found.
    EXPECT_EQ(pickerDisplayName(catalog, QStringLiteral("org.example.Gone")), QString());
    EXPECT_EQ(pickerDisplayName(catalog, QString()), QString());
}

TEST(CompletionChoices, SoundsVoicesAndWhatThePreviewSays)
{
    const QStringList sounds = {"Glass", "Pop", "Hero", "Purr", "Ping", "Submarine", "Tink", "Bottle", "Blow", "Funk",
        "Morse", "Frog", "Sosumi", "Basso"};
    const auto offered = completionSystemSounds();
    EXPECT_EQ(QStringList(offered.begin(), offered.end()), sounds);

    // The first and third voices share an id on purpose: the lookup must settle on the first,
    // "English". The second shows the additions to a label, and "Siri" can come only from its id,
    // as neither name nor language mentions it. Standard quality adds nothing.
    const std::vector<SpeechVoice> voices = {{"gmw/en-GB", "English", "en-gb", SpeechVoice::Quality::standard},
        {"x/siri-en", "Nicky", "en-us", SpeechVoice::Quality::premium},
        {"gmw/en-GB", "Second with the same id", "en-gb", SpeechVoice::Quality::standard}};
    EXPECT_EQ(currentVoiceLabel(QStringLiteral("gmw/en-GB"), voices), QStringLiteral("English"));
    EXPECT_EQ(
        currentVoiceLabel(QStringLiteral("x/siri-en"), voices), QStringLiteral("Nicky \u00b7 Premium \u00b7 Siri"));
    // Ids are compared with exact case. An id that matches no voice falls back to the same label
    // as having no choice at all.
    EXPECT_EQ(currentVoiceLabel(QStringLiteral("GMW/EN-GB"), voices), QStringLiteral("System default"));
    EXPECT_EQ(currentVoiceLabel(std::nullopt, voices), QStringLiteral("System default"));
    EXPECT_EQ(currentVoiceLabel(QStringLiteral("gmw/en-GB"), {}), QStringLiteral("System default"));

    // The typed text is trimmed before it is spoken. If nothing is left, the second text takes its
    // place exactly as given, with its outer and inner blanks.
    EXPECT_EQ(spokenPreviewText(QStringLiteral("  Done \n"), QStringLiteral("x")), QStringLiteral("Done"));
    EXPECT_EQ(
        spokenPreviewText(QStringLiteral(" \n\t"), QStringLiteral(" lights  off ")), QStringLiteral(" lights  off "));
    EXPECT_EQ(spokenPreviewText({}, {}), QString());
}

} // namespace
} // namespace pm
