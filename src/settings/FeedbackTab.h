#pragma once

#include "settings/FramedTab.h"

#include <memory>

class QNetworkAccessManager;

namespace pm {

struct FeedbackEnvironment;

// The settings window's feedback tab. It owns the network manager every
// page of it sends through, so a report sent just before its page went away
// still completes. The addresses are read from the preferences at each
// Send and each mail; the mail fallback goes to the window's opener.
class FeedbackTab final : public FramedTab {
public:
    explicit FeedbackTab(const WindowContext& context);
    ~FeedbackTab() override;

    // What each page is built with.
    FeedbackEnvironment environment();

private:
    std::unique_ptr<QNetworkAccessManager> m_network;
};

} // namespace pm
