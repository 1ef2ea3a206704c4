/*
 * Answers what the program may do on this host, from a stored preference and a set of probes.
 * Consent to the microphone is kept in the preferences, consent to speech is kept by the
 * recogniser, and the posting of events is left wholly to the probes. Probes may be absent, and
 * the queries then give a fixed answer. Nothing is cached, so each query shows the state at that
 * moment.
 */
#include "app/HostPermissions.h"

#include "app/PreferenceCatalog.h"
#include "base/Preferences.h"
#include "platform/SpeechRecognizer.h"

namespace pm {

HostPermissions::HostPermissions(Preferences& preferences, Probes probes)
    : m_preferences(preferences)
    , m_probes(std::move(probes))
{
}

PermissionStatus HostPermissions::microphoneStatus() const
{
    // The entry's presence is tested first, because a yes or no alone cannot tell a question never
    // asked from one refused.
    if (!m_preferences.contains(catalog::microphoneConsent.name()))
        return PermissionStatus::notRequested;
    if (!catalog::microphoneConsent.read(m_preferences))
        return PermissionStatus::denied;
    // The probe runs only after consent. Consent without a capture source gives restricted, so
    // unplugging the microphone shows at the next query.
    const bool works = m_probes.captureSourceExists && m_probes.captureSourceExists();
    return works ? PermissionStatus::granted : PermissionStatus::restricted;
}

PermissionStatus HostPermissions::speechStatus() const
{
    if (!m_probes.recognizer)
        return PermissionStatus::restricted;
    switch (m_probes.recognizer->authorization()) {
    case SpeechAuthorization::notDetermined:
        return PermissionStatus::notRequested;
    case SpeechAuthorization::denied:
        return PermissionStatus::denied;
    case SpeechAuthorization::restricted:
        return PermissionStatus::restricted;
    case SpeechAuthorization::authorized:
        return PermissionStatus::granted;
    }
    // Reached only by a value outside the enumerators.
    return PermissionStatus::notRequested;
}

bool HostPermissions::canPostEvents() const { return m_probes.canPostEvents && m_probes.canPostEvents(); }

QString HostPermissions::postEventsWay() const { return m_probes.postEventsWay ? m_probes.postEventsWay() : QString(); }

QString HostPermissions::postEventsHelp() const
{
    return m_probes.postEventsHelp ? m_probes.postEventsHelp() : QString();
}

void HostPermissions::askToPostEvents(std::function<void(bool)> done)
{
    if (m_probes.askToPostEvents)
        m_probes.askToPostEvents(std::move(done));
    else
        done(canPostEvents());
}

// A refusal is written too; that is what turns notRequested into denied.
void HostPermissions::setMicrophoneConsent(bool agreed) { catalog::microphoneConsent.write(m_preferences, agreed); }

void HostPermissions::setSpeechConsent(bool agreed)
{
    if (m_probes.recognizer)
        m_probes.recognizer->setConsent(agreed);
}

QString HostPermissions::unavailableReason(PermissionKind kind) const
{
    switch (kind) {
    case PermissionKind::microphone:
        // Returned without looking for a microphone, so this text fits only when
        // microphoneStatus() is restricted.
        return QStringLiteral("No microphone found — connect one, then press Start.");
    case PermissionKind::speech:
        return m_probes.recognizer ? m_probes.recognizer->unavailableReason()
                                   : QStringLiteral("Speech recognizer unavailable");
    case PermissionKind::accessibility:
        return {};
    }
    return {};
}

} // namespace pm
