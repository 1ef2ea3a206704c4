/*
 * Records from the default source and hands each block to the caller's handler on the connection's
 * loop thread. start() opens the stream under the loop lock, waits until it is ready, refuses a
 * monitor source and then listens for server events. Stream callbacks and events that mean the
 * source has changed or gone end in notifyChange(), which queues the change handler to its
 * context's thread. stop() undoes this in reverse: listener first, then stream, then the
 * connection.
 */
#include "platform/linux/pulse/PulseAudioInput.h"

#include "platform/linux/pulse/PulseQueries.h"

#include <QMetaObject>

#include <pulse/introspect.h>

namespace pm {

namespace {

constexpr pa_sample_spec kSpec{PA_SAMPLE_S16LE, AudioInput::sampleRate, 1};
// Two bytes a sample: a block of 1600 frames would be 3200 bytes.
constexpr std::uint32_t kFragmentBytes = AudioInput::blockFrames * sizeof(std::int16_t);

} // namespace

PulseAudioInput::PulseAudioInput() = default;

PulseAudioInput::~PulseAudioInput()
{
    // The callbacks hold a bare pointer to this object, so they must be gone first. Removing the
    // handler then makes change calls still in the queue lapse.
    stop();
    setConfigurationChangeHandler(nullptr, {});
}

// Starting again replaces the running stream. The buffer handler can be called before this
// returns, as the loop thread runs during the wait below.
Status PulseAudioInput::start(BufferHandler onBuffer)
{
    stop();
    auto connection = PulseConnection::shared();
    if (!connection)
        return failed(QStringLiteral("Couldn't open the microphone: %1").arg(connection.error()));
    m_connection = connection.value();

    {
        // Held from creating the stream until it is ready. Callbacks get in only while the wait
        // gives up the lock, so no state change slips between the check and the wait.
        PulseConnection::Lock lock(*m_connection);
        m_stream = pa_stream_new(m_connection->context(), "Parlomatic listening", &kSpec, nullptr);
        if (!m_stream)
            return failed(QStringLiteral("Couldn't open the microphone: %1").arg(m_connection->errorText()));
        m_stopping = false;
        m_ready = false;
        m_onBuffer = std::move(onBuffer);
        pa_stream_set_state_callback(m_stream, &PulseAudioInput::onStreamState, this);
        pa_stream_set_read_callback(m_stream, &PulseAudioInput::onRead, this);
        pa_stream_set_moved_callback(m_stream, &PulseAudioInput::onMoved, this);
        pa_buffer_attr attr{};
        // The largest value leaves the buffer limit to the server; fragsize, with the
        // adjust-latency flag, asks for the block size.
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.fragsize = kFragmentBytes;
        // No device: the stream follows the default source.
        if (pa_stream_connect_record(m_stream, nullptr, &attr, PA_STREAM_ADJUST_LATENCY) < 0) {
            // Read before closing, since further calls on the connection could replace the error.
            const QString error = m_connection->errorText();
            closeStreamLocked();
            return failed(QStringLiteral("Couldn't open the microphone: %1").arg(error));
        }
        for (;;) {
            const pa_stream_state_t state = pa_stream_get_state(m_stream);
            if (state == PA_STREAM_READY) {
                m_ready = true;
                break;
            }
            if (!PA_STREAM_IS_GOOD(state)) {
                const QString error = m_connection->errorText();
                closeStreamLocked();
                return failed(QStringLiteral("Couldn't open the microphone: %1").arg(error));
            }
            // onStreamState() signals the loop at each state change, which ends this wait.
            pa_threaded_mainloop_wait(m_connection->mainloop());
        }
    }
    // With the microphone gone the server hands the stream to a monitor of
    // the speakers: what plays would be heard as speech.
    if (const auto source = pulse::sourceInfo(*m_connection, deviceName()); source && source->isMonitor) {
        // Only an answer that names a monitor gets here; when the query fails, recording goes on.
        const QString what = source->description;
        stop();
        return failed(QStringLiteral("No microphone found — only the speakers' sound (%1) could be recorded, and "
                                     "Parlomatic does not listen to that. Connect a microphone.")
                          .arg(what));
    }

    PulseConnection::Listener listener;
    listener.mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_SOURCE);
    // Runs on the loop thread. A server event may mean a new default source, which takes a query
    // to find out; a removed source matters only if it is the one being recorded.
    listener.onEvent = [this](pa_subscription_event_type_t type, uint32_t index) {
        if (!m_stream || m_stopping)
            return;
        const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
        if (facility == PA_SUBSCRIPTION_EVENT_SERVER)
            checkDefaultSource();
        else if (facility == PA_SUBSCRIPTION_EVENT_SOURCE && kind == PA_SUBSCRIPTION_EVENT_REMOVE
            && index == pa_stream_get_device_index(m_stream))
            notifyChange();
    };
    listener.onLost = [this] { notifyChange(); };
    m_listener = m_connection->addListener(std::move(listener));
    return succeeded();
}

