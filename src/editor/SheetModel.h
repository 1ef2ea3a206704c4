#pragma once

#include "core/Phrase.h"
#include "editor/ActionSteps.h"
#include "editor/CompletionFields.h"
#include "editor/TestRun.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace pm {

// The editor's three pages, in order.
enum class WizardStep { phrase = 0, actions = 1, review = 2 };
// "Phrase", "Actions", "Review".
QString stepName(WizardStep step);
// The sheet's title, also its window's: "Add New Phrase" or "Edit Phrase".
QString editorTitle(bool isNew);

// Whether the confirmation covers the sheet: after a save that the store took.
enum class SaveState { idle, ready, demo };

// What a phrase being typed or spoken is warned about.
namespace triggerHints {
// "Use two or more words …" for a trigger that is not empty and gives at most
// one word when split at spaces (a trigger of spaces only included).
bool showsOneWordWarning(const QString& trigger);
// "“open finder” is already used …" for a duplicate, else empty.
QString duplicateMessage(const std::optional<Phrase>& duplicate);
// The tip under the field: the short one-word tip, or the one naming a
// similar stored trigger; none without a duplicate check first.
std::optional<QString> similarityHint(const QList<Phrase>& stored, const QUuid& editedID, const QString& trigger);
} // namespace triggerHints

// Whether a trigger can be heard at all: trimmed of blanks it is not empty,
// and the matcher's normal form keeps a word of it ("!!!" keeps none, so the
// phrase could never fire).
bool isHearableTrigger(const QString& trigger);

// Everything the sheet edits, as plain values, with the wizard's rules. The
// widgets show it and write through its operations; nothing here touches a
// store, a runner or a widget.
struct SheetModel {
    Phrase phrase; // the working copy
    bool isNew = true;
    WizardStep step = WizardStep::phrase;
    std::vector<ActionStepModel> steps;
    std::optional<TestOutcome> testResult;
    // Why the last save did not reach the store; cleared by the next try.
    std::optional<QString> saveError;
    SaveState saveState = SaveState::idle;
    CompletionFields completion;

    // The state a sheet opens with: one blank step for a new phrase that does
    // not hold a macro, else the steps of its action; the completion controls
    // from its signal.
    static SheetModel open(const Phrase& phrase, bool isNew);

    // Next on the current page; `stored` is the store's list for the
    // duplicate test.
    bool canAdvance(const QList<Phrase>& stored) const;
    bool canSave(const QList<Phrase>& stored) const;
    bool everyStepChosenAndComplete() const;
    std::optional<Phrase> duplicate(const QList<Phrase>& stored) const;

    void goNext();
    void goBack();

    void addStep();
    // Opens or closes one step's picker; every other picker closes.
    void togglePicker(int index);
    void selectKind(ActionKind kind, int index);
    // Out-of-range moves do nothing.
    void moveStepUp(int index);
    void moveStepDown(int index);
    void moveStep(int from, int to);
    void removeStep(int index);

    // The working copy with the steps' action and the completion signal
    // written into it: what Test runs (the action) and Save stores.
    Phrase finishedPhrase() const;
};

// A new phrase as the Add button makes it: a fresh ID, no trigger, an
// application step with no application, enabled, cooldown 2 s, 300 ms after
// launch, created now, no completion.
Phrase newPhraseDraft(const QDateTime& now);

} // namespace pm
