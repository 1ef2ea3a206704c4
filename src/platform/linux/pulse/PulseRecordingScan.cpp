/*
 * Finds out whether another process is recording from an input device. scan() starts a request and
 * returns; on the loop thread the request first lists the sources to learn which are monitors,
 * then lists the record streams and tests each with isForeignRecording(). The order matters, as a
 * stream names its source just by index. The answer is posted to m_inbox, so the callback runs in
 * that object's thread and not inside scan(). An answer of false also covers a missing server or a
 * failed listing.
 */
#include "platform/linux/pulse/PulseRecordingScan.h"

#include "platform/linux/pulse/PulseConnection.h"

#include <QTimer>

#include <pulse/introspect.h>
#include <pulse/proplist.h>
#include <unistd.h>
#include <vector>

namespace pm {

namespace {

// Mixers whose level meters record from every device they show.
const QStringList levelMeterApplications = {
    QStringLiteral("org.PulseAudio.pavucontrol"),
    QStringLiteral("org.gnome.VolumeControl"),
    QStringLiteral("org.kde.kmixd"),
    QStringLiteral("org.kde.plasma-pa"),
    QStringLiteral("org.kde.plasma.volume"),
};

// Gives a null string for a missing list or key, so callers can compare or convert the result
// without a check.
QString property(const pa_proplist* list, const char* key)
{
    const char* value = list ? pa_proplist_gets(list, key) : nullptr;
    return value ? QString::fromUtf8(value) : QString();
}

} // namespace

bool isForeignRecording(const RecordStream& s, qint64 ownProcessId, const std::set<std::uint32_t>& ownClients)
{
    if (s.client == RecordStream::noClient || ownClients.count(s.client))
        return false;
    // 0 stands for an unknown process and must not count as a match, so such a stream goes on to
    // the other tests.
    if (s.processId != 0 && s.processId == ownProcessId)
        return false;
    if (s.corked || s.fromMonitor)
        return false;
    // Peak streams are known by several marks, since a stream may carry just one of them: the
    // resampler, stream.monitor, the application id or the media name.
    if (s.resampleMethod == QLatin1String("peaks") || s.streamMonitor)
        return false;
    if (levelMeterApplications.contains(s.applicationId) || s.mediaName == QLatin1String("Peak detect"))
        return false;
    // A filter (echo canceller, effects) holds the device for everyone who records through it.
    if (s.mediaRole == QLatin1String("filter"))
        return false;
    return true;
}

// One scan under way. m_requests owns it while libpulse holds a bare pointer to it as user data,
// so it has to stay in the set until its last callback. A null owner marks a request that is
// finished or abandoned.
struct PulseRecordingScan::Request {
    PulseRecordingScan* owner = nullptr;
    std::function<void(bool)> done;
    pa_operation* op = nullptr;
    std::uint32_t ownClient = RecordStream::noClient;
    std::set<std::uint32_t> monitorSources;
    bool found = false;

    // On the loop thread with the lock held.
    void finish(bool value)
    {
        if (op) {
            pa_operation_unref(op);
            op = nullptr;
        }
        // Taking the owner makes a second finish() return early, so done is posted at most once.
        PulseRecordingScan* scan = std::exchange(owner, nullptr);
        if (!scan)
            return;
        // done is copied into the call because this request may be gone before the call is
        // delivered. Destroying m_inbox drops calls still in its queue.
        QMetaObject::invokeMethod(
            scan->m_inbox.get(), [done = done, value] { done(value); }, Qt::QueuedConnection);
        for (auto it = scan->m_requests.begin(); it != scan->m_requests.end(); ++it) {
            if (it->get() == this) {
                scan->m_requests.erase(it); // may destroy *this: nothing after
                return;
            }
        }
    }

