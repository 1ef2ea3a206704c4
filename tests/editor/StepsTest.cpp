/*
 * Turns stored actions into the editor's list of steps and back, and checks what survives the
 * trip. stepsFromAction opens a macro into one step per entry and keeps another kind of action as
 * a single step; buildAction goes the other way and wraps the steps in a macro unless there is
 * exactly one. Steps get new ids when they are made, so the conversion tests compare forms and
 * rebuilt actions instead of whole steps. The other tests cover a step's opening state, its
 * equality and its numbering.
 */
#include "EditorFakes.h"
#include "editor/ActionSteps.h"

#include <gtest/gtest.h>

#include <set>

using namespace pm;

namespace {

ActionStepModel stepOf(const Action& action) { return ActionStepModel::fromAction(action); }

} // namespace

TEST(ActionSteps, BlankAndStoredStepsOpenTheirPickerWhenIncomplete)
{
    const ActionStepModel blank = ActionStepModel::blank();
    EXPECT_FALSE(blank.id.isNull());
    EXPECT_EQ(blank.form, ActionFormState());
    EXPECT_TRUE(blank.pickerOpen);
    EXPECT_FALSE(blank.hasSelection);

    const ActionStepModel complete = stepOf(Action::wait(10));
    EXPECT_FALSE(complete.pickerOpen);
    EXPECT_TRUE(complete.hasSelection);
    // A name of spaces alone counts as no choice, so this stored step opens its picker just as a
    // blank one does.
    const ActionStepModel incomplete = stepOf(Action::openApp(QStringLiteral(" ")));
    EXPECT_TRUE(incomplete.pickerOpen);
    EXPECT_FALSE(incomplete.hasSelection);

    EXPECT_NE(blank.id, ActionStepModel::blank().id);
}

TEST(ActionSteps, StepsOfAStoredAction)
{
    // Only the outer macro is unpacked: openSettings and inner give two steps, not three, although
    // inner holds two actions itself.
    const Action inner = Action::macro({Action::wait(1), Action::toggleMute()});
    struct Case {
        const char* name;
        Action action;
        std::vector<ActionFormState> forms;
    } cases[] = {
        {"one action, one step", Action::wait(5), {ActionFormState(Action::wait(5))}},
        {"a macro, one step each", Action::macro({Action::openSettings(), inner}),
            {ActionFormState(Action::openSettings()), ActionFormState(inner)}},
        {"an empty macro, one blank step", Action::macro({}), {ActionFormState()}},
    };
    for (const Case& c : cases) {
        const std::vector<ActionStepModel> steps = stepsFromAction(c.action);
        ASSERT_EQ(steps.size(), c.forms.size()) << c.name;
        // The set drops duplicates, so it ends up as large as the list only if no two steps share
        // an id.
        std::set<QUuid> ids;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            EXPECT_EQ(steps[i].form, c.forms[i]) << c.name << " step " << i;
            ids.insert(steps[i].id);
        }
        EXPECT_EQ(ids.size(), steps.size()) << c.name;
    }
    // The nested macro is one step of its own kind, not a default shortcut.
    EXPECT_EQ(stepsFromAction(Action::macro({Action::openSettings(), inner}))[1].form.kind, ActionKind::macro);
}

TEST(ActionSteps, BuildActionOfTheSteps)
{
    // Two spaces leave the URL incomplete, yet buildAction neither trims nor rejects them, so
    // completeness has to be judged before building.
    ActionStepModel incomplete = ActionStepModel::blank();
    incomplete.form.kind = ActionKind::openURL;
    incomplete.form.url = QStringLiteral("  ");
    struct Case {
        const char* name;
        std::vector<ActionStepModel> steps;
        Action action;
    } cases[] = {
        {"one step gives its own action", {stepOf(Action::wait(300))}, Action::wait(300)},
        {"two steps give a macro in step order", {stepOf(Action::openSettings()), stepOf(Action::wait(2))},
            Action::macro({Action::openSettings(), Action::wait(2)})},
        {"no steps give an empty macro", {}, Action::macro({})},
        {"an unchosen, incomplete step is converted as it stands", {incomplete}, Action::openURL(QStringLiteral("  "))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(buildAction(c.steps), c.action) << c.name;
}

TEST(ActionSteps, EveryActionSurvivesTheEditor)
{
    // The round trip is exact only for actions that are not an empty or one-step macro; the two
    // checks below show what those become. A missing key is written as code 0, which is also the
    // code of A, so the built action cannot tell whether a key was chosen.
    for (const auto& [name, action] : test::oneOfEachAction())
        EXPECT_EQ(buildAction(stepsFromAction(action)), action) << name;

    // A macro of one step is saved as that step, which runs the same.
    EXPECT_EQ(buildAction(stepsFromAction(Action::macro({Action::wait(5)}))), Action::wait(5));
    // An empty macro opens as one blank step, which validation will not save.
    EXPECT_EQ(buildAction(stepsFromAction(Action::macro({}))), Action::shortcut(0, ModifierSet()));
}

TEST(ActionSteps, StepEqualityLooksAtEveryField)
{
    // Each case starts again from a copy of base, so an unequal result can only come from the one
    // field changed.
    const ActionStepModel base = stepOf(Action::wait(5));
    EXPECT_EQ(base, base);
    ActionStepModel other = base;
    other.id = QUuid::createUuid();
    EXPECT_NE(base, other);
    other = base;
    other.form.waitMs = 6;
    EXPECT_NE(base, other);
    other = base;
    other.pickerOpen = !other.pickerOpen;
    EXPECT_NE(base, other);
    other = base;
    other.hasSelection = !other.hasSelection;
    EXPECT_NE(base, other);
}

TEST(ActionSteps, IndexedStepsNumberFromZeroInListOrder)
{
    EXPECT_TRUE(indexedSteps({}).empty());
    // The two equal waits show that the number comes from the place in the list, not from the
    // content: 0, 1, 2.
    const std::vector<ActionStepModel> steps
        = {stepOf(Action::wait(1)), stepOf(Action::wait(1)), stepOf(Action::toggleMute())};
    const std::vector<IndexedStep> numbered = indexedSteps(steps);
    ASSERT_EQ(numbered.size(), steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(numbered[i].position, static_cast<int>(i));
        EXPECT_EQ(numbered[i].step, steps[i]);
    }
}
