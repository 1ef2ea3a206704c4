/*
 * Holds the state of the three-page phrase editor and the rules on it: which hints show, when a
 * page may be left, when saving is allowed and how the steps are edited. open() turns a phrase
 * into editable steps and completion fields, and finishedPhrase() builds a phrase from them again.
 * In between, those two are the working state, while the action and completion inside `phrase`
 * stay as they were opened. The stored phrases are passed in for each check and not kept, so an
 * answer holds only for the list given.
 */
#include "editor/SheetModel.h"

#include "core/TextNormalizer.h"
#include "editor/KindCard.h"
#include "editor/TriggerRules.h"

#include <QStringList>

#include <algorithm>

namespace pm {
namespace {

// Blanks for the presence of a trigger: tab and the space separators; line
// breaks count as input.
bool isBlank(QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; }

bool hasInput(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return !isBlank(c); });
}

// Only the space character separates words, and runs of spaces count once. Words joined by a tab
// or a line break count as one.
QStringList spaceWords(const QString& text) { return text.split(QLatin1Char(' '), Qt::SkipEmptyParts); }

bool validIndex(const std::vector<ActionStepModel>& steps, int index)
{
    return index >= 0 && static_cast<std::size_t>(index) < steps.size();
}

} // namespace

QString editorTitle(bool isNew) { return isNew ? QStringLiteral("Add New Phrase") : QStringLiteral("Edit Phrase"); }

QString stepName(WizardStep step)
{
    switch (step) {
    case WizardStep::phrase:
        return QStringLiteral("Phrase");
    case WizardStep::actions:
        return QStringLiteral("Actions");
    case WizardStep::review:
        return QStringLiteral("Review");
    }
    return {};
}

namespace triggerHints {

// Trailing spaces add no word: "lights " still warns, and the warning goes once a second word has
// its first letter.
bool showsOneWordWarning(const QString& trigger) { return !trigger.isEmpty() && spaceWords(trigger).size() <= 1; }

QString duplicateMessage(const std::optional<Phrase>& duplicate)
{
    if (!duplicate)
        return {};
    return QStringLiteral("“") + duplicate->trigger
        + QStringLiteral("” is already used by another phrase. Pick a new wording.");
}

// Gives at most one hint, and the short-word one comes first. "stop" has 4 characters and gets it
// without a comparison; "lights" has 6 and goes on to the similarity check.
std::optional<QString> similarityHint(const QList<Phrase>& stored, const QUuid& editedID, const QString& trigger)
{
    const QString trimmed = trigger.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (spaceWords(trimmed.toLower()).size() == 1 && trimmed.size() < 6)
        return QStringLiteral("Very short one-word triggers misfire often. Try 2–4 natural words.");
    if (const std::optional<Phrase> similar = similarPhrase(stored, editedID, trigger))
        return QStringLiteral("Sounds a lot like “") + similar->trigger
            + QStringLiteral("” — add a distinctive word to improve accuracy.");
    return std::nullopt;
}

} // namespace triggerHints

// Both tests are needed: text that is not blank may still have nothing left after normalizing, and
// such a trigger is refused too.
bool isHearableTrigger(const QString& trigger)
{
    return hasInput(trigger) && !TextNormalizer::normalize(trigger).isEmpty();
}

// A new phrase starts with one blank step instead of its draft action, so the user has to choose.
// A new phrase that already carries a macro keeps the macro's steps.
SheetModel SheetModel::open(const Phrase& phrase, bool isNew)
{
    SheetModel model;
    model.phrase = phrase;
    model.isNew = isNew;
    const bool isMacro = phrase.action.as<actions::Macro>() != nullptr;
    if (isNew && !isMacro)
        model.steps = {ActionStepModel::blank()};
    else
        model.steps = stepsFromAction(phrase.action);
    model.completion = CompletionFields::from(phrase.completion);
    return model;
}

std::optional<Phrase> SheetModel::duplicate(const QList<Phrase>& stored) const
{
    return duplicatePhrase(stored, phrase.id, phrase.trigger);
}

