/*
 * Wraps whatever the stored factory returns in a page frame, which takes its title and description
 * from the settings tab table, so a tab supplies only its content.
 */
#include "settings/FramedTab.h"

#include "settings/SettingsPageFrame.h"

#include <utility>

namespace pm {

FramedTab::FramedTab(PMSettingsTab tab, const WindowContext& context, Content makeContent)
    : BasicSettingsTab(tab, context)
    , m_makeContent(std::move(makeContent))
{
}

QWidget* FramedTab::buildPage(QWidget* parent)
{
    auto* frame = new SettingsPageFrame(settingsTab::pageTitle(tab()), settingsTab::description(tab()), parent);
    frame->setContent(m_makeContent(context()));
    return frame;
}

} // namespace pm
