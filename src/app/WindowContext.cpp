#include "app/WindowContext.h"

#include "app/AppCoordinator.h"

namespace pm {

WindowContext windowContext(AppCoordinator& coordinator, Preferences& preferences, std::function<void()> openSettings,
    const WindowHostPieces& host)
{
    return WindowContext{coordinator.phraseStore(), coordinator.actionRunner(), preferences,
        coordinator.permissionManager(), coordinator, coordinator.speechSynthesis(), coordinator.speechEngine(),
        std::move(openSettings), host.loginItem, host.updates, host.globalPause, host.mail, host.opener};
}

} // namespace pm
