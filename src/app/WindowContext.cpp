/*
 * Bundles the coordinator's services for the windows; the coordinator itself fills the listening
 * slot.
 */
#include "app/WindowContext.h"

#include "app/AppCoordinator.h"

namespace pm {

WindowContext windowContext(AppCoordinator& coordinator, Preferences& preferences, std::function<void()> openSettings)
{
    // Values go by position, so their order must follow the fields of WindowContext.
    return WindowContext{coordinator.phraseStore(), coordinator.actionRunner(), preferences,
        coordinator.permissionManager(), coordinator, coordinator.speechSynthesis(), coordinator.speechEngine(),
        std::move(openSettings)};
}

} // namespace pm
