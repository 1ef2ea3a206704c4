#include "ToolOutcome.h"
#include "platform/ChildProcess.h"
#include "platform/MailComposer.h"

#include <QFileInfo>
#include <QRegularExpression>

using namespace std::chrono_literals;

namespace pm {
namespace {

// xdg-email may wait in the foreground for the mail program; past this the
// draft is taken as open and the program left running.
constexpr std::chrono::milliseconds composerPatience = 5s;

// A plain address only: nothing that the tool could read as an option or
// as more than one recipient.
bool isPlainAddress(const QString& address)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._%+][A-Za-z0-9._%+-]*@[A-Za-z0-9.-]+$"));
    return plain.match(address).hasMatch();
}

class XdgEmailComposer final : public MailComposer {
public:
    explicit XdgEmailComposer(std::shared_ptr<ChildProcesses> processes) : m_processes(std::move(processes)) {}

    bool isAvailable() const override { return !findExecutable(QStringLiteral("xdg-email")).isEmpty(); }

    QFuture<Status> compose(MailDraft draft) override
    {
        ChildProcessRequest r;
        r.program = QStringLiteral("xdg-email");
        r.arguments = {QStringLiteral("--utf8")};
        if (!draft.subject.isEmpty())
            r.arguments << QStringLiteral("--subject") << draft.subject;
        if (!draft.body.isEmpty())
            r.arguments << QStringLiteral("--body") << draft.body;
        for (const QString& file : draft.attachments) {
            if (!QFileInfo(file).isAbsolute())
                return QtFuture::makeReadyFuture(
                    failed(QStringLiteral("The attachment %1 is not an absolute path").arg(file)));
            r.arguments << QStringLiteral("--attach") << file;
        }
        for (const QString& address : draft.recipients) {
            if (!isPlainAddress(address))
                return QtFuture::makeReadyFuture(failed(QStringLiteral("%1 is not a mail address").arg(address)));
            r.arguments << address;
        }
        r.timeout = composerPatience;
        r.killAtTimeout = false;
        r.keepBytes = 16 * 1024;
        return m_processes->start(std::move(r)).then([](const ChildProcessOutcome& out) {
            return desktopToolStatus(out, QStringLiteral("xdg-email"));
        });
    }

private:
    std::shared_ptr<ChildProcesses> m_processes;
};

} // namespace

std::unique_ptr<MailComposer> makeMailComposer(std::shared_ptr<ChildProcesses> processes)
{
    return std::make_unique<XdgEmailComposer>(std::move(processes));
}

} // namespace pm
