#pragma once

#include "app/PermissionManager.h"

#include <functional>
#include <memory>

namespace pm {

class Preferences;
class SpeechRecognizer;

// The permissions on this host: there are no system prompts, so the user's
// answer is stored by us, and a permission counts as granted only while its
// capability really works.
//   microphone: the stored answer, and a capture source exists;
//   speech: the recogniser's authorization (its stored consent and its
//           model files);
//   event posting: synthetic input can be posted on this session.
class HostPermissions final : public PermissionHost {
public:
    struct Probes {
        std::function<bool()> captureSourceExists;
        std::shared_ptr<SpeechRecognizer> recognizer; // none: speech is restricted
        std::function<bool()> canPostEvents;
        std::function<QString()> postEventsWay;
        std::function<QString()> postEventsHelp;
        std::function<void(std::function<void(bool)>)> askToPostEvents; // none: nothing to ask
    };

    HostPermissions(Preferences& preferences, Probes probes);

    PermissionStatus microphoneStatus() const override;
    PermissionStatus speechStatus() const override;
    bool canPostEvents() const override;
    QString postEventsWay() const override;
    QString postEventsHelp() const override;
    void askToPostEvents(std::function<void(bool)> done) override;
    void setMicrophoneConsent(bool agreed) override;
    void setSpeechConsent(bool agreed) override;
    QString unavailableReason(PermissionKind kind) const override;
    bool asksAgainAfterRefusal() const override { return true; }

private:
    Preferences& m_preferences;
    Probes m_probes;
};

} // namespace pm
