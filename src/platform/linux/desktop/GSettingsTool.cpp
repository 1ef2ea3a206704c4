/*
 * Reads and writes GSettings keys by running the gsettings command and interpreting its exit and
 * output. runTool() starts the process and sorts its endings into output or an error text; get(),
 * set() and setAndVerify() build on it.
 */
#include "GSettingsTool.h"

#include "platform/ChildProcess.h"

using namespace std::chrono_literals;

namespace pm::gsettings {
namespace {

Result<QString> runTool(const QStringList& args)
{
    const QString tool = findExecutable(QStringLiteral("gsettings"));
    if (tool.isEmpty())
        return Result<QString>::failure(QStringLiteral("the gsettings command was not found on PATH"));
    ChildProcessRequest request;
    request.program = tool;
    request.arguments = args;
    request.timeout = 5s;
    request.keepBytes = 64 * 1024;
    const ChildProcessOutcome out = runChildProcess(request);
    if (out.ending == ChildProcessOutcome::Ending::notStarted)
        return Result<QString>::failure(out.error);
    if (out.ending == ChildProcessOutcome::Ending::timedOut)
        return Result<QString>::failure(QStringLiteral("gsettings did not answer"));
    if (!out.succeeded()) {
        // The tool's own message is preferred; the exit code is named only when it wrote nothing
        // to standard error.
        const QString err = QString::fromUtf8(out.standardError).trimmed();
        return Result<QString>::failure(
            err.isEmpty() ? QStringLiteral("gsettings failed with exit code %1").arg(out.exitCode) : err);
    }
    // The tool ends its output with a newline. It has to go here, because unquoted() looks at the
    // last character.
    return QString::fromUtf8(out.standardOutput).trimmed();
}

QString unquoted(QString value)
{
    // The size check leaves a lone quote alone, which both starts and ends with one. 'prefer-dark'
    // loses its quotes, while true and ['/a/'] stay as they are.
    if (value.size() >= 2 && value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')))
        return value.mid(1, value.size() - 2);
    return value;
}

} // namespace

Result<QString> get(const QString& schema, const QString& key)
{
    auto out = runTool({QStringLiteral("get"), schema, key});
    if (!out)
        return out;
    return unquoted(*out);
}

Status set(const QString& schema, const QString& key, const QString& value)
{
    const auto out = runTool({QStringLiteral("set"), schema, key, value});
    return out ? succeeded() : failed(out.error());
}

Status setAndVerify(const QString& schema, const QString& key, const QString& value)
{
    if (Status s = set(schema, key, value); !s)
        return s;
    const auto now = get(schema, key);
    if (!now)
        return failed(now.error());
    // get() gives the text as the tool prints it, so a list must be passed in that form:
    // ['/a/','/b/'] would read back with a space after the comma and count as not kept. Strings
    // may come with or without their quotes.
    if (*now != unquoted(value))
        return failed(
            QStringLiteral("the desktop did not keep %1 %2 (no settings backend that stores it)").arg(schema, key));
    return succeeded();
}

} // namespace pm::gsettings
