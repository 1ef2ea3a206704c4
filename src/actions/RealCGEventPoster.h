#pragma once

#include "actions/CGEventPosting.h"
#include "actions/KeyChords.h"

#include <memory>
#include <mutex>

namespace pm {

class KeyInjector;

// The production poster of shortcuts and desktop chords through the
// session's synthetic keyboard. One combination at a time: concurrent calls
// wait for each other, so two combinations never interleave.
class RealCGEventPoster final : public CGEventPosting, public KeyChordPosting {
public:
    explicit RealCGEventPoster(std::unique_ptr<KeyInjector> injector);
    ~RealCGEventPoster() override;
    RealCGEventPoster(const RealCGEventPoster&) = delete;
    RealCGEventPoster& operator=(const RealCGEventPoster&) = delete;

    bool isTrusted() override;
    ActionResult post(std::uint16_t keyCode, ModifierSet modifiers) override;
    ActionResult postChord(const QString& chord) override;

private:
    std::mutex m_mutex;
    std::unique_ptr<KeyInjector> m_injector;
};

} // namespace pm
