#pragma once

#include "core/Phrase.h"

#include <optional>

namespace pm {

// The matcher's hold-back notice: `started` with the phrase held back while a
// longer trigger could still be completed, or `cleared` when that ends.
struct PendingMatchEvent {
    std::optional<Phrase> phrase; // absent means cleared

    static PendingMatchEvent started(Phrase p) { return {std::move(p)}; }
    static PendingMatchEvent cleared() { return {}; }
    bool isStarted() const { return phrase.has_value(); }
    friend bool operator==(const PendingMatchEvent& a, const PendingMatchEvent& b) { return a.phrase == b.phrase; }
};

} // namespace pm
