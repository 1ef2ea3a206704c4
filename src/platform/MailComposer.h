#pragma once

#include "base/Result.h"

#include <QFuture>
#include <QString>
#include <QStringList>

#include <memory>

namespace pm {

class ChildProcesses;

// A new message for the user to read, change and send in their mail program.
struct MailDraft {
    QStringList recipients; // plain addresses
    QString subject;
    QString body;
    QStringList attachments; // absolute paths of files
};

// The desktop's mail composer. Nothing is sent by it: the user's mail
// program opens the draft.
class MailComposer {
public:
    virtual ~MailComposer() = default;
    // Whether a composer exists in this session at all.
    virtual bool isAvailable() const = 0;
    // Opens the draft; the future fails naming why when no composer took it
    // (then the caller offers another way). Never blocks the caller.
    virtual QFuture<Status> compose(MailDraft draft) = 0;
};

// xdg-email, given the draft as arguments (never through a shell), run as
// one of `processes`.
std::unique_ptr<MailComposer> makeMailComposer(std::shared_ptr<ChildProcesses> processes);

} // namespace pm
