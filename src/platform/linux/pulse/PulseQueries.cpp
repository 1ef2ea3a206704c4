/*
 * Turns libpulse's asynchronous introspection calls into blocking ones. Each call takes the loop
 * lock, puts a reply struct on its own stack, starts the operation with that struct as user data
 * and sleeps in wait(). The callback, on the loop thread, copies what it needs into the reply and
 * signals; the caller then reads the reply and builds a value or a failure text. The lock must be
 * held from the start of the operation until wait(), or the signal could come before anyone is
 * waiting for it.
 */
#include "platform/linux/pulse/PulseQueries.h"

#include <optional>
#include <pulse/introspect.h>

namespace pm::pulse {

namespace {

// A property the device doesn't have comes as a null pointer and becomes a null QString, which
// also counts as empty.
QString text(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

// How failure texts name a device.
QString outputLabel(const QString& name)
{
    // Muting "@DEFAULT_SINK@" thus fails with "Couldn't mute or unmute the default output", while
    // a sink called abc reads "the output abc".
    return name == QLatin1String(defaultSink) ? QStringLiteral("the default output")
                                              : QStringLiteral("the output %1").arg(name);
}

QString inputLabel(const QString& name)
{
    return name == QLatin1String(defaultSource) ? QStringLiteral("the default input")
                                                : QStringLiteral("the input %1").arg(name);
}

// Serves pa_source_info and pa_sink_info alike, since both have these field names. The strings are
// copied because libpulse's structs are valid just during the callback. isMonitor stays false
// here; onSource() sets it.
template <typename Info>
DeviceInfo deviceFrom(const Info& i)
{
    DeviceInfo d;
    d.index = i.index;
    d.name = text(i.name);
    d.description = text(i.description);
    d.bus = text(pa_proplist_gets(i.proplist, PA_PROP_DEVICE_BUS));
    d.formFactor = text(pa_proplist_gets(i.proplist, PA_PROP_DEVICE_FORM_FACTOR));
    d.muted = i.mute != 0;
    d.volume = i.volume;
    return d;
}

struct DeviceReply {
    PulseConnection* connection;
    QList<DeviceInfo> devices;
};

// libpulse calls this once per source with eol 0, then a last time without data, with eol above 0
// at the end of the list or below 0 on an error. Two sources therefore make three calls, and the
// waiting thread is woken by the third.
void onSource(pa_context*, const pa_source_info* info, int eol, void* data)
{
    auto* reply = static_cast<DeviceReply*>(data);
    if (eol == 0 && info) {
        DeviceInfo d = deviceFrom(*info);
        // An ordinary source has PA_INVALID_INDEX here; a monitor has the index of its sink.
        d.isMonitor = info->monitor_of_sink != PA_INVALID_INDEX;
        reply->devices.push_back(d);
    }
    if (eol != 0)
        reply->connection->signal();
}

void onSink(pa_context*, const pa_sink_info* info, int eol, void* data)
{
    auto* reply = static_cast<DeviceReply*>(data);
    if (eol == 0 && info)
        reply->devices.push_back(deviceFrom(*info));
    if (eol != 0)
        reply->connection->signal();
}

struct SuccessReply {
    PulseConnection* connection;
    bool success = false;
};

void onSuccess(pa_context*, int success, void* data)
{
    auto* reply = static_cast<SuccessReply*>(data);
    // A refusal also finishes the operation, so the outcome has to be kept apart from the fact
    // that a reply came.
    reply->success = success != 0;
    reply->connection->signal();
}

// Runs a call that answers success or failure.
template <typename Start>
Status runSuccess(PulseConnection& c, const QString& what, Start start)
{
    // Held across start() and wait(), so the reply cannot be handled before this thread waits for
    // it.
    PulseConnection::Lock lock(c);
    SuccessReply reply{&c};
    // Two failures are told apart: wait() reports that the operation did not complete, and the
    // test below catches a completed one that the server turned down.
    if (Status s = c.wait(start(&reply), what); !s)
        return s;
    if (!reply.success)
        return failed(QStringLiteral("%1: %2").arg(what, c.errorText()));
    return succeeded();
}

// Reduces a lookup by name to its one entry. A failed wait passes its error on unchanged. A name
// the server doesn't know ends the reply without an entry, so an empty list becomes a failure
// here, not an empty device.
Result<DeviceInfo> single(const Result<QList<DeviceInfo>>& listed, PulseConnection& c, const QString& what)
{
    if (!listed)
        return Result<DeviceInfo>::failure(listed.error());
    if (listed->isEmpty())
        return Result<DeviceInfo>::failure(QStringLiteral("%1: %2").arg(what, c.errorText()));
    return listed->front();
}

} // namespace

Result<ServerInfo> serverInfo(PulseConnection& c)
{
    // info stays unset when the callback gets no data, which keeps a refused request apart from
    // settings whose names are merely empty.
    struct Reply {
        PulseConnection* connection;
        std::optional<ServerInfo> info;
    } reply{&c, {}};
    PulseConnection::Lock lock(c);
    pa_operation* op = pa_context_get_server_info(
        c.context(),
        [](pa_context*, const pa_server_info* i, void* data) {
            auto* r = static_cast<Reply*>(data);
            if (i)
                r->info = ServerInfo{text(i->default_sink_name), text(i->default_source_name)};
            r->connection->signal();
        },
        &reply);
    const QString what = QStringLiteral("Couldn't read the sound server's settings");
    if (Status s = c.wait(op, what); !s)
        return Result<ServerInfo>::failure(s.error());
    if (!reply.info)
        return Result<ServerInfo>::failure(QStringLiteral("%1: %2").arg(what, c.errorText()));
    return *reply.info;
}

Result<DeviceInfo> sourceInfo(PulseConnection& c, const QString& name)
{
    const QString what = QStringLiteral("Couldn't read %1").arg(inputLabel(name));
    // The lambda limits the lock to the request itself, so the loop thread can run again before
    // single() turns the reply into a device or a failure.
    Result<QList<DeviceInfo>> listed = [&]() -> Result<QList<DeviceInfo>> {
        PulseConnection::Lock lock(c);
        DeviceReply reply{&c, {}};
        const QByteArray n = name.toUtf8();
        if (Status s = c.wait(pa_context_get_source_info_by_name(c.context(), n.constData(), onSource, &reply), what);
            !s)
            return Result<QList<DeviceInfo>>::failure(s.error());
        return reply.devices;
    }();
    return single(listed, c, what);
}

// Monitors are included and marked with isMonitor; callers that want real inputs filter them out.
// An empty list is a success here, unlike in the lookup by name.
Result<QList<DeviceInfo>> sources(PulseConnection& c)
{
    PulseConnection::Lock lock(c);
    DeviceReply reply{&c, {}};
    if (Status s = c.wait(pa_context_get_source_info_list(c.context(), onSource, &reply),
            QStringLiteral("Couldn't list the input devices"));
        !s)
        return Result<QList<DeviceInfo>>::failure(s.error());
    return reply.devices;
}

Result<DeviceInfo> sinkInfo(PulseConnection& c, const QString& name)
{
    const QString what = QStringLiteral("Couldn't read %1").arg(outputLabel(name));
    Result<QList<DeviceInfo>> listed = [&]() -> Result<QList<DeviceInfo>> {
        PulseConnection::Lock lock(c);
        DeviceReply reply{&c, {}};
        const QByteArray n = name.toUtf8();
        if (Status s = c.wait(pa_context_get_sink_info_by_name(c.context(), n.constData(), onSink, &reply), what); !s)
            return Result<QList<DeviceInfo>>::failure(s.error());
        return reply.devices;
    }();
    return single(listed, c, what);
}

Status setDefaultSource(PulseConnection& c, const QString& name)
{
    const QByteArray n = name.toUtf8();
    // The lambda captures by reference, which works because runSuccess() calls it before
    // returning, while the name's bytes are still alive.
    return runSuccess(c, QStringLiteral("Couldn't make %1 the default input").arg(name),
        [&](SuccessReply* r) { return pa_context_set_default_source(c.context(), n.constData(), onSuccess, r); });
}

// The volume is sent as given, with its own channel count. Starting from the DeviceInfo::volume
// that sinkInfo() reads keeps the sink's channels.
Status setSinkVolume(PulseConnection& c, const QString& name, const pa_cvolume& volume)
{
    const QByteArray n = name.toUtf8();
    return runSuccess(c, QStringLiteral("Couldn't set the volume of %1").arg(outputLabel(name)), [&](SuccessReply* r) {
        return pa_context_set_sink_volume_by_name(c.context(), n.constData(), &volume, onSuccess, r);
    });
}

Status setSinkMute(PulseConnection& c, const QString& name, bool muted)
{
    const QByteArray n = name.toUtf8();
    return runSuccess(c, QStringLiteral("Couldn't mute or unmute %1").arg(outputLabel(name)), [&](SuccessReply* r) {
        return pa_context_set_sink_mute_by_name(c.context(), n.constData(), muted ? 1 : 0, onSuccess, r);
    });
}

Status setSourceMute(PulseConnection& c, const QString& name, bool muted)
{
    const QByteArray n = name.toUtf8();
    return runSuccess(c, QStringLiteral("Couldn't mute or unmute %1").arg(inputLabel(name)), [&](SuccessReply* r) {
        return pa_context_set_source_mute_by_name(c.context(), n.constData(), muted ? 1 : 0, onSuccess, r);
    });
}

} // namespace pm::pulse
