#pragma once

#include "settings/PageSections.h"

#include <memory>

class QNetworkAccessManager;

namespace pm {

class DesktopOpener;
struct FeedbackEnvironment;

// The settings window's feedback tab. It owns the network manager every
// page of it sends through, so a report sent just before its page went away
// still completes. The addresses are read from the preferences at each
// Send and each mail.
class FeedbackTab final : public FramedTab {
public:
    // `opener` hands the mail fallback to the mail program; may be null.
    FeedbackTab(const WindowContext& context, DesktopOpener* opener);
    ~FeedbackTab() override;

    // What each page is built with.
    FeedbackEnvironment environment();

private:
    DesktopOpener* m_opener;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

} // namespace pm
