/*
 * Checks the state behind the phrase editor without opening a window: how a stored phrase becomes
 * a list of steps, when Next and Save are allowed, and how the steps turn back into one action.
 * The helpers build a stored phrase, a step with its kind chosen, and a model placed on a given
 * page, so a test can start in the middle of the wizard. Most rules are tables of named cases, and
 * the name is printed with a failure. The last test passes phrases through the save callback into
 * a fake store that can be told to refuse.
 */
#include "EditorFakes.h"
#include "editor/PhraseEditorWindow.h"
#include "editor/SheetModel.h"
#include "support/FakePhraseStore.h"

#include <gtest/gtest.h>

#include <functional>

using namespace pm;

namespace {

// Defined before `others` on purpose: globals of one file are initialised in order, and `others`
// calls stored(), which reads this.
const QDateTime created = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

Phrase stored(const QString& trigger, Action action = Action::toggleMute())
{
    return Phrase::make(QUuid::createUuid(), trigger, std::move(action), true, 2.0, 300, created);
}

// A step as it stands after the user picked a kind: selected, with its picker closed. The flags
// are set whatever the form holds, so a step can be chosen and still lack input, as an openURL
// step without an address does.
ActionStepModel chosen(ActionKind kind, const std::function<void(ActionFormState&)>& fill = {})
{
    ActionStepModel step = ActionStepModel::blank();
    step.form.kind = kind;
    if (fill)
        fill(step.form);
    step.hasSelection = true;
    step.pickerOpen = false;
    return step;
}

// The steps and the page are set directly, not through goNext(), so a case can stand on a page
// that the wizard's own rules would not have let it reach.
SheetModel modelWith(const QString& trigger, std::vector<ActionStepModel> steps, WizardStep page)
{
    SheetModel model = SheetModel::open(stored(trigger), false);
    model.steps = std::move(steps);
    model.step = page;
    return model;
}

// Each gets a random id, so neither is the entry of the phrase under test unless a test copies the
// id over.
const QList<Phrase> others{stored(QStringLiteral("open finder")), stored(QStringLiteral("spotify now"))};

} // namespace

TEST(SheetModel, OpensOnTheStepsOfTheStoredActionAndTheCompletionSignal)
{
    // A macro of a complete, an incomplete and a complete step.
    const Phrase macro = stored(QStringLiteral("start work"),
        Action::macro({Action::openApp(QStringLiteral("org.gnome.Calculator")), Action::openURL(QStringLiteral("  ")),
            Action::wait(500)}));
    const SheetModel edited = SheetModel::open(macro, false);
    // Fatal, because the steps are indexed next.
    ASSERT_EQ(edited.steps.size(), 3u);
    EXPECT_TRUE(edited.steps[0].hasSelection && !edited.steps[0].pickerOpen);
    EXPECT_TRUE(!edited.steps[1].hasSelection && edited.steps[1].pickerOpen) << "too little input: picker shown";
    EXPECT_EQ(edited.steps[2].form.waitMs, 500);
    EXPECT_EQ(edited.step, WizardStep::phrase);
    EXPECT_EQ(edited.saveState, SaveState::idle);
    EXPECT_FALSE(edited.testResult || edited.saveError);

    // `blank` means that the first step has a default form and no selection, as if nothing had
    // been entered.
    struct Case {
        const char* name;
        Action action;
        bool isNew;
        std::size_t steps;
        bool blank;
    };
    // An empty macro still gives one blank step, not an empty list. A new phrase with the empty
    // app action starts blank too, while a macro keeps its two steps even when the phrase is new.
    const Case cases[] = {
        {"empty macro", Action::macro({}), false, 1, true},
        {"new phrase with a plain action", Action::openApp(QString()), true, 1, true},
        {"new phrase holding a macro", Action::macro({Action::toggleMute(), Action::openSettings()}), true, 2, false},
        {"existing plain action", Action::windowAction(WindowAction::showDesktop), false, 1, false},
    };
    for (const Case& c : cases) {
        const SheetModel model = SheetModel::open(stored(QStringLiteral("x y"), c.action), c.isNew);
        ASSERT_EQ(model.steps.size(), c.steps) << c.name;
        EXPECT_EQ(model.steps[0].form == ActionFormState() && !model.steps[0].hasSelection, c.blank) << c.name;
    }

    Phrase spoken = stored(QStringLiteral("say done"));
    spoken.completion = PhraseCompletion::spoken(QStringLiteral("All set"), QStringLiteral("en-gb"));
    const SheetModel withVoice = SheetModel::open(spoken, false);
    EXPECT_TRUE(withVoice.completion.completionEnabled);
    EXPECT_EQ(withVoice.completion.completionMode, CompletionMode::spoken);
    EXPECT_EQ(withVoice.completion.completionSpokenText, QStringLiteral("All set"));
    EXPECT_EQ(withVoice.completion.completionVoiceID, QStringLiteral("en-gb"));
    // The phrase gave only a text and a voice, yet the system name is filled as well.
    EXPECT_EQ(withVoice.completion.completionSystemName, QStringLiteral("Glass"));
    EXPECT_FALSE(SheetModel::open(stored(QStringLiteral("a b")), false).completion.completionEnabled);
}

