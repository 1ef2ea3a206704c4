/*
 * Builds a feedback page for the settings window on request, giving it a fresh environment, and
 * passes it through the frame function when there is one.
 */
#include "feedback/FeedbackTab.h"

#include "app/PreferenceCatalog.h"
#include "platform/Preferences.h"

namespace pm {

FeedbackTab::FeedbackTab(const WindowContext& context, DesktopOpener* opener, Frame frame)
    : m_preferences(context.preferences)
    , m_opener(opener)
    , m_frame(std::move(frame))
{
}

FeedbackTab::~FeedbackTab() = default;

FeedbackEnvironment FeedbackTab::environment()
{
    FeedbackEnvironment env;
    // The readers capture the preferences and not the tab, so the preferences have to outlive
    // every copy of them.
    Preferences* preferences = &m_preferences;
    env.serviceAddress = [preferences] { return catalog::feedbackServiceURL.read(*preferences); };
    env.supportAddress = [preferences] { return catalog::supportEmail.read(*preferences); };
    env.network = &m_network;
    env.opener = m_opener;
    env.logs = programLogSource();
    env.info = ReportInfo::current();
    env.showsHeader = !m_frame;
    return env;
}

QWidget* FeedbackTab::buildPage(QWidget* parent)
{
    if (!m_frame)
        return new FeedbackPage(environment(), parent);
    // The page starts without a parent; the frame function receives it together with the parent
    // meant for the result.
    return m_frame(new FeedbackPage(environment()), parent);
}

} // namespace pm
