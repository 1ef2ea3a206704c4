#include "actions/ScriptRuns.h"

#include "actions/ActionErrorText.h"

#include <QStringDecoder>

namespace pm {
namespace {

// Error output is shown on the notch display: a short tail is enough.
constexpr qsizetype keptOutput = 64 * 1024;

QString seconds(std::chrono::milliseconds d)
{
    return QString::number(static_cast<double>(d.count()) / 1000.0, 'g', 6);
}

// Strict UTF-8: none when the bytes are not valid text.
std::optional<QString> decodeUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

ChildProcessRequest scriptRequest(const QString& source, std::chrono::milliseconds timeout)
{
    ChildProcessRequest r;
    r.program = QStringLiteral("/bin/sh");
    // $0 is what sh names in its own messages: "script: 1: foo: not found".
    r.arguments = {QStringLiteral("-c"), source, QStringLiteral("script")};
    r.timeout = timeout;
    r.keepBytes = keptOutput;
    return r;
}

ActionResult scriptResult(const ChildProcessOutcome& outcome, std::chrono::milliseconds timeout)
{
    using Ending = ChildProcessOutcome::Ending;
    switch (outcome.ending) {
    case Ending::notStarted:
        return failureText(outcome.error);
    case Ending::timedOut:
    case Ending::leftRunning:
        return failureText(QStringLiteral("Script timed out after %1s").arg(seconds(timeout)));
    case Ending::signalled:
        return failureText(QStringLiteral("Script was killed by signal %1").arg(outcome.signal));
    case Ending::exited:
        break;
    }
    if (outcome.exitCode == 0)
        return ActionResult::success();
    const QString err = QString::fromUtf8(outcome.standardError).trimmed();
    if (!err.isEmpty())
        return failureText(err);
    return failureText(QStringLiteral("Script failed with exit code %1").arg(outcome.exitCode));
}

ChildProcessRequest shortcutRequest(const QString& name, std::chrono::milliseconds timeout, const QString& searchPath)
{
    ChildProcessRequest r;
    r.program = QStringLiteral("shortcuts");
    r.arguments = {QStringLiteral("run"), name};
    r.searchPath = searchPath;
    r.timeout = timeout;
    r.keepBytes = keptOutput;
    return r;
}

ActionResult shortcutResult(const ChildProcessOutcome& outcome, const QString& name)
{
    using Ending = ChildProcessOutcome::Ending;
    switch (outcome.ending) {
    case Ending::notStarted:
        return failureText(outcome.error);
    case Ending::timedOut:
    case Ending::leftRunning:
        return failureText(QStringLiteral("Shortcut '%1' timed out").arg(name));
    case Ending::signalled:
        return failureText(
            QStringLiteral("Shortcut '%1' was killed by signal %2").arg(name, QString::number(outcome.signal)));
    case Ending::exited:
        break;
    }
    if (outcome.exitCode == 0)
        return ActionResult::success();
    // The tool's own explanation, exactly as written.
    const auto err = decodeUtf8(outcome.standardError);
    if (err && !err->isEmpty())
        return failureText(*err);
    return failureText(
        QStringLiteral("Shortcut '%1' failed with exit code %2").arg(name, QString::number(outcome.exitCode)));
}

} // namespace pm
