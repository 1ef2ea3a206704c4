#include "settings/FeedbackTab.h"

#include "app/PreferenceCatalog.h"
#include "platform/Preferences.h"

namespace pm {

FeedbackTab::FeedbackTab(const WindowContext& context, DesktopOpener* opener)
    : FramedTab(
        PMSettingsTab::feedback, context, [this](const WindowContext&) { return new FeedbackPage(environment()); })
    , m_opener(opener)
{
}

FeedbackTab::~FeedbackTab() = default;

FeedbackEnvironment FeedbackTab::environment()
{
    FeedbackEnvironment env;
    Preferences* preferences = &context().preferences;
    env.serviceAddress = [preferences] { return catalog::feedbackServiceURL.read(*preferences); };
    env.supportAddress = [preferences] { return catalog::supportEmail.read(*preferences); };
    env.network = &m_network;
    env.opener = m_opener;
    env.logs = programLogSource();
    env.info = ReportInfo::current();
    return env;
}

} // namespace pm
