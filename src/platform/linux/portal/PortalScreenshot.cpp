/*
 * Grabs the screen by asking the desktop's Screenshot portal over D-Bus, and passes display sleep
 * on to another ScreenControl. A grab is one blocking request() whose Reply is sorted in order:
 * refused, no portal, failed, and only then the `uri` result that names the picture file. Each way
 * out gives either a loaded image or a message for the user. The token counter is shared by all
 * instances in the process.
 */
#include "platform/linux/portal/PortalScreenshot.h"

#include "platform/linux/portal/PortalRequest.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <atomic>

namespace pm::portal {
namespace {

const QString screenshotInterface = QStringLiteral("org.freedesktop.portal.Screenshot");

class PortalScreenControl final : public ScreenControl {
public:
    PortalScreenControl(
        std::unique_ptr<ScreenControl> others, const QDBusConnection& bus, std::chrono::milliseconds timeout)
        : m_others(std::move(others))
        , m_bus(bus)
        , m_timeout(timeout)
    {
    }

    Result<QImage> grabFullScreen() override
    {
        using R = Result<QImage>;
        if (!m_bus.isConnected())
            return R::failure(QStringLiteral("There is no session bus to reach the desktop's screenshot portal"));
        static std::atomic<int> tokens{0};
        // Counts up before use, so grabs from several instances or threads get different request
        // paths; the first is number 1.
        const QString token = QStringLiteral("parlomatic_shot%1").arg(++tokens);
        const Reply reply = request(m_bus, screenshotInterface, QStringLiteral("Screenshot"), {QString()},
            {{QStringLiteral("interactive"), false}, {QStringLiteral("modal"), false}}, token, m_timeout);
        if (reply.answer == Answer::refused) {
            // A time-out also comes back as refused; only this exact text tells it from the user's
            // no.
            return R::failure(reply.error == QLatin1String("no answer came")
                    ? QStringLiteral("The desktop did not answer the screenshot request")
                    : QStringLiteral("The desktop did not allow the screenshot"));
        }
        if (reply.noPortal) {
            return R::failure(QStringLiteral("This desktop has no screenshot portal (the xdg-desktop-portal package "
                                             "and the one for the desktop: -gnome, -kde or -wlr)"));
        }
        if (reply.answer == Answer::failed)
            return R::failure(QStringLiteral("The desktop's screenshot portal failed: %1").arg(reply.error));
        const QUrl uri(reply.results.value(QStringLiteral("uri")).toString());
        // A missing `uri` becomes an empty QUrl, which is not a local file, so it ends here too.
        if (!uri.isLocalFile())
            return R::failure(QStringLiteral("The screenshot portal gave no file"));
        const QString file = uri.toLocalFile();
        QImage image(file);
        if (image.isNull())
            return R::failure(QStringLiteral("Cannot read the screenshot the desktop made (%1)").arg(file));
        // The pixels are in memory by now; a file that could not be read is left where it is.
        QFile::remove(file);
        return image;
    }

    Status sleepDisplays() override
    {
        if (!m_others)
            return failed(QStringLiteral("Display sleep is not available on this desktop"));
        return m_others->sleepDisplays();
    }

private:
    std::unique_ptr<ScreenControl> m_others;
    QDBusConnection m_bus;
    std::chrono::milliseconds m_timeout;
};

} // namespace

std::unique_ptr<ScreenControl> makePortalScreenControl(
    std::unique_ptr<ScreenControl> others, const QDBusConnection& bus, std::chrono::milliseconds answerTimeout)
{
    return std::make_unique<PortalScreenControl>(std::move(others), bus, answerTimeout);
}

} // namespace pm::portal
