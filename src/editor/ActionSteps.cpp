/*
 * Opens a stored action into the editor's list of steps and folds the list back into one action.
 * Just the outermost macro is unfolded.
 */
#include "editor/ActionSteps.h"

namespace pm {

ActionStepModel ActionStepModel::blank() { return {QUuid::createUuid(), ActionFormState(), true, false}; }

ActionStepModel ActionStepModel::fromAction(const Action& action)
{
    ActionFormState form(action);
    // Has to be asked before the return statement moves the form away.
    const bool complete = form.isComplete();
    return {QUuid::createUuid(), std::move(form), !complete, complete};
}

std::vector<ActionStepModel> stepsFromAction(const Action& action)
{
    std::vector<ActionStepModel> steps;
    if (const auto* macro = action.as<actions::Macro>()) {
        for (const Action& step : macro->steps)
            steps.push_back(ActionStepModel::fromAction(step));
    } else {
        steps.push_back(ActionStepModel::fromAction(action));
    }
    if (steps.empty())
        steps.push_back(ActionStepModel::blank());
    return steps;
}

Action buildAction(const std::vector<ActionStepModel>& steps)
{
    // A macro of one step therefore comes back as the bare step: a macro holding a wait of 300 ms
    // becomes that wait.
    if (steps.size() == 1)
        return steps.front().form.toAction();
    std::vector<Action> actions;
    actions.reserve(steps.size());
    for (const ActionStepModel& step : steps)
        actions.push_back(step.form.toAction());
    return Action::macro(std::move(actions));
}

std::vector<IndexedStep> indexedSteps(const std::vector<ActionStepModel>& steps)
{
    std::vector<IndexedStep> out;
    out.reserve(steps.size());
    // Each entry holds a copy, so later edits to the list don't show in it.
    for (std::size_t i = 0; i < steps.size(); ++i)
        out.push_back({static_cast<int>(i), steps[i]});
    return out;
}

} // namespace pm
