/*
 * Builds what each feedback page needs to send a report or write a mail, anew for every page.
 */
#include "settings/FeedbackTab.h"

#include "app/PreferenceCatalog.h"
#include "base/Preferences.h"
#include "feedback/FeedbackPage.h"

#include <QNetworkAccessManager>

namespace pm {

// The factory is stored before m_network exists. FramedTab calls it only from buildPage, so
// environment() finds the manager made.
FeedbackTab::FeedbackTab(const WindowContext& context)
    : FramedTab(
        PMSettingsTab::feedback, context, [this](const WindowContext&) { return new FeedbackPage(environment()); })
    , m_network(std::make_unique<QNetworkAccessManager>())
{
}

FeedbackTab::~FeedbackTab() = default;

FeedbackEnvironment FeedbackTab::environment()
{
    FeedbackEnvironment env;
    Preferences* preferences = &context().preferences;
    // These lambdas capture the preferences rather than the tab and read at each call, so an
    // address changed while the page is open still counts.
    env.serviceAddress = [preferences] { return catalog::feedbackServiceURL.read(*preferences); };
    env.supportAddress = [preferences] { return catalog::supportEmail.read(*preferences); };
    env.network = m_network.get();
    env.opener = context().opener;
    env.logs = programLogSource();
    env.info = ReportInfo::current();
    return env;
}

} // namespace pm
