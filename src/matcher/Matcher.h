#pragma once

#include "core/EngineTypes.h"
#include "core/EventStream.h"
#include "matcher/PendingMatchEvent.h"

#include <optional>

namespace pm {

// Turns recognised text into match events. Both streams have one consumer,
// the coordinator.
class Matcher {
public:
    virtual ~Matcher() = default;
    virtual EventStream<MatchEvent>& events() = 0;
    virtual EventStream<PendingMatchEvent>& pendingEvents() = 0;
    // Evaluates one result and returns the event it fires, without putting it
    // on events().
    virtual std::optional<MatchEvent> evaluate(const RecognizedText& text) = 0;
};

} // namespace pm
