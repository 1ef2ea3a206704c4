#pragma once

#include "platform/AudioInput.h"
#include "platform/linux/pulse/PulseConnection.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <pulse/stream.h>

namespace pm {

// Capture through a record stream on the sound server's default source,
// 16 kHz mono signed 16-bit, in blocks of about 100 ms. Buffers are handed on
// the server connection's thread, without copying.
class PulseAudioInput final : public AudioInput {
public:
    PulseAudioInput();
    ~PulseAudioInput() override;
    PulseAudioInput(const PulseAudioInput&) = delete;
    PulseAudioInput& operator=(const PulseAudioInput&) = delete;

    Status start(BufferHandler onBuffer) override;
    void stop() override;
    bool isRunning() const override;
    void setConfigurationChangeHandler(QObject* context, std::function<void()> handler) override;

    // The source the stream records from, empty when not running.
    QString deviceName() const;

private:
    void notifyChange(); // on the loop thread
    void checkDefaultSource(); // on the loop thread
    void closeStreamLocked();
    static void onRead(pa_stream* stream, size_t bytes, void* self);
    static void onStreamState(pa_stream* stream, void* self);
    static void onMoved(pa_stream* stream, void* self);

    std::shared_ptr<PulseConnection> m_connection;
    pa_stream* m_stream = nullptr; // guarded by the loop lock
    BufferHandler m_onBuffer; // read on the loop thread, written under the loop lock
    bool m_ready = false; // reached READY; later failures are configuration changes
    bool m_stopping = false;
    pa_operation* m_serverQuery = nullptr; // a pending read of the default source
    int m_listener = 0;

    mutable std::mutex m_handlerMutex; // the change handler is set on the main thread, read on the loop thread
    QPointer<QObject> m_changeContext;
    std::shared_ptr<std::function<void()>> m_changeHandler;
};

} // namespace pm
