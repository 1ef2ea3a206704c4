#pragma once

#include "app/AppFakes.h"
#include "app/ListeningControl.h"

namespace pm::test {

// Listening as the wizard sees it: a start is counted and turns it on.
class FakeListening final : public ListeningControl {
public:
    bool isListening() const override { return listening; }
    const SpeechState& lastState() const override { return m_state; }
    void toggleListening() override { listening = !listening; }
    void startListening() override
    {
        ++starts;
        listening = true;
    }
    void stopListening() override { listening = false; }
    void beginPhraseRecording() override {}
    void endPhraseRecording() override {}
    void reset()
    {
        listening = false;
        starts = 0;
    }

    bool listening = false;
    int starts = 0;

private:
    SpeechState m_state = SpeechState::idle();
};

} // namespace pm::test
