#pragma once

#include "actions/CGEventPosting.h"
#include "actions/KeyChords.h"

#include <QString>

#include <memory>
#include <mutex>

namespace pm {

class KeyInjector;

// The production poster of shortcuts and desktop chords through the
// session's synthetic keyboard. One combination at a time: concurrent posts
// wait for each other, so two combinations never interleave. The questions
// (isTrusted, way, unavailableReason) never wait for a post, which may wait
// for the user's answer to the desktop: while one runs they answer as of the
// last one.
class RealCGEventPoster final : public CGEventPosting, public KeyChordPosting {
public:
    explicit RealCGEventPoster(std::unique_ptr<KeyInjector> injector);
    ~RealCGEventPoster() override;
    RealCGEventPoster(const RealCGEventPoster&) = delete;
    RealCGEventPoster& operator=(const RealCGEventPoster&) = delete;

    bool isTrusted() override;
    // Which way the keys go, and why they cannot (empty while they can).
    QString way();
    QString unavailableReason();
    QString deniedReason() override;
    // Asks the desktop again where it asks before keys may be posted; may
    // wait for the user's answer, so not on the GUI thread.
    bool askAgain();
    ActionResult post(std::uint16_t keyCode, ModifierSet modifiers) override;
    ActionResult postChord(const QString& chord) override;

private:
    struct State {
        bool trusted = false;
        QString way;
        QString reason;
        QString brief;
    };
    // The injector's answers, asked now when no post runs, else as last asked.
    State state();
    void noteState(); // m_mutex held
    ActionResult postLocked(std::uint16_t keyCode, ModifierSet modifiers);
    ActionResult postChordLocked(const QString& chord);

    std::mutex m_mutex;
    std::unique_ptr<KeyInjector> m_injector;
    std::mutex m_stateMutex;
    State m_state;
};

} // namespace pm
