#pragma once

#include "feedback/FeedbackCategory.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace pm {

// One screenshot: the image as loaded (the thumbnail) and the scaled JPEG
// that is sent. Compared by id.
struct Attachment {
    QUuid id;
    QImage preview;
    QByteArray jpegData;
    friend bool operator==(const Attachment& a, const Attachment& b) { return a.id == b.id; }
};

enum class SendState { idle, sending, sent };

// User-perceived characters (grapheme clusters): an emoji or a letter with a
// combining accent is one.
int userCharacterCount(const QString& text);
// The first `count` user-perceived characters, never half of one.
QString firstUserCharacters(const QString& text, int count);
// Without white space and line breaks at either end.
QString trimmedText(const QString& text);

// The feedback page's state, as plain values; the page shows it and its
// operations change it.
struct FeedbackForm {
    static constexpr int maxAttachments = 3;
    static constexpr int maxImageDimension = 1280;
    static constexpr double jpegQuality = 0.7;
    static constexpr int messageMin = 10;
    static constexpr int messageMax = 2000;

    FeedbackCategory category = FeedbackCategory::bug;
    QString subject;
    QString message;
    QString email;
    bool includeLogs = true;
    std::vector<Attachment> attachments;
    bool isDraggingOver = false;
    SendState sendState = SendState::idle;
    std::optional<QString> errorMessage;

    // Counted on the message as typed, untrimmed.
    int messageCount() const { return userCharacterCount(message); }
    bool messageTooLong() const { return messageCount() > messageMax; }
    bool canSend() const;
    // A bug report with the diagnostics switch on carries the log excerpt.
    bool carriesLogs() const { return category == FeedbackCategory::bug && includeLogs; }
    int freeSlots() const { return maxAttachments - static_cast<int>(attachments.size()); }

    // "Send another": empties the text and the screenshots; the category, the
    // reply address and the diagnostics switch stay.
    void reset();
    // Appends unless the limit is reached; checked again here because loads
    // that finish together may each have seen a free slot.
    bool appendAttachment(const QImage& preview, const QByteArray& jpegData);
    void removeAttachment(const QUuid& id);
};

} // namespace pm
