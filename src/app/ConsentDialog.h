#pragma once

#include "app/PermissionManager.h"

namespace pm {

// The question the program asks before it records or recognises speech: a
// dialog of our own, since this host has no system prompt. The microphone
// and speech recognition asked together are one question. One question is
// open at a time; the manager joins overlapping requests before they get here.
class ConsentDialog final : public ConsentPrompt {
public:
    void ask(const QList<PermissionKind>& kinds, std::function<void(bool agreed)> answer) override;

    // The dialog's text (title, then the explanation).
    static QString title(const QList<PermissionKind>& kinds);
    static QString explanation(const QList<PermissionKind>& kinds);
    static QString title(PermissionKind kind);
    static QString explanation(PermissionKind kind);
};

} // namespace pm