    static void onSource(pa_context*, const pa_source_info* info, int eol, void* userdata);
    static void onOutput(pa_context*, const pa_source_output_info* info, int eol, void* userdata);
};

void PulseRecordingScan::Request::onSource(pa_context* context, const pa_source_info* info, int eol, void* userdata)
{
    auto* r = static_cast<Request*>(userdata);
    if (!r->owner)
        return;
    // finish() may destroy the request, so r must not be touched after it.
    if (eol < 0) {
        r->finish(false);
        return;
    }
    if (eol == 0) {
        if (info && info->monitor_of_sink != PA_INVALID_INDEX)
            r->monitorSources.insert(info->index);
        return;
    }
    // The source list is complete. Its operation is released and op is reused for the second
    // listing, so release() finds a single operation to cancel at either stage.
    pa_operation_unref(std::exchange(r->op, nullptr));
    r->op = pa_context_get_source_output_info_list(context, &Request::onOutput, r);
    if (!r->op)
        r->finish(false);
}

void PulseRecordingScan::Request::onOutput(pa_context*, const pa_source_output_info* info, int eol, void* userdata)
{
    auto* r = static_cast<Request*>(userdata);
    if (!r->owner)
        return;
    if (eol != 0) {
        // A listing that breaks off with an error answers false, even if a match had already been
        // seen.
        r->finish(eol > 0 && r->found);
        return;
    }
    // After the first match the remaining entries are skipped, but the answer still waits for the
    // end of the list.
    if (!info || r->found)
        return;
    RecordStream s;
    s.client = info->client;
    // A missing or unreadable id converts to 0, the value for unknown.
    s.processId = property(info->proplist, PA_PROP_APPLICATION_PROCESS_ID).toLongLong();
    s.corked = info->corked != 0;
    // If source 3 was listed as a monitor, a stream with source 3 records what is being played,
    // not a microphone.
    s.fromMonitor = r->monitorSources.count(info->source) > 0;
    s.resampleMethod = QString::fromUtf8(info->resample_method ? info->resample_method : "");
    s.applicationId = property(info->proplist, PA_PROP_APPLICATION_ID);
    s.applicationName = property(info->proplist, PA_PROP_APPLICATION_NAME);
    s.mediaName = property(info->proplist, PA_PROP_MEDIA_NAME);
    s.mediaRole = property(info->proplist, PA_PROP_MEDIA_ROLE);
    s.streamMonitor = property(info->proplist, "stream.monitor") == QLatin1String("true");
    // Just this connection's client index is known here; streams of our other connections are
    // recognised by the process id.
    r->found = isForeignRecording(s, getpid(), {r->ownClient});
}

// An empty function selects PulseConnection::shared().
PulseRecordingScan::PulseRecordingScan(Connect connect)
    : m_connect(connect ? std::move(connect) : Connect(&PulseConnection::shared))
    , m_inbox(std::make_unique<QObject>())
{
}

PulseRecordingScan::~PulseRecordingScan() { release(); }

void PulseRecordingScan::release()
{
    if (!m_connection)
        return;
    {
        // Under the lock no callback can be running. Cancelling keeps later ones from reaching
        // requests that clear() is about to destroy; their done functions are not called.
        PulseConnection::Lock lock(*m_connection);
        for (const auto& r : m_requests) {
            r->owner = nullptr;
            if (r->op) {
                pa_operation_cancel(r->op);
                pa_operation_unref(std::exchange(r->op, nullptr));
            }
        }
        m_requests.clear();
    }
    // The listener captures this, so it must be gone before the scan is. The connection is let go
    // last because both steps need it.
    if (m_listener)
        m_connection->removeListener(std::exchange(m_listener, 0));
    m_connection.reset();
}

void PulseRecordingScan::scan(std::function<void(bool)> done)
{
    if (!m_connection || !m_connection->isConnected()) {
        // The listener id and open requests belong to the old connection and are cleared before a
        // new one is taken.
        release();
        auto connected = m_connect();
        if (!connected) {
            // Answered through a timer, so that a caller never sees done run before scan() has
            // returned.
            QTimer::singleShot(0, m_inbox.get(), [done = std::move(done)] { done(false); });
            return;
        }
        m_connection = connected.value();
        // The mask keeps its empty default: this listener wants no change events, just word of the
        // loss.
        PulseConnection::Listener listener;
        // A server that goes away answers what was asked of it.
        listener.onLost = [this] {
            // finish() erases from m_requests, so the loop walks a copy, which also keeps each
            // request alive during its own call.
            std::vector<std::shared_ptr<Request>> open(m_requests.begin(), m_requests.end());
            for (const auto& r : open)
                r->finish(false);
        };
        m_listener = m_connection->addListener(std::move(listener));
    }

    auto request = std::make_shared<Request>();
    request->owner = this;
    request->done = std::move(done);
    // Held until the request is in m_requests; otherwise a fast reply could finish it before the
    // set owns it.
    PulseConnection::Lock lock(*m_connection);
    pa_context* context = m_connection->context();
    request->ownClient = pa_context_get_index(context);
    request->op = pa_context_get_source_info_list(context, &Request::onSource, request.get());
    // No operation means no callback will come, so the request is not stored and the answer is
    // posted from here.
    if (!request->op) {
        request->owner = nullptr;
        QTimer::singleShot(0, m_inbox.get(), [done = request->done] { done(false); });
        return;
    }
    m_requests.insert(request);
}

} // namespace pm
