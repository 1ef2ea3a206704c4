#include "DBusCall.h"
#include "ToolOutcome.h"
#include "base/AppLog.h"
#include "base/Logger.h"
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

const Logger& openerLog()
{
    static const Logger logger(QString::fromLatin1(appLog::subsystem), QStringLiteral("opener"));
    return logger;
}

// What the user is told when nothing opened `url`: a short sentence. The
// tool's own output (a page of "x-www-browser: not found" lines) is for the
// log only.
QString openFailure(const QUrl& url, bool handlerMissing)
{
    const QString shown = url.isLocalFile() ? url.toLocalFile() : url.toDisplayString();
    if (!handlerMissing)
        return QStringLiteral("Couldn't open %1").arg(shown);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return QStringLiteral("No web browser is installed");
    if (scheme == QLatin1String("mailto"))
        return QStringLiteral("No mail program is installed");
    if (url.isLocalFile())
        return QFileInfo(shown).isDir() ? QStringLiteral("No %1 is installed").arg(hostWord(HostWord::fileManager))
                                        : QStringLiteral("No program to open %1 is installed").arg(shown);
    return QStringLiteral("No program for %1 links is installed").arg(scheme);
}

// The one argument is a URL with a scheme, so it can never read as an option.
Status runXdgOpen(const QUrl& url)
{
    const QString tool = findExecutable(QStringLiteral("xdg-open"));
    if (tool.isEmpty()) {
        openerLog().error("Opening a link: the xdg-open command was not found on PATH");
        return failed(openFailure(url, true));
    }
    ChildProcessRequest r;
    r.program = tool;
    r.arguments = {url.toString(QUrl::FullyEncoded)};
    r.timeout = openerPatience;
    r.killAtTimeout = false;
    r.keepBytes = 16 * 1024;
    const ChildProcessOutcome out = runChildProcess(r);
    Status status = desktopToolStatus(out, QStringLiteral("xdg-open"));
    if (status)
        return status;
    openerLog().error("Opening a link failed: %1", {pub(status.error())});
    // xdg-open's exit code 3: no program for this kind of address.
    return failed(openFailure(url, out.ending == ChildProcessOutcome::Ending::exited && out.exitCode == 3));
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
        openerLog().error("Showing an item: %1; %2", {pub(reply.error()), pub(folder.error())});
        return failed(QStringLiteral("Couldn't show %1 in the %2").arg(absolutePath, hostWord(HostWord::fileManager)));
    }
};

} // namespace

std::unique_ptr<DesktopOpener> makeDesktopOpener() { return std::make_unique<XdgOpener>(); }

} // namespace pm
