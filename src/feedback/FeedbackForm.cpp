/*
 * Measures text in the characters a user sees and applies the changes and limits of the feedback
 * form's state.
 */
#include "feedback/FeedbackForm.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace pm {

int userCharacterCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // The finder returns -1 past the end, at once for an empty text, which then counts as 0.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QString firstUserCharacters(const QString& text, int count)
{
    if (count <= 0)
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int taken = 0; taken < count; ++taken) {
        const qsizetype next = finder.toNextBoundary();
        // The text is shorter than asked for; end stays at its last boundary, so all of it is
        // returned.
        if (next < 0)
            break;
        end = next;
    }
    return text.left(end);
}

QString trimmedText(const QString& text) { return text.trimmed(); }

bool FeedbackForm::canSend() const
{
    const int count = messageCount();
    // Messages of 10 and 2000 characters pass, those of 9 and 2001 do not.
    return count >= messageMin && count <= messageMax && sendState != SendState::sending;
}

void FeedbackForm::reset()
{
    message.clear();
    subject.clear();
    attachments.clear();
    sendState = SendState::idle;
    errorMessage.reset();
}

bool FeedbackForm::appendAttachment(const QImage& preview, const QByteArray& jpegData)
{
    if (freeSlots() < 1)
        return false;
    attachments.push_back({QUuid::createUuid(), preview, jpegData});
    return true;
}

void FeedbackForm::removeAttachment(const QUuid& id)
{
    std::erase_if(attachments, [&id](const Attachment& a) { return a.id == id; });
}

} // namespace pm
