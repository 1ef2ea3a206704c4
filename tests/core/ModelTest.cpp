/*
 * Checks the core model's value types: phrases, actions, completions, modifier sets, the two
 * action catalogues and the engine's states and results. Tables of cases build values through the
 * factory functions and compare them with ==, or run set operations and lookups with known
 * answers. The tests need no files or event loop and share nothing but constants and two small
 * builders, so their order does not matter.
 */
#include "core/Commands.h"
#include "core/EngineTypes.h"
#include "core/Phrase.h"

#include <gtest/gtest.h>

using namespace pm;

namespace {

// Fixed, so that two calls of phrase() give equal values.
const QUuid idA = QUuid::fromString(QStringLiteral("5C1A9E3B-7D24-4F8A-B6E0-93D2C4A1F078"));

QDateTime at(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC); }

// The time is 2025-01-31 09:15:02 UTC. It is a whole second, so the rounding in make() leaves it
// as it is.
Phrase phrase(Action action = Action::toggleMute())
{
    return Phrase::make(idA, QStringLiteral("take screenshot"), std::move(action), true, 2, 300, at(1'738'314'902'000));
}

} // namespace

TEST(PhraseModel, CreatedAtRoundsTowardThePast)
{
    struct Case {
        // Times go down to the full second, also before 1970: -1 becomes -1000 and -1500 becomes
        // -2000, while -2000 stays. Integer division would cut toward zero and turn -1 into 0.
        qint64 inMs;
        qint64 expectedMs;
    } cases[] = {
        {1'738'314'902'999, 1'738'314'902'000},
        {1'738'314'902'000, 1'738'314'902'000},
        {-1, -1000},
        {-1500, -2000},
        {-2000, -2000},
    };
    for (const auto& c : cases) {
        const Phrase p = Phrase::make(idA, {}, Action::toggleMute(), true, 0, 0, at(c.inMs));
        EXPECT_EQ(p.createdAt.toMSecsSinceEpoch(), c.expectedMs) << c.inMs;
    }
}

TEST(PhraseModel, EqualityLooksAtEveryField)
{
    const Phrase base = phrase();
    EXPECT_EQ(base, phrase());

    // Each entry changes a single field of a copy. A field added to Phrase needs an entry here, or
    // leaving it out of the comparison would go unnoticed.
    std::vector<std::pair<const char*, std::function<void(Phrase&)>>> changes = {
        {"id", [](Phrase& p) { p.id = QUuid::createUuid(); }},
        {"trigger", [](Phrase& p) { p.trigger = QStringLiteral("take screenshots"); }},
        {"action", [](Phrase& p) { p.action = Action::openSettings(); }},
        {"enabled", [](Phrase& p) { p.enabled = false; }},
        {"cooldown", [](Phrase& p) { p.cooldownSeconds = 2.5; }},
        {"delay", [](Phrase& p) { p.postLaunchDelayMs = 301; }},
        {"createdAt one second later", [](Phrase& p) { p.createdAt = p.createdAt.addSecs(1); }},
        {"completion", [](Phrase& p) { p.completion = PhraseCompletion::systemSound(QStringLiteral("Glass")); }},
    };
    for (const auto& [name, change] : changes) {
        // A fresh copy per entry, so that an earlier change cannot hide a field that is not
        // compared.
        Phrase other = base;
        change(other);
        EXPECT_FALSE(base == other) << name;
    }
}

TEST(PhraseModel, TextsCompareByCanonicalEquivalence)
{
    // The accented letter is one code point here and a plain e with a combining accent in the
    // other phrase. QString's own == compares code units and would call them different, so these
    // types have to compare normalized text.
    Phrase composed = phrase(Action::openApp(QStringLiteral("caf\u00e9")));
    Phrase decomposed = phrase(Action::openApp(QStringLiteral("cafe\u0301")));
    composed.trigger = QStringLiteral("caf\u00e9");
    decomposed.trigger = QStringLiteral("cafe\u0301");
    EXPECT_EQ(composed, decomposed);
    EXPECT_EQ(PhraseCompletion::spoken(QStringLiteral("\u00c5")), PhraseCompletion::spoken(QStringLiteral("A\u030a")));
}

