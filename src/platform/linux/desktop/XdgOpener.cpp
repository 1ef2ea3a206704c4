#include "DBusCall.h"
#include "ToolOutcome.h"
#include "platform/ChildProcess.h"
#include "platform/DesktopServices.h"
#include "platform/HostWords.h"

#include <QFileInfo>

using namespace std::chrono_literals;

namespace pm {
namespace {

const dbus::Service fileManager{dbus::Service::Bus::session, QStringLiteral("org.freedesktop.FileManager1"),
    QStringLiteral("The file manager service")};

// xdg-open may run the handler in the foreground and wait for it; past
// this, the handler is taken as started and left running.
constexpr std::chrono::milliseconds openerPatience = 5s;

// The one argument is a URL with a scheme, so it can never read as an option.
Status runXdgOpen(const QUrl& url)
{
    const QString tool = findExecutable(QStringLiteral("xdg-open"));
    if (tool.isEmpty())
        return failed(QStringLiteral("the xdg-open command was not found on PATH"));
    ChildProcessRequest r;
    r.program = tool;
    r.arguments = {url.toString(QUrl::FullyEncoded)};
    r.timeout = openerPatience;
    r.killAtTimeout = false;
    r.keepBytes = 16 * 1024;
    return desktopToolStatus(runChildProcess(r), QStringLiteral("xdg-open"));
}

class XdgOpener final : public DesktopOpener {
public:
    Status openUrl(const QUrl& url) override { return runXdgOpen(url); }

    Status openPath(const QString& absolutePath) override { return runXdgOpen(QUrl::fromLocalFile(absolutePath)); }

    // Without a FileManager1 service the item's folder opens instead, so the
    // user still sees where it is.
    Status reveal(const QString& absolutePath) override
    {
        const auto reply = dbus::call(fileManager, QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"),
            {QStringList{QUrl::fromLocalFile(absolutePath).toString(QUrl::FullyEncoded)}, QString()});
        if (reply)
            return succeeded();
        Status folder = openPath(QFileInfo(absolutePath).absolutePath());
        if (folder)
            return folder;
        return failed(QStringLiteral("cannot show the item in the %1: %2; %3")
                          .arg(hostWord(HostWord::fileManager), reply.error(), folder.error()));
    }
};

} // namespace

std::unique_ptr<DesktopOpener> makeDesktopOpener() { return std::make_unique<XdgOpener>(); }

} // namespace pm