TEST(SheetModel, NextAndSaveFollowEachPagesRules)
{
    const auto shortcutS = [](ActionFormState& f) { f.keyCode = 1; };
    // These two are refused for different reasons: this one has a kind but was never selected, the
    // next is selected but has no address.
    ActionStepModel unchosenButComplete = ActionStepModel::blank();
    unchosenButComplete.form.kind = ActionKind::windowAction;
    ActionStepModel chosenIncomplete = chosen(ActionKind::openURL);

    struct Case {
        const char* name;
        QString trigger;
        std::vector<ActionStepModel> steps;
        WizardStep page;
        bool next;
        bool save;
    };
    // Next and Save are separate rules, and three rows show them apart. A lone wait step blocks
    // Next but not Save; a list without steps lets Next through but not Save, on the actions page
    // and on the review page. "Open Finder " is refused because case and the outer space don't
    // make it differ from the stored "open finder".
    const std::vector<Case> cases = {
        {"empty trigger", QString(), {chosen(ActionKind::toggleMute)}, WizardStep::phrase, false, false},
        {"spaces and a tab", QStringLiteral("  \t "), {chosen(ActionKind::toggleMute)}, WizardStep::phrase, false,
            false},
        // The matcher's normal form keeps nothing of it: it could never fire.
        {"punctuation only", QStringLiteral("!!! ?"), {chosen(ActionKind::toggleMute)}, WizardStep::phrase, false,
            false},
        {"a trigger stored by another phrase", QStringLiteral("Open Finder "), {chosen(ActionKind::toggleMute)},
            WizardStep::phrase, false, false},
        {"a trigger of its own", QStringLiteral("open files"), {chosen(ActionKind::toggleMute)}, WizardStep::phrase,
            true, true},
        {"a line break counts as input", QStringLiteral("lights\n"), {chosen(ActionKind::openSettings)},
            WizardStep::phrase, true, true},
        {"an unchosen step", QStringLiteral("go on"), {unchosenButComplete}, WizardStep::actions, false, false},
        {"an incomplete step", QStringLiteral("go on"), {chosenIncomplete}, WizardStep::actions, false, false},
        {"one wait step", QStringLiteral("go on"), {chosen(ActionKind::wait)}, WizardStep::actions, false, true},
        {"a wait with another step", QStringLiteral("go on"),
            {chosen(ActionKind::shortcut, shortcutS), chosen(ActionKind::wait)}, WizardStep::actions, true, true},
        {"no steps", QStringLiteral("go on"), {}, WizardStep::actions, true, false},
        {"review with no steps", QStringLiteral("go on"), {}, WizardStep::review, true, false},
        {"review ready", QStringLiteral("go on"), {chosen(ActionKind::systemControl)}, WizardStep::review, true, true},
    };
    for (const Case& c : cases) {
        const SheetModel model = modelWith(c.trigger, c.steps, c.page);
        EXPECT_EQ(model.canAdvance(others), c.next) << c.name;
        EXPECT_EQ(model.canSave(others), c.save) << c.name;
    }

    // Its own stored entry is no duplicate.
    QList<Phrase> withSelf = others;
    // The same trigger as the first stored phrase, which would count as taken. Giving that entry
    // the model's id makes it the phrase's own, and Next is allowed.
    SheetModel self = modelWith(QStringLiteral("open finder"), {chosen(ActionKind::toggleMute)}, WizardStep::phrase);
    withSelf[0].id = self.phrase.id;
    EXPECT_TRUE(self.canAdvance(withSelf));
}