TEST(ActionModel, EqualityByCaseAndValues)
{
    const Action a = Action::wait(100);
    const Action b = Action::openURL(QStringLiteral("https://example.org"));
    // In the shortcut cases 9 is command and shift together, so the list form equals it, while 8
    // lacks command's bit 1. hideFrontApp exists in both catalogues, yet the two actions differ
    // because their kinds do.
    struct Case {
        const char* name;
        Action left;
        Action right;
        bool equal;
    } cases[] = {
        {"empty macros", Action::macro({}), Action::macro({}), true},
        {"macro order", Action::macro({a, b}), Action::macro({b, a}), false},
        {"nested macro", Action::macro({a, Action::macro({b})}), Action::macro({a, Action::macro({b})}), true},
        {"nested differs deep", Action::macro({Action::macro({a})}), Action::macro({Action::macro({b})}), false},
        {"openApp vs then-shortcut", Action::openApp(QStringLiteral("x")),
            Action::openAppThenShortcut(QStringLiteral("x"), {}), false},
        {"toggleMute", Action::toggleMute(), Action::toggleMute(), true},
        {"openSettings vs toggleMute", Action::openSettings(), Action::toggleMute(), false},
        {"shortcut modifiers", Action::shortcut(20, ModifierSet(9)), Action::shortcut(20, ModifierSet(8)), false},
        {"shortcut same", Action::shortcut(20, {ModifierSet::command(), ModifierSet::shift()}),
            Action::shortcut(20, ModifierSet(9)), true},
        {"folder reveal", Action::openFolder(QStringLiteral("/tmp"), true),
            Action::openFolder(QStringLiteral("/tmp"), false), false},
        {"hideFrontApp in two catalogues", Action::windowAction(WindowAction::hideFrontApp),
            Action::systemControl(SystemAction::hideFrontApp), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.left == c.right, c.equal) << c.name;
}

TEST(ActionModel, DepthCountsNestedMacros)
{
    EXPECT_EQ(Action::wait(1).depth(), 1);
    EXPECT_EQ(Action::macro({}).depth(), 1);
    // A macro is one deeper than its deepest member: the inner one is 1 + 1 = 2, the outer 1 + 2 =
    // 3. The wait beside it adds nothing, and an empty macro counts as 1.
    EXPECT_EQ(Action::macro({Action::wait(1), Action::macro({Action::wait(2)})}).depth(), 3);
}

TEST(CompletionModel, VoiceAbsentDiffersFromEmpty)
{
    // Leaving the voice out and passing an empty string are two distinct values, so absence must
    // not be folded into an empty text.
    EXPECT_FALSE(PhraseCompletion::spoken(QStringLiteral("done"))
        == PhraseCompletion::spoken(QStringLiteral("done"), QString()));
    EXPECT_EQ(PhraseCompletion::spoken(QStringLiteral("done"), QStringLiteral("en")),
        PhraseCompletion::spoken(QStringLiteral("done"), QStringLiteral("en")));
    // The same text in another kind of completion is not equal.
    EXPECT_FALSE(
        PhraseCompletion::systemSound(QStringLiteral("x")) == PhraseCompletion::customSound(QStringLiteral("x")));
}

TEST(ModifierSetModel, BitsAndSetOperations)
{
    const ModifierSet nine(9);
    EXPECT_TRUE(nine.contains(ModifierSet::command()));
    EXPECT_TRUE(nine.contains(ModifierSet::shift()));
    for (ModifierSet m : {ModifierSet::option(), ModifierSet::control(), ModifierSet::function()})
        EXPECT_FALSE(nine.contains(m));

    // Bit 32 lies outside the five named modifiers, which all fit in 31. It is kept and not masked
    // away, so the set is not empty.
    const ModifierSet odd(32);
    EXPECT_FALSE(odd.isEmpty());
    EXPECT_TRUE(odd.isDisjoint(ModifierSet(31)));
    // Listing a member twice sets the same bit twice, which gives 1 and not 2.
    EXPECT_EQ((ModifierSet{ModifierSet::command(), ModifierSet::command()}).rawValue, 1);

    ModifierSet s;
    s.insert(ModifierSet::control());
    s.insert(ModifierSet::command());
    // Control is 4 and command is 1, which together make 5.
    EXPECT_EQ(s.rawValue, 5);
    s.remove(ModifierSet::command());
    s.remove(ModifierSet::control());
    EXPECT_TRUE(s.isEmpty());
    // In binary 12 is 1100, 6 is 0110 and 4 is 0100. Subtracting clears the shared bit and leaves
    // 1000, the symmetric difference is 1010, and the intersection is 0100.
    EXPECT_EQ(ModifierSet(12).subtracting(ModifierSet(4)).rawValue, 8);
    EXPECT_EQ(ModifierSet(12).symmetricDifference(ModifierSet(6)).rawValue, 10);
    EXPECT_EQ(ModifierSet(12).intersected(ModifierSet(6)).rawValue, 4);
}

TEST(ModifierSetModel, UpdateInsertsAndAnswersWhatWasAlreadyThere)
{
    struct Case {
        const char* name;
        std::int64_t before;
        std::int64_t with;
        std::int64_t after;
        // The part of the update that was present before, or nothing if there was none. With 4
        // before and 5 given, the set becomes 4 | 5 = 5 and the answer is 4 & 5 = 4. An empty
        // update has no overlap, so it also answers nothing.
        std::optional<std::int64_t> answer;
    };
    const Case cases[] = {
        {"absent member is inserted", 0, 1, 1, std::nullopt},
        {"present member stays", 1, 1, 1, 1},
        {"the other members are kept", 8, 1, 9, std::nullopt},
        {"partly present: the rest is inserted", 4, 5, 5, 4},
        {"all present", 13, 5, 13, 5},
        {"unnamed bits are kept and inserted", 32, 64, 96, std::nullopt},
        {"empty update changes nothing", 9, 0, 9, std::nullopt},
    };
    for (const Case& c : cases) {
        ModifierSet s(c.before);
        const std::optional<ModifierSet> answer = s.update(ModifierSet(c.with));
        EXPECT_EQ(s.rawValue, c.after) << c.name;
        EXPECT_EQ(answer ? std::optional(answer->rawValue) : std::nullopt, c.answer) << c.name;
    }
}

TEST(Catalogues, RawValuesTitlesAndOrder)
{
    // The sizes stop the test at once if wrong, since front() and back() need lists that are not
    // empty. A case added to a catalogue changes these numbers.
    ASSERT_EQ(allWindowActions().size(), 11u);
    ASSERT_EQ(allSystemActions().size(), 27u);
    EXPECT_EQ(allWindowActions().front(), WindowAction::hideFrontApp);
    EXPECT_EQ(allWindowActions().back(), WindowAction::prevDesktop);
    EXPECT_EQ(allSystemActions().front(), SystemAction::volumeUp);
    EXPECT_EQ(allSystemActions().back(), SystemAction::cycleWindows);

    EXPECT_EQ(windowActionFromRaw(u"missionControl"), WindowAction::missionControl);
    // Lookup is exact: another capital letter or a trailing space finds nothing.
    EXPECT_EQ(windowActionFromRaw(u"MissionControl"), std::nullopt);
    EXPECT_EQ(windowActionFromRaw(u"missionControl "), std::nullopt);
    EXPECT_EQ(title(WindowAction::appExpose), QStringLiteral("App Expos\u00e9"));
    // The two enums are separate types, but the shared command must carry the same title in both.
    EXPECT_EQ(title(SystemAction::hideFrontApp), title(WindowAction::hideFrontApp));
    EXPECT_EQ(symbolName(SystemAction::hideFrontApp), QStringLiteral("eye.slash"));

    // Every raw value reads back as its own case.
    for (WindowAction w : allWindowActions())
        EXPECT_EQ(windowActionFromRaw(rawValue(w)), w);
    for (SystemAction s : allSystemActions())
        EXPECT_EQ(systemActionFromRaw(rawValue(s)), s);
}

TEST(EngineTypes, Equality)
{
    const QDateTime t = at(1000);
    EXPECT_FALSE((RecognizedText{QStringLiteral("hi"), false, t}) == (RecognizedText{QStringLiteral("hi"), true, t}));
    // One millisecond is enough to differ here; recognized texts are not rounded to seconds as a
    // phrase's createdAt is.
    EXPECT_FALSE(
        (RecognizedText{QStringLiteral("hi"), false, t}) == (RecognizedText{QStringLiteral("hi"), false, at(1001)}));
    // Two states of the same kind still differ if the value they carry does: the pause reason, the
    // error text or the download progress.
    EXPECT_FALSE(SpeechState::paused(PauseReason::rateLimited) == SpeechState::paused(PauseReason::user));
    EXPECT_FALSE(SpeechState::error(QStringLiteral("a")) == SpeechState::error(QStringLiteral("b")));
    EXPECT_FALSE(SpeechState::needsLocaleDownload(QStringLiteral("en-US"), 0.1)
        == SpeechState::needsLocaleDownload(QStringLiteral("en-US"), 0.2));
    // The text is the same in both, so the kind of error alone has to make the difference.
    EXPECT_FALSE(ActionResult::failure(ActionError::appNotInstalled(QStringLiteral("x")))
        == ActionResult::failure(ActionError::launchTimeout(QStringLiteral("x"))));
    EXPECT_EQ(
        ActionResult::failure(ActionError::postEventDenied()), ActionResult::failure(ActionError::postEventDenied()));
    EXPECT_FALSE(ActionResult::failure(ActionError::postEventDenied()) == ActionResult::success());

    const Phrase p = phrase();
    Phrase disabled = p;
    disabled.enabled = false;
    EXPECT_FALSE((MatchEvent{p, t, QStringLiteral("x")}) == (MatchEvent{p, at(2000), QStringLiteral("x")}));
    // An event compares its whole phrase and not just the id: the copy differs in the enabled flag
    // alone.
    EXPECT_FALSE((MatchEvent{p, t, QStringLiteral("x")}) == (MatchEvent{disabled, t, QStringLiteral("x")}));
}
