#pragma once

#include "hud/LevelSource.h"

namespace pm {

class SpeechEngine;

// The engine's input level as the notch display's level feed. The sink is
// called on the capture thread; once its subscription is reset it is never
// called again, even by a level already on its way.
class EngineLevelSource final : public LevelSource {
public:
    explicit EngineLevelSource(SpeechEngine& engine) : m_engine(engine) {}
    LevelSubscription subscribeLevels(std::function<void(float)> sink) override;

private:
    SpeechEngine& m_engine;
};

} // namespace pm
