/*
 * Turns each key's PCM clip into one PulseAudio stream and lets the server's loop thread pull the
 * samples. A start gets or opens the connection, takes its loop lock, ends the sound under the
 * same key, then connects a stream whose callbacks feed it, drain it and remove its entry from the
 * map. The callbacks already run with that lock held, so they reach the map directly, while
 * outside calls must take the lock first. Where both locks are needed, the connection mutex is
 * taken before the loop lock.
 */
#include "platform/linux/pulse/PulseSoundOutput.h"

#include "base/AppLog.h"
#include "platform/linux/pulse/PulseConnection.h"
#include "platform/linux/sound/SoundFile.h"

#include <QApplication>
#include <QMutex>

#include <algorithm>
#include <pulse/stream.h>

namespace pm {

// One sound being played. The callbacks get its raw address, so it has to stay at one place in
// memory and be detached from its stream before it is freed; end() does the detaching.
struct PulseSoundOutput::Playback {
    PulseSoundOutput* owner = nullptr;
    QString key;
    std::shared_ptr<const PcmClip> clip;
    // Bytes already handed to the stream, from 0 up to totalBytes().
    std::size_t offsetBytes = 0;
    pa_stream* stream = nullptr;
    // Set only while the stream is draining; it also keeps onWrite from asking for a second drain.
    pa_operation* drain = nullptr;

    std::size_t totalBytes() const { return clip->samples.size() * sizeof(std::int16_t); }

    // Loop thread, lock held.
    static void onWrite(pa_stream* stream, size_t requested, void* self)
    {
        auto* p = static_cast<Playback*>(self);
        const auto* bytes = reinterpret_cast<const char*>(p->clip->samples.data());
        // Never hands over more than is left: a clip of 10,000 bytes asked for 4,096 at a time
        // goes out as 4,096, 4,096 and 1,808. An empty clip writes nothing and goes straight to
        // the drain.
        const std::size_t count = std::min(requested, p->totalBytes() - p->offsetBytes);
        if (count > 0) {
            // Without a free callback the server's library copies the data.
            pa_stream_write(stream, bytes + p->offsetBytes, count, nullptr, 0, PA_SEEK_RELATIVE);
            p->offsetBytes += count;
        }
        // Written is not yet heard: the drain reports when the server has played what it buffered.
        // Disconnecting here instead would cut off the end of the sound.
        if (p->offsetBytes >= p->totalBytes() && !p->drain) {
            pa_stream_set_write_callback(stream, nullptr, nullptr);
            p->drain = pa_stream_drain(stream, &Playback::onDrained, p);
        }
    }
    static void onDrained(pa_stream*, int, void* self)
    {
        auto* p = static_cast<Playback*>(self);
        // The operation is in its own callback: let it go, never cancel it.
        pa_operation_unref(p->drain);
        // Cleared before finish(), because end() cancels and releases any operation it still finds
        // here.
        p->drain = nullptr;
        p->finish();
    }
    static void onState(pa_stream* stream, void* self)
    {
        const pa_stream_state_t state = pa_stream_get_state(stream);
        if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
            static_cast<Playback*>(self)->finish();
    }
    // A stream given up while the server was still making it is ended as
    // soon as it exists.
    static void onOrphanState(pa_stream* stream, void*)
    {
        if (pa_stream_get_state(stream) == PA_STREAM_READY)
            pa_stream_disconnect(stream);
    }

    // Takes this playback out of the playing map and ends it; it is gone
    // when this returns, so callers return right after.
    void finish()
    {
        auto it = owner->m_playing.find(key);
        // Only the entry that holds this very object may go; a key that is absent or belongs to
        // another playback is left alone.
        if (it == owner->m_playing.end() || it->second.get() != this)
            return;
        // Ownership leaves the map before the erase, so the object, and the key in it, outlive the
        // entry until end() is done.
        std::unique_ptr<Playback> self = std::move(it->second);
        owner->m_playing.erase(it);
        end(std::move(self));
    }

