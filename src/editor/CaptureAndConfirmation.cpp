/*
 * Supplies the two factories through which the editor sheet makes its trigger capture and its save
 * confirmation without knowing the concrete classes. The capture is wrapped in an adapter that
 * forwards calls down and signals up; the confirmation is built from a request, wired to its close
 * callback and revealed before it is returned. Both factories hold their services by reference, so
 * those services must outlive the factories and what they make.
 */
#include "editor/CaptureAndConfirmation.h"

#include "editor/SaveConfirmation.h"
#include "editor/TriggerCapture.h"

namespace pm {
namespace {

// The capture as the sheet drives it.
class SpokenCapture final : public TriggerCapturing {
public:
    SpokenCapture(
        ListeningControl& listening, SpeechEngine& engine, const Clock& clock, Scheduler& scheduler, QObject* parent)
        : TriggerCapturing(parent)
        , m_capture(listening, engine, clock, scheduler, this)
    {
        // Connected signal to signal: the adapter keeps no state of its own, and isRecording()
        // asks the capture directly.
        connect(&m_capture, &TriggerCapture::recordingChanged, this, &TriggerCapturing::recordingChanged);
        connect(&m_capture, &TriggerCapture::liveTranscriptChanged, this, &TriggerCapturing::transcriptChanged);
        connect(&m_capture, &TriggerCapture::triggerChanged, this, &TriggerCapturing::triggerHeard);
        connect(&m_capture, &TriggerCapture::nothingHeard, this, &TriggerCapturing::nothingHeard);
    }
    bool isRecording() const override { return m_capture.isRecording(); }
    void startRecording() override { m_capture.start(); }
    void stopRecording() override { m_capture.stop(); }

private:
    TriggerCapture m_capture;
};

} // namespace

CaptureFactory spokenTriggerCapture(
    ListeningControl& listening, SpeechEngine& engine, const Clock& clock, Scheduler& scheduler)
{
    return [&listening, &engine, &clock, &scheduler](QObject* parent) -> TriggerCapturing* {
        // Each call makes a new capture and passes the parent on to its base; the factory keeps no
        // pointer to it.
        return new SpokenCapture(listening, engine, clock, scheduler, parent);
    };
}

ConfirmationFactory savedPhraseConfirmation(Scheduler& scheduler)
{
    return [&scheduler](const ConfirmationRequest& request, QWidget* parent) -> QWidget* {
        // Only the form of each step is copied out, in step order, so the confirmation does not
        // depend on the request's steps afterwards.
        std::vector<ActionFormState> forms;
        forms.reserve(request.steps.size());
        for (const ActionStepModel& step : request.steps)
            forms.push_back(step.form);
        auto* confirmation = new SaveConfirmation(
            request.phrase.trigger, std::move(forms), scheduler, parent, nullptr, request.applications.get());
        // The confirmation is also the connection's context, so the callback is dropped with it.
        // It is connected before reveal(), so a close request sent while revealing would not be
        // missed.
        QObject::connect(confirmation, &SaveConfirmation::closeRequested, confirmation, request.close);
        confirmation->reveal();
        return confirmation;
    };
}

} // namespace pm
