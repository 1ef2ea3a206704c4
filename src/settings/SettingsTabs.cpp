/*
 * Supplies what differs from tab to tab: the sidebar badge, the description and the page that is
 * only a frame. The switches name their enumerators without a default, so a compiler that checks
 * switches can point out a new tab.
 */
#include "settings/SettingsTabs.h"

#include "app/PermissionManager.h"
#include "core/PhraseStore.h"
#include "platform/HostWords.h"
#include "settings/SettingsPageFrame.h"

namespace pm {

// Reads the stores at the moment of the call and keeps nothing, so the caller has to ask again
// after a change.
QString settingsBadge(PMSettingsTab tab, const PhraseStore& phrases, const PermissionManager& permissions)
{
    switch (tab) {
    case PMSettingsTab::phrases: {
        const auto count = phrases.phrases().size();
        // Three phrases give "3"; none give no badge instead of "0".
        return count == 0 ? QString() : QString::number(count);
    }
    case PMSettingsTab::permissions: {
        // One permission in any state but granted is enough for the "!", even with the other two
        // granted.
        const bool all = permissions.microphone() == PermissionStatus::granted
            && permissions.speech() == PermissionStatus::granted
            && permissions.postEvent() == PermissionStatus::granted;
        return all ? QString() : QStringLiteral("!");
    }
    case PMSettingsTab::general:
    case PMSettingsTab::advanced:
    case PMSettingsTab::about:
    case PMSettingsTab::feedback:
        break;
    }
    return {};
}

QString pageDescription(PMSettingsTab tab)
{
    switch (tab) {
    case PMSettingsTab::phrases:
        return QStringLiteral("0 phrases · on-device");
    case PMSettingsTab::general:
        return QStringLiteral("Startup, feedback, and behavior preferences.");
    case PMSettingsTab::advanced:
        return QStringLiteral("Power-user controls. Tune for your environment.");
    case PMSettingsTab::permissions:
        return QStringLiteral("Parlomatic needs these to listen and fire shortcuts. Audio never leaves your %1.")
            .arg(hostWord(HostWord::computer));
    case PMSettingsTab::about:
        return QStringLiteral("Parlomatic — voice shortcuts for your %1.").arg(hostWord(HostWord::computer));
    case PMSettingsTab::feedback:
        return QStringLiteral("Bug, feature request, or note. We read every one.");
    }
    return {};
}

QWidget* FrameOnlyTab::buildPage(QWidget* parent)
{
    // The feedback page is headed differently from its sidebar entry; the others reuse their
    // title.
    return new SettingsPageFrame(
        tab() == PMSettingsTab::feedback ? QStringLiteral("Send feedback") : title(), pageDescription(tab()), parent);
}

} // namespace pm