void PulseAudioInput::stop()
{
    // The connection is set only between start() and stop(), so a second stop does nothing.
    if (!m_connection)
        return;
    if (m_listener) {
        m_connection->removeListener(m_listener);
        m_listener = 0;
    }
    {
        PulseConnection::Lock lock(*m_connection);
        closeStreamLocked();
    }
    // Let go last: the lock above must be released while the connection still exists.
    m_connection.reset();
}

// The caller holds the loop lock. Also clears up a stream that start() could not finish opening.
void PulseAudioInput::closeStreamLocked()
{
    m_stopping = true;
    m_ready = false;
    if (m_serverQuery) {
        // A cancelled operation no longer calls back, so its reply can't reach this object later.
        pa_operation_cancel(m_serverQuery);
        pa_operation_unref(m_serverQuery);
        m_serverQuery = nullptr;
    }
    if (m_stream) {
        // Cleared before disconnecting, so that a deliberate end is not reported as a change.
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_set_read_callback(m_stream, nullptr, nullptr);
        pa_stream_set_moved_callback(m_stream, nullptr, nullptr);
        if (PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream)))
            pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
        m_stream = nullptr;
    }
    m_onBuffer = {};
}

// A stream the server has ended still counts as running until stop() is called.
bool PulseAudioInput::isRunning() const { return m_stream != nullptr; }

QString PulseAudioInput::deviceName() const
{
    if (!m_connection)
        return {};
    PulseConnection::Lock lock(*m_connection);
    if (!m_stream || pa_stream_get_state(m_stream) != PA_STREAM_READY)
        return {};
    const char* name = pa_stream_get_device_name(m_stream);
    // The name belongs to the stream, so it is copied while the lock is held.
    return name ? QString::fromUtf8(name) : QString();
}

void PulseAudioInput::setConfigurationChangeHandler(QObject* context, std::function<void()> handler)
{
    std::lock_guard guard(m_handlerMutex);
    // Without a context or a handler, the present one is removed.
    if (!context || !handler) {
        m_changeContext = nullptr;
        m_changeHandler.reset();
        return;
    }
    m_changeContext = context;
    m_changeHandler = std::make_shared<std::function<void()>>(std::move(handler));
}

void PulseAudioInput::notifyChange()
{
    std::lock_guard guard(m_handlerMutex);
    if (!m_changeContext || !m_changeHandler)
        return;
    // A handler replaced or removed before the call arrives is not called.
    std::weak_ptr<std::function<void()>> weak = m_changeHandler;
    // Queued, so the handler runs later in the context's thread, without the mutex or the loop
    // lock, and may itself call stop() or start().
    QMetaObject::invokeMethod(
        m_changeContext.data(),
        [weak] {
            if (auto handler = weak.lock())
                (*handler)();
        },
        Qt::QueuedConnection);
}

void PulseAudioInput::checkDefaultSource()
{
    // One read at a time is enough: its reply names the default as it is then.
    // Stopping cancels it, so the reply never finds this object gone.
    if (m_serverQuery)
        return;
    m_serverQuery = pa_context_get_server_info(
        m_connection->context(),
        [](pa_context*, const pa_server_info* info, void* self) {
            auto* input = static_cast<PulseAudioInput*>(self);
            // Cleared before any early return, otherwise checkDefaultSource() would take the query
            // as pending and never ask again.
            if (input->m_serverQuery) {
                pa_operation_unref(input->m_serverQuery);
                input->m_serverQuery = nullptr;
            }
            if (!info || !input->m_stream || input->m_stopping
                || pa_stream_get_state(input->m_stream) != PA_STREAM_READY)
                return;
            const char* recording = pa_stream_get_device_name(input->m_stream);
            const QString defaultSource = QString::fromUtf8(info->default_source_name);
            // A differing name means the stream is not recording from the present default.
            if (!recording || defaultSource != QString::fromUtf8(recording))
                input->notifyChange();
        },
        this);
}

void PulseAudioInput::onRead(pa_stream* stream, size_t, void* self)
{
    auto* input = static_cast<PulseAudioInput*>(self);
    // Takes all that has arrived, since one callback may stand for several fragments.
    while (pa_stream_readable_size(stream) > 0) {
        const void* data = nullptr;
        size_t bytes = 0;
        // Zero bytes means the buffer is empty, and then there is nothing to drop.
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0)
            return;
        // A hole (no data but a length) is skipped.
        if (data && input->m_onBuffer) {
            const auto* samples = static_cast<const std::int16_t*>(data);
            // The samples stay in the stream's own memory, valid only until the drop below; a
            // handler that needs them longer must copy. 3200 bytes make 1600 samples.
            input->m_onBuffer(AudioBuffer{{samples, bytes / sizeof(std::int16_t)}, AudioInput::sampleRate, 1});
        }
        // Holes are dropped too, or the next peek would return the same one.
        pa_stream_drop(stream);
    }
}

void PulseAudioInput::onStreamState(pa_stream* stream, void* self)
{
    auto* input = static_cast<PulseAudioInput*>(self);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    // Before the stream is ready, start() sees the failure itself and returns it as an error.
    if ((state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) && input->m_ready && !input->m_stopping)
        input->notifyChange();
    input->m_connection->signal();
}

void PulseAudioInput::onMoved(pa_stream*, void* self) { static_cast<PulseAudioInput*>(self)->notifyChange(); }

} // namespace pm
