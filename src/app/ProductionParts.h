#pragma once

#include "app/AppCoordinator.h"

#include <functional>
#include <memory>

namespace pm {

class ConsentPrompt;
class PermissionHelp;

// What the application shell supplies to the program's parts: the watch for
// other recorders, the consent dialog and the help for permissions.
struct ShellParts {
    std::function<std::unique_ptr<MicUseWatch>()> makeMicWatch;
    std::unique_ptr<ConsentPrompt> consentPrompt;
    std::shared_ptr<PermissionHelp> permissionHelp;
    std::function<void()> startUpdater;
};

// Builds the program's services in their order: the permission manager, the
// microphone watch, the notch display, the product folder, the phrase store
// (loaded), the speech engine, the action runner, the sounds. Call on the
// main thread after the QApplication exists.
CoordinatorParts makeProductionParts(CoordinatorEnvironment environment, ShellParts shell);

} // namespace pm