TEST(SheetModel, WizardAndStepListOperations)
{
    SheetModel model = modelWith(QStringLiteral("a b"), {chosen(ActionKind::toggleMute)}, WizardStep::phrase);
    // Both ends hold: going back from the first page stays there, and the third of the three
    // goNext() calls below stays on the review page.
    model.goBack();
    EXPECT_EQ(model.step, WizardStep::phrase);
    model.goNext();
    model.goNext();
    model.goNext();
    EXPECT_EQ(model.step, WizardStep::review);
    model.goBack();
    EXPECT_EQ(model.step, WizardStep::actions);

    // Opened by hand, since chosen() leaves the picker closed.
    model.steps[0].pickerOpen = true;
    model.addStep(); // leaves the first picker open
    ASSERT_EQ(model.steps.size(), 2u);
    EXPECT_TRUE(model.steps[0].pickerOpen && model.steps[1].pickerOpen && !model.steps[1].hasSelection);
    // Both pickers are open here. Toggling the second closes it and the first with it; toggling
    // the first afterwards opens that one alone.
    model.togglePicker(1); // closes the others too
    EXPECT_FALSE(model.steps[0].pickerOpen || model.steps[1].pickerOpen);
    model.togglePicker(0);
    EXPECT_TRUE(model.steps[0].pickerOpen && !model.steps[1].pickerOpen);

    // The address is entered before the kind is chosen and must survive the switch to shortcut and
    // back, so trying out another kind loses no input.
    model.steps[1].form.url = QStringLiteral("debian.org");
    model.selectKind(ActionKind::openURL, 1);
    EXPECT_TRUE(model.steps[1].hasSelection && !model.steps[1].pickerOpen);
    EXPECT_TRUE(model.steps[0].pickerOpen) << "other steps untouched";
    model.selectKind(ActionKind::shortcut, 1);
    model.selectKind(ActionKind::openURL, 1);
    EXPECT_EQ(model.steps[1].form.url, QStringLiteral("debian.org")) << "kind changes keep the fields";

    const ActionStepModel second = model.steps[1];
    model.moveStepDown(1); // the last: nothing
    model.moveStepUp(0); // the first: nothing
    // An index past the end is ignored, like a move beyond either end; the copy taken above shows
    // that nothing changed.
    model.moveStepUp(7);
    EXPECT_EQ(model.steps[1], second);
    model.moveStepUp(1);
    EXPECT_EQ(model.steps[0], second) << "identity, form and flags move with it";
    model.removeStep(5);
    EXPECT_EQ(model.steps.size(), 2u);
    // The move put the openURL step first, so removing index 0 leaves the toggleMute step the
    // model began with.
    model.removeStep(0);
    ASSERT_EQ(model.steps.size(), 1u);
    EXPECT_EQ(model.steps[0].form.kind, ActionKind::toggleMute);
}

