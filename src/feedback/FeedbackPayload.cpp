/*
 * Turns the filled-in form and the facts about this machine into the JSON a report is sent as. The
 * machine facts are gathered separately from the form, so buildPayload only copies them in, while
 * the form's texts, screenshots and log lines are read during the call.
 */
#include "feedback/FeedbackPayload.h"

#include "app/BuildInfo.h"
#include "platform/HostWords.h"

#include <QJsonArray>
#include <QSysInfo>

namespace pm {

namespace {

QString orUnknown(const QString& value) { return value.isEmpty() ? QStringLiteral("?") : value; }

} // namespace

ReportInfo ReportInfo::current()
{
    ReportInfo info;
    info.appVersion = orUnknown(buildInfo::version());
    info.buildNumber = orUnknown(buildInfo::buildNumber());
    info.osVersion
        = QSysInfo::prettyProductName() + QStringLiteral(" (kernel ") + QSysInfo::kernelVersion() + QLatin1Char(')');
    // An empty host name is replaced by a generic computer name, not by the "?" used for the
    // version and build number.
    const QString host = QSysInfo::machineHostName();
    info.machineName = host.isEmpty() ? hostWord(HostWord::genericComputerName) : host;
    return info;
}

QJsonObject buildPayload(const FeedbackForm& form, const ReportInfo& info, const std::function<QString()>& logs)
{
    // These eight keys are present in every report; a form without an email address sends an empty
    // string there.
    QJsonObject payload{
        {QStringLiteral("category"), rawValue(form.category)},
        {QStringLiteral("subject"), trimmedText(form.subject)},
        {QStringLiteral("message"), trimmedText(form.message)},
        {QStringLiteral("email"), trimmedText(form.email)},
        {QStringLiteral("app_version"), info.appVersion},
        {QStringLiteral("build_number"), info.buildNumber},
        {QStringLiteral("os_version"), info.osVersion},
        {QStringLiteral("machine_name"), info.machineName},
    };
    if (!form.attachments.empty()) {
        QJsonArray attachments;
        for (const Attachment& a : form.attachments) {
            // Base64 makes four characters of every three bytes, so a 300,000-byte picture adds
            // 400,000 characters to the body.
            attachments.append(QJsonObject{
                {QStringLiteral("filename"),
                    QString(a.id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".jpg"))},
                {QStringLiteral("content_type"), QStringLiteral("image/jpeg")},
                {QStringLiteral("data_base64"), QString::fromLatin1(a.jpegData.toBase64())},
            });
        }
        payload.insert(QStringLiteral("attachments"), attachments);
    }
    // Calling an empty std::function throws, so without a log source the key is left out.
    if (form.carriesLogs() && logs)
        payload.insert(QStringLiteral("logs"), logs());
    return payload;
}

} // namespace pm
