/*
 * Works out a tab's badge afresh from the phrase store and the permissions at each call and keeps
 * nothing, so a caller has to ask again after either changes.
 */
#include "settings/BasicSettingsTab.h"

#include "app/PermissionManager.h"
#include "core/PhraseStore.h"

namespace pm {

QString settingsBadge(PMSettingsTab tab, const PhraseStore& phrases, const PermissionManager& permissions)
{
    switch (tab) {
    case PMSettingsTab::phrases: {
        const auto count = phrases.phrases().size();
        return count == 0 ? QString() : QString::number(count);
    }
    case PMSettingsTab::permissions: {
        const bool all = permissions.microphone() == PermissionStatus::granted
            && permissions.speech() == PermissionStatus::granted
            && permissions.postEvent() == PermissionStatus::granted;
        return all ? QString() : QStringLiteral("!");
    }
    // Named one by one without a default, so a compiler's switch warning can point out a tab added
    // later.
    case PMSettingsTab::general:
    case PMSettingsTab::advanced:
    case PMSettingsTab::about:
    case PMSettingsTab::feedback:
        break;
    }
    return {};
}

} // namespace pm
