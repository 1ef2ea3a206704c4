// The window's tabs, one line each, in the sidebar's order.

#include "settings/AboutTab.h"
#include "settings/AdvancedTab.h"
#include "settings/BasicSettingsTab.h"
#include "settings/FeedbackTab.h"
#include "settings/GeneralTab.h"
#include "settings/PermissionsTab.h"
#include "settings/PhrasesTab.h"

namespace pm {

// Builds the tabs afresh on each call and hands their ownership to the caller. A tab's place in
// the vector is the index it is selected by, so moving a line renumbers the tabs; the phrases tab
// gets index 0.
SettingsTabs makeSettingsTabs(const WindowContext& context, const SettingsParts& parts)
{
    SettingsTabs tabs;
    tabs.push_back(std::make_unique<PhrasesTab>(context, parts));
    tabs.push_back(std::make_unique<GeneralTab>(context));
    tabs.push_back(std::make_unique<AdvancedTab>(context));
    tabs.push_back(std::make_unique<PermissionsTab>(context));
    tabs.push_back(std::make_unique<AboutTab>(context));
    tabs.push_back(std::make_unique<FeedbackTab>(context));
    return tabs;
}

} // namespace pm
