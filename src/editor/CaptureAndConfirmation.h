#pragma once

#include "editor/PhraseEditorOptions.h"

namespace pm {

class Clock;
class ListeningControl;
class Scheduler;
class SpeechEngine;

// The sheet's capture and confirmation made of the editor's own: the spoken
// trigger capture over the program's listening and engine, and the save
// confirmation with its demonstration.
CaptureFactory spokenTriggerCapture(
    ListeningControl& listening, SpeechEngine& engine, const Clock& clock, Scheduler& scheduler);
ConfirmationFactory savedPhraseConfirmation(Scheduler& scheduler);

} // namespace pm
