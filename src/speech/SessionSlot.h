#pragma once

#include "platform/SpeechRecognizer.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace pm {

// The session that receives captured audio: replaced on the main thread,
// appended to on the capture thread, under one lock. The capture thread
// never keeps a reference, so a session is always released on the main
// thread. Audio that arrives while no session takes it (between a final
// result and the next session) is kept, the last two seconds of it, and
// handed to the next session first: speech right after a rotation is heard.
class SessionSlot {
public:
    static constexpr std::size_t preRollSamples = SpeechRecognizer::sampleRate * 2;

    // The session that takes audio from now on, after the audio kept so far.
    void open(std::shared_ptr<RecognitionSession> session)
    {
        std::lock_guard guard(m_mutex);
        m_session = std::move(session);
        if (m_session && !m_preRoll.empty()) {
            std::vector<std::int16_t> kept(m_preRoll.begin(), m_preRoll.end());
            m_session->append(kept);
        }
        m_preRoll.clear();
    }
    // No session takes audio for now; what arrives is kept for the next one.
    void close()
    {
        std::lock_guard guard(m_mutex);
        m_session.reset();
    }
    // Capture stopped: nothing is kept.
    void clear()
    {
        std::lock_guard guard(m_mutex);
        m_session.reset();
        m_preRoll.clear();
    }

    // Capture thread.
    void append(std::span<const std::int16_t> samples)
    {
        std::lock_guard guard(m_mutex);
        if (m_session) {
            m_session->append(samples);
            return;
        }
        m_preRoll.insert(m_preRoll.end(), samples.begin(), samples.end());
        if (m_preRoll.size() > preRollSamples)
            m_preRoll.erase(m_preRoll.begin(), m_preRoll.begin() + (m_preRoll.size() - preRollSamples));
    }

    std::size_t keptSamples() const
    {
        std::lock_guard guard(m_mutex);
        return m_preRoll.size();
    }

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<RecognitionSession> m_session;
    std::deque<std::int16_t> m_preRoll;
};

} // namespace pm
