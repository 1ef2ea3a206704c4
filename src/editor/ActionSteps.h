#pragma once

#include "core/Action.h"
#include "editor/ActionFormState.h"

#include <QUuid>

#include <vector>

namespace pm {

// One step in the editor's list: a form with its identity and two view flags.
struct ActionStepModel {
    QUuid id;
    ActionFormState form;
    bool pickerOpen = false; // the step's kind picker is shown
    bool hasSelection = false; // a kind has been chosen for the step

    // A new step: a fresh identity, the blank form, its kind picker open.
    static ActionStepModel blank();
    // A step of a stored action: a fresh identity; a form with too little
    // input opens with its kind picker shown.
    static ActionStepModel fromAction(const Action& action);

    friend bool operator==(const ActionStepModel& a, const ActionStepModel& b) = default;
};

// The editor's steps for a stored action: one per step of a macro, else one;
// an empty macro gets one blank step. A macro nested in it stays one step.
std::vector<ActionStepModel> stepsFromAction(const Action& action);

// The action of the steps: the one step's own action, or a macro of all of
// them in order (none give an empty macro). Nothing is checked or trimmed.
Action buildAction(const std::vector<ActionStepModel>& steps);

// A step with its position in the list, counted from 0.
struct IndexedStep {
    int position = 0;
    ActionStepModel step;
    friend bool operator==(const IndexedStep& a, const IndexedStep& b) = default;
};
std::vector<IndexedStep> indexedSteps(const std::vector<ActionStepModel>& steps);

} // namespace pm