bool SheetModel::everyStepChosenAndComplete() const
{
    return std::all_of(
        steps.begin(), steps.end(), [](const ActionStepModel& s) { return s.hasSelection && s.form.isComplete(); });
}

bool SheetModel::canAdvance(const QList<Phrase>& stored) const
{
    switch (step) {
    case WizardStep::phrase:
        return isHearableTrigger(phrase.trigger) && !duplicate(stored);
    case WizardStep::actions: {
        // A wait needs another step beside it: a single wait blocks this page even when complete,
        // while a wait and a second complete step pass.
        const bool hasWait = std::any_of(
            steps.begin(), steps.end(), [](const ActionStepModel& s) { return s.form.kind == ActionKind::wait; });
        return everyStepChosenAndComplete() && (!hasWait || steps.size() >= 2);
    }
    case WizardStep::review:
        return true;
    }
    return false;
}

bool SheetModel::canSave(const QList<Phrase>& stored) const
{
    // The check for an empty list has to be there, since all_of is true when there are no steps.
    // The current page plays no part, so the answer is the same from each page.
    return isHearableTrigger(phrase.trigger) && !steps.empty() && everyStepChosenAndComplete() && !duplicate(stored);
}

// Moves without asking canAdvance(), so the caller has to check first. On the last page it does
// nothing.
void SheetModel::goNext()
{
    if (step == WizardStep::phrase)
        step = WizardStep::actions;
    else if (step == WizardStep::actions)
        step = WizardStep::review;
}

void SheetModel::goBack()
{
    if (step == WizardStep::review)
        step = WizardStep::actions;
    else if (step == WizardStep::actions)
        step = WizardStep::phrase;
}

void SheetModel::addStep() { steps.push_back(ActionStepModel::blank()); }

void SheetModel::togglePicker(int index)
{
    if (!validIndex(steps, index))
        return;
    // Read before the loop, which overwrites it. At most one picker is open afterwards: the others
    // close, and this one flips.
    const bool wasOpen = steps[static_cast<std::size_t>(index)].pickerOpen;
    for (std::size_t j = 0; j < steps.size(); ++j)
        steps[j].pickerOpen = static_cast<int>(j) == index ? !wasOpen : false;
}

void SheetModel::selectKind(ActionKind kind, int index)
{
    if (validIndex(steps, index))
        chooseKind(steps[static_cast<std::size_t>(index)], kind);
}

void SheetModel::moveStepUp(int index)
{
    if (index > 0 && validIndex(steps, index))
        moveStep(index, index - 1);
}

void SheetModel::moveStepDown(int index)
{
    // The second test makes this do nothing for the last step.
    if (validIndex(steps, index) && validIndex(steps, index + 1))
        moveStep(index, index + 1);
}

// `to` is the place the step ends up in, counted after its removal. Moving 0 to 2 in A B C D
// leaves B C D, then gives B C A D; moving 0 to 3 inserts at the end, which is still a valid
// place.
void SheetModel::moveStep(int from, int to)
{
    if (!validIndex(steps, from) || !validIndex(steps, to))
        return;
    ActionStepModel moved = steps[static_cast<std::size_t>(from)];
    steps.erase(steps.begin() + from);
    steps.insert(steps.begin() + to, std::move(moved));
}

void SheetModel::removeStep(int index)
{
    if (validIndex(steps, index))
        steps.erase(steps.begin() + index);
}

// Works on a copy, so the sheet is unchanged and can be edited further and asked again. Whatever
// is not rebuilt here, such as the id and the trigger, comes from `phrase`.
Phrase SheetModel::finishedPhrase() const
{
    Phrase out = phrase;
    out.action = buildAction(steps);
    out.completion = buildCompletion(completion);
    return out;
}

// Each call creates a new id. The action is a placeholder: open() with isNew set puts a blank step
// in its place.
Phrase newPhraseDraft(const QDateTime& now)
{
    return Phrase::make(QUuid::createUuid(), QString(), Action::openApp(QString()), true, 2.0, 300, now);
}

} // namespace pm
