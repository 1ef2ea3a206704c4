#pragma once

#include "app/SettingsTab.h"
#include "app/WindowContext.h"
#include "feedback/FeedbackPage.h"

#include <QNetworkAccessManager>

#include <functional>
#include <memory>

namespace pm {

class DesktopOpener;

// The settings window's feedback tab. It owns the network manager every
// page of it sends through, so a report sent just before its page went away
// still completes. The addresses are read from the preferences at each
// Send and each mail.
class FeedbackTab final : public SettingsTab {
public:
    // Puts a page's content into the window's page frame (title bar, rule);
    // without one the page draws its own.
    using Frame = std::function<QWidget*(QWidget* content, QWidget* parent)>;

    // `opener` hands the mail fallback to the mail program; may be null.
    FeedbackTab(const WindowContext& context, DesktopOpener* opener, Frame frame = {});
    ~FeedbackTab() override;

    QString title() const override { return QStringLiteral("Feedback"); }
    QString symbolName() const override { return QStringLiteral("bubble.left.and.exclamationmark.bubble.right"); }
    QWidget* buildPage(QWidget* parent) override;

    // What each page is built with.
    FeedbackEnvironment environment();

private:
    Preferences& m_preferences;
    DesktopOpener* m_opener;
    Frame m_frame;
    QNetworkAccessManager m_network;
};

} // namespace pm
