/*
 * Puts the free functions of pm::apps behind the ApplicationCatalog interface; the class holds no
 * state of its own, so visible() and find() look at the folders again on each call.
 */
#include "platform/Applications.h"

namespace pm {

namespace {

class XdgApplicationCatalog final : public ApplicationCatalog {
public:
    std::vector<DesktopEntry> visible() const override { return apps::visibleApplications(); }
    std::optional<DesktopEntry> find(const QString& id) const override { return apps::findDesktopEntry(id); }
    Result<QStringList> commandLine(const DesktopEntry& entry) const override { return apps::execArguments(entry); }
    Result<qint64> launch(const DesktopEntry& entry) const override { return apps::launchDetached(entry); }
};

} // namespace

std::shared_ptr<ApplicationCatalog> makeApplicationCatalog() { return std::make_shared<XdgApplicationCatalog>(); }

} // namespace pm
