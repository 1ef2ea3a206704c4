#pragma once

#include "feedback/FeedbackForm.h"

#include <QJsonObject>
#include <QString>

#include <functional>

namespace pm {

// What a report says about the program and the machine it runs on.
struct ReportInfo {
    QString appVersion; // "?" when unknown
    QString buildNumber; // "?" when unknown
    QString osVersion;
    QString machineName;

    // This process: the application's version, the distribution and kernel,
    // the computer's host name.
    static ReportInfo current();
};

// The JSON object sent to the service, from the form as it is now: the texts
// trimmed, "attachments" only when there are some, "logs" (asked of `logs`
// at this moment) only for a bug report with the diagnostics switch on.
QJsonObject buildPayload(const FeedbackForm& form, const ReportInfo& info, const std::function<QString()>& logs);

} // namespace pm
