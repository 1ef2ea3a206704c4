/*
 * Builds the program's windows over the coordinator of the base fixture, so that a test can drive
 * them as a user would. launch() must come first, since it fills the delegate that openEditor()
 * asks for the settings window; showing that window is left to the test. TearDown() deletes the
 * phrase editors before the delegate goes.
 */
#pragma once

#include "app/CoordinatorHarness.h"
#include "app/PreferenceCatalog.h"
#include "editor/PhraseEditorWindow.h"
#include "shell/AppDelegate.h"
#include "shell/ShellWindows.h"

#include <QAbstractButton>
#include <QApplication>

#include <memory>

namespace pm::test {

// The program's windows as main builds them, around a coordinator on fakes.
class WindowsHarness : public CoordinatorHarness {
protected:
    void launch(bool onboarded)
    {
        // With false the preference is left as it was, not written as false.
        if (onboarded)
            preferences.setValue(catalog::hasCompletedOnboarding.name(), true);
        make();
        windows = std::make_unique<ShellWindows>(preferences, clock, clock, nullptr);
        delegate = windows->makeDelegate(*coordinator);
        delegate->finishLaunching();
        settle();
    }
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<PhraseEditorWindow*>(w))
                delete w;
        delegate.reset();
    }
    // The editor a row's button of the phrases page opens ("Edit 'paste'").
    PhraseEditorWindow* openEditor(const QString& rowButton)
    {
        for (auto* b : delegate->settingsWindow()->findChildren<QAbstractButton*>())
            if (b->accessibleName() == rowButton)
                b->click();
        settle();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<PhraseEditorWindow*>(w); found && found->isVisible())
                return found;
        return nullptr;
    }

    // Declared before the delegate it makes, so it is destroyed after it.
    std::unique_ptr<ShellWindows> windows;
    std::unique_ptr<AppDelegate> delegate;
};

} // namespace pm::test
