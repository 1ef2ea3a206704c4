#pragma once

#include "feedback/FeedbackForm.h"
#include "feedback/FeedbackPayload.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace pm {

// The report as a message for the mail program: the subject and body, and
// the mailto address the desktop's opener is handed.
struct FeedbackMail {
    QString subject;
    QString body;
};

// The longest single argument the kernel passes to a program, less its
// terminating NUL: the opener hands the whole mailto URL on as one.
inline constexpr qsizetype openerArgumentLimit = 128 * 1024 - 1;

// `logs` is the excerpt, used only for a bug report with the diagnostics
// switch on.
FeedbackMail mailDraft(const FeedbackForm& form, const ReportInfo& info, const QString& logs);

// mailto:<address>?subject=…&body=…, every reserved character percent-encoded.
QUrl mailtoUrl(const QString& address, const FeedbackMail& draft);

// The URL for `form`, at most `limit` bytes long as handed to the opener:
// when the excerpt makes it longer, its oldest lines are left out, with a
// line that says how many, until it fits. Nothing else is cut. None when the
// address does not make a URL.
std::optional<QUrl> fittedMailtoUrl(const QString& address, const FeedbackForm& form, const ReportInfo& info,
    const QString& logs, qsizetype limit = openerArgumentLimit);

} // namespace pm
