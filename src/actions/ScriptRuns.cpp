#include "actions/ScriptRuns.h"

#include "actions/ActionErrorText.h"

#include <QStringDecoder>
#include <QStringList>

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

// What the display shows of a failed script's error output: its first line
// or two. None when the bytes are not text (not UTF-8, or control codes such
// as terminal escapes), which would show as garbage.
std::optional<QString> firstLines(const QByteArray& bytes)
{
    const std::optional<QString> text = decodeUtf8(bytes);
    if (!text)
        return std::nullopt;
    for (const QChar c : *text) {
        if (c.category() == QChar::Other_Control && c != QLatin1Char('\n') && c != QLatin1Char('\t')
            && c != QLatin1Char('\r'))
            return std::nullopt;
        if (c.category() == QChar::Other_Format)
            return std::nullopt; // direction overrides and the like
    }
    QStringList lines;
    for (const QString& line : text->split(QLatin1Char('\n'))) {
        const QString trimmed = line.simplified();
        if (!trimmed.isEmpty())
            lines.append(trimmed);
        if (lines.size() == 2)
            break;
    }
    return lines.join(QLatin1Char(' '));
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
    // Only the end of a longer output is kept: its first line is cut.
    QByteArray kept = outcome.standardError;
    if (kept.size() >= keptOutput)
        kept = kept.mid(kept.indexOf('\n') + 1);
    const std::optional<QString> err = firstLines(kept);
    if (err && !err->isEmpty())
        return failureText(*err);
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