TEST(SheetModel, TriggerHints)
{
    using namespace triggerHints;
    // An id that belongs to none of the stored phrases, so neither of them is passed over as the
    // phrase's own.
    const QUuid me = QUuid::createUuid();
    struct Case {
        const char* name;
        QString trigger;
        bool oneWord;
        std::optional<QString> hint;
    };
    const QString shortTip = QStringLiteral("Very short one-word triggers misfire often. Try 2–4 natural words.");
    // One word alone doesn't decide the hint: "mute" is like no stored trigger and gets the
    // short-word tip, while "spotify" gets the text that names "spotify now". Three spaces count
    // as one word for the warning but give no hint, and an empty trigger gives neither.
    const Case cases[] = {
        {"empty", QString(), false, std::nullopt},
        {"short word", QStringLiteral("mute"), true, shortTip},
        {"one long word like a stored trigger", QStringLiteral("spotify"), true,
            QStringLiteral("Sounds a lot like “spotify now” — add a distinctive word to improve accuracy.")},
        {"contains a stored trigger", QStringLiteral("open finder now"), false,
            QStringLiteral("Sounds a lot like “open finder” — add a distinctive word to improve accuracy.")},
        {"spaces only", QStringLiteral("   "), true, std::nullopt},
        {"nothing alike", QStringLiteral("dim the lights"), false, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(showsOneWordWarning(c.trigger), c.oneWord) << c.name;
        EXPECT_EQ(similarityHint(others, me, c.trigger), c.hint) << c.name;
    }
    // A stored trigger that normalises to nothing is similar to nothing.
    const QList<Phrase> blank{stored(QStringLiteral("  ")), stored(QStringLiteral("?!"))};
    // An empty text is contained in every other, so without this rule such an entry would seem
    // similar to whatever is typed.
    EXPECT_EQ(similarityHint(blank, me, QStringLiteral("open the door")), std::nullopt);

    EXPECT_EQ(duplicateMessage(others[0]),
        QStringLiteral("“open finder” is already used by another phrase. Pick a new wording."));
    EXPECT_TRUE(duplicateMessage(std::nullopt).isEmpty());
}

TEST(SheetModel, FinishedPhraseCarriesTheStepsActionAndTheCompletion)
{
    // A single step becomes the action itself, not a macro of one, as the comparison with a plain
    // openFolder shows.
    SheetModel one = modelWith(QStringLiteral("a b"),
        {chosen(ActionKind::openFolder, [](auto& f) { f.folderPath = QStringLiteral("~/Music"); })},
        WizardStep::review);
    one.completion.completionEnabled = true;
    one.completion.completionMode = CompletionMode::spoken;
    one.completion.completionSpokenText = QStringLiteral(" \n ");
    const Phrase plain = one.finishedPhrase();
    EXPECT_EQ(plain.action, Action::openFolder(QStringLiteral("~/Music"), false));
    EXPECT_FALSE(plain.completion) << "a spoken signal without words is no signal";
    EXPECT_EQ(plain.trigger, one.phrase.trigger);
    // The id must stay the same, or saving an edited phrase could not find its stored entry.
    EXPECT_EQ(plain.id, one.phrase.id);

    // Every kind of stored action, a macro nested in a macro among them,
    // comes back as it was through the sheet.
    for (const auto& [name, action] : test::oneOfEachAction()) {
        Phrase phrase = stored(QStringLiteral("round trip"), action);
        // Opened as an existing phrase, because a new one with the empty app action starts with a
        // blank step and would not come back as it was.
        const SheetModel model = SheetModel::open(phrase, false);
        EXPECT_EQ(model.finishedPhrase().action, action) << name;
    }
}

TEST(SheetModel, NewPhraseDraft)
{
    // The 750 ms are dropped: the draft's creation time equals `created`, which is the whole
    // second 1'800'000'000.
    const Phrase draft = newPhraseDraft(QDateTime::fromMSecsSinceEpoch(1'800'000'000'750, Qt::UTC));
    EXPECT_FALSE(draft.id.isNull());
    EXPECT_TRUE(draft.trigger.isEmpty());
    // The empty app action stands for "nothing chosen yet"; opened as new, it shows one blank
    // step.
    EXPECT_EQ(draft.action, Action::openApp(QString()));
    EXPECT_TRUE(draft.enabled);
    EXPECT_DOUBLE_EQ(draft.cooldownSeconds, 2.0);
    EXPECT_EQ(draft.postLaunchDelayMs, 300);
    EXPECT_EQ(draft.createdAt, created);
    EXPECT_FALSE(draft.completion);
}

TEST(StoreSave, ReportsWhatTheStoreDid)
{
    FakePhraseStore store({stored(QStringLiteral("open finder"))});
    Phrase fresh = stored(QStringLiteral("new one"));

    // The last argument tells a new phrase from an edited one: true adds an entry, so the count
    // goes from 1 to 2, and false updates the entry with the same id.
    EXPECT_TRUE(storeSave(store, nullptr, true)(fresh).ok());
    EXPECT_EQ(store.phrases().size(), 2);

    // Only the trigger changes and the id stays, so the second entry is renamed in place.
    fresh.trigger = QStringLiteral("renamed");
    EXPECT_TRUE(storeSave(store, nullptr, false)(fresh).ok());
    EXPECT_EQ(store.phrases().at(1).trigger, QStringLiteral("renamed"));

    // The store ignores an update of a phrase it no longer holds: that is no success.
    const Status gone = storeSave(store, nullptr, false)(stored(QStringLiteral("deleted meanwhile")));
    // The phrase has a fresh id that the store never held. Reporting success here would tell the
    // user that lost work was kept.
    EXPECT_FALSE(gone.ok());
    EXPECT_FALSE(gone.error().isEmpty());

    store.failSaves = true;
    const Status refused = storeSave(store, nullptr, true)(stored(QStringLiteral("third")));
    EXPECT_FALSE(refused.ok());
    // The store's own error text comes through unchanged, and the count below shows that the
    // refused phrase was not kept.
    EXPECT_EQ(refused.error(), QStringLiteral("save failed"));
    EXPECT_EQ(store.phrases().size(), 2);
}
