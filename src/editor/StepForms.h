#pragma once

#include "editor/DesktopCommands.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace pm {

class ApplicationCatalog;
struct SheetModel;

// What a step's form reaches: the sheet's state, the host's applications and
// folder dialog, and the two ways back to the page.
struct StepFormHost {
    SheetModel* model = nullptr;
    std::shared_ptr<const ApplicationCatalog> applications;
    // What this desktop can do: the pickers mark what it lacks.
    DesktopCommands desktop;
    // Asks for a folder; empty when cancelled.
    std::function<QString(QWidget* parent)> chooseFolder;
    // A field of step `index` changed (its header and the footer follow).
    std::function<void(int index)> edited;
    // Something changed that reshapes the page.
    std::function<void()> rebuild;
};

// The controls of step `index`'s kind, writing straight into its form.
// Controls only show stored values: a value a control cannot show stays
// until the user changes that control.
QWidget* buildStepForm(const StepFormHost& host, int index, QWidget* parent);

// The row of the phrase's wait after launch, shown by application-and-key
// steps; it edits the phrase, not the step.
QWidget* buildWaitAfterLaunchRow(const StepFormHost& host, QWidget* parent);

} // namespace pm