    // Loop lock held. The context keeps its own reference to the stream
    // until the stream has terminated, so dropping ours here is safe also
    // inside the stream's callbacks.
    static void end(std::unique_ptr<Playback> playback)
    {
        pa_stream* stream = playback->stream;
        // A drain still pending would call onDrained with the freed playback, so it is cancelled
        // first.
        if (playback->drain) {
            pa_operation_cancel(playback->drain);
            pa_operation_unref(playback->drain);
        }
        if (!stream)
            return;
        // From here on no callback carries the playback's address: writes have no callback and
        // onOrphanState gets a null pointer.
        pa_stream_set_write_callback(stream, nullptr, nullptr);
        pa_stream_set_state_callback(stream, &Playback::onOrphanState, nullptr);
        if (pa_stream_get_state(stream) == PA_STREAM_READY)
            pa_stream_disconnect(stream);
        pa_stream_unref(stream);
    }
};

// An empty `connect` falls back to the shared connection. Nothing is opened here; the first sound
// does that.
PulseSoundOutput::PulseSoundOutput(Connect connect, QString sink)
    : m_connect(connect ? std::move(connect) : Connect(&PulseConnection::shared))
    , m_sink(std::move(sink))
    , m_beep(std::make_shared<PcmClip>(makeTone(880, 150)))
{
}

// Callbacks reach this object through `owner`, so every stream is ended under the loop lock before
// the members go. With no connection ever made there are no streams.
PulseSoundOutput::~PulseSoundOutput()
{
    const std::shared_ptr<PulseConnection> c = current();
    if (!c)
        return;
    PulseConnection::Lock lock(*c);
    dropAllLocked();
}

std::shared_ptr<PulseConnection> PulseSoundOutput::current() const
{
    QMutexLocker guard(&m_connectMutex);
    return m_connection;
}

// The mutex stays held while connecting, so two threads that start sounds together don't both open
// a connection. A failed attempt leaves m_connection as it was, and the next sound tries again.
std::shared_ptr<PulseConnection> PulseSoundOutput::connection()
{
    QMutexLocker guard(&m_connectMutex);
    if (m_connection && m_connection->isConnected())
        return m_connection;
    Result<std::shared_ptr<PulseConnection>> opened = m_connect();
    if (!opened) {
        appLog::coordinator().info(QStringLiteral("No sound server for sounds: %1"), {pub(opened.error())});
        return nullptr;
    }
    if (m_connection && m_connection != opened.value()) {
        // Streams of a lost connection are dead; let them go with it.
        PulseConnection::Lock lock(*m_connection);
        dropAllLocked();
    }
    m_connection = opened.value();
    return m_connection;
}

void PulseSoundOutput::dropAllLocked()
{
    while (!m_playing.empty())
        stopLocked(m_playing.begin()->first);
}

// dropAllLocked passes the map's own key by reference, so `key` must not be read once the entry is
// erased.
void PulseSoundOutput::stopLocked(const QString& key)
{
    if (auto it = m_playing.find(key); it != m_playing.end()) {
        std::unique_ptr<Playback> playback = std::move(it->second);
        m_playing.erase(it);
        Playback::end(std::move(playback));
    }
}

bool PulseSoundOutput::playFile(const QString& key, const QString& path)
{
    Result<PcmClip> clip = readSoundFile(path);
    if (!clip) {
        appLog::coordinator().info(QStringLiteral("Sound not played: %1"), {pub(clip.error())});
        return false;
    }
    return start(key, std::make_shared<const PcmClip>(std::move(clip.value())));
}

void PulseSoundOutput::playClip(const QString& key, std::shared_ptr<const PcmClip> clip)
{
    if (clip && !clip->samples.empty())
        start(key, std::move(clip));
}

bool PulseSoundOutput::start(const QString& key, std::shared_ptr<const PcmClip> clip)
{
    const std::shared_ptr<PulseConnection> c = connection();
    if (!c)
        return false;
    PulseConnection::Lock lock(*c);
    // The old sound under this key ends even if the new stream then can't be made.
    stopLocked(key);

    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_S16LE;
    spec.rate = static_cast<uint32_t>(clip->sampleRate);
    spec.channels = static_cast<uint8_t>(clip->channels);
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, "event");
    pa_proplist_sets(props, PA_PROP_MEDIA_NAME, key.toUtf8().constData());
    // The stream is named by its key, so the server lists which sound plays.
    pa_stream* stream = pa_stream_new_with_proplist(c->context(), key.toUtf8().constData(), &spec, nullptr, props);
    pa_proplist_free(props);
    if (!stream) {
        appLog::coordinator().info(QStringLiteral("Sound stream not made: %1"), {pub(c->errorText())});
        return false;
    }
    auto playback = std::make_unique<Playback>();
    playback->owner = this;
    playback->key = key;
    playback->clip = std::move(clip);
    playback->stream = stream;
    // Set before connecting so that no state change or write request is missed. The loop lock
    // keeps the loop thread from running them until the playback is in the map, and moving the
    // unique_ptr there leaves the address unchanged.
    pa_stream_set_write_callback(stream, &Playback::onWrite, playback.get());
    pa_stream_set_state_callback(stream, &Playback::onState, playback.get());
    // Held in a variable because the connect call below takes a pointer into it.
    const QByteArray sink = m_sink.toUtf8();
    if (pa_stream_connect_playback(
            stream, m_sink.isEmpty() ? nullptr : sink.constData(), nullptr, PA_STREAM_NOFLAGS, nullptr, nullptr)
        < 0) {
        appLog::coordinator().info(QStringLiteral("Sound not played: %1"), {pub(c->errorText())});
        Playback::end(std::move(playback));
        return false;
    }
    m_playing.emplace(key, std::move(playback));
    return true;
}

void PulseSoundOutput::stop(const QString& key)
{
    const std::shared_ptr<PulseConnection> c = current();
    if (!c)
        return;
    PulseConnection::Lock lock(*c);
    stopLocked(key);
}

void PulseSoundOutput::beep()
{
    // Shares the key space with other sounds: a second beep replaces the first, and playing()
    // lists it as "beep".
    if (start(QStringLiteral("beep"), m_beep))
        return;
    // No sound server: the display's bell is all there is.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::beep();
}

std::vector<QString> PulseSoundOutput::playing() const
{
    std::vector<QString> keys;
    const std::shared_ptr<PulseConnection> c = current();
    if (!c)
        return keys;
    PulseConnection::Lock lock(*c);
    for (const auto& [key, playback] : m_playing)
        keys.push_back(key);
    return keys;
}

} // namespace pm
