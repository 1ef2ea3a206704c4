#pragma once

#include "base/Result.h"

#include <cstdint>
#include <functional>
#include <span>

class QObject;

namespace pm {

// One block of captured samples, interleaved signed 16-bit. The samples are
// only valid during the call that hands them over.
struct AudioBuffer {
    std::span<const std::int16_t> samples;
    int sampleRate = 0;
    int channels = 1;
    int frameCount() const { return channels > 0 ? static_cast<int>(samples.size()) / channels : 0; }
};

// Microphone capture from the system's default input, in the form the
// recogniser takes (16 kHz mono). One capture at a time per object.
class AudioInput {
public:
    using BufferHandler = std::function<void(const AudioBuffer&)>;

    static constexpr int sampleRate = 16000;
    // Capture hands over 20 ms at a time: the end of an utterance is seen
    // that much after it happens, at 50 small calls a second.
    static constexpr int blockFrames = sampleRate / 50;

    virtual ~AudioInput() = default;

    // Opens capture on the current default input. The handler runs on the
    // capture thread for every buffer until stop(). Fails with the sound
    // server's text (no server, no input device).
    virtual Status start(BufferHandler onBuffer) = 0;
    // Ends capture; once it returns the handler is not called again.
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;

    // Called on the thread of `context` whenever the capture's configuration
    // changed under it: the default input switched, the device went away, the
    // stream was moved or failed. A null context or empty function removes it.
    virtual void setConfigurationChangeHandler(QObject* context, std::function<void()> handler) = 0;
};

} // namespace pm
