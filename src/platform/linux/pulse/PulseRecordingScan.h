#pragma once

#include "base/Result.h"
#include "platform/RecordingScan.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>

namespace pm {

class PulseConnection;

// One record stream (source output) on the sound server, as the scan reads it.
struct RecordStream {
    static constexpr std::uint32_t noClient = 0xFFFFFFFFu;

    std::uint32_t client = noClient; // noClient: the server's own (a module)
    qint64 processId = 0; // application.process.id; 0 when unknown
    bool corked = false;
    bool fromMonitor = false; // records a sink's monitor, not an input device
    QString resampleMethod; // "peaks" for peak-detect streams
    QString applicationId;
    QString applicationName;
    QString mediaName;
    QString mediaRole; // "filter" for echo cancellers, remaps and loopbacks
    bool streamMonitor = false; // stream.monitor=true (PipeWire's peak streams)
};

// Whether a stream is another process recording from an input device: not
// ours (our process or one of our server clients), not the server's own,
// not paused, not reading a monitor, and not a mixer's level meter.
bool isForeignRecording(const RecordStream& stream, qint64 ownProcessId, const std::set<std::uint32_t>& ownClients);

// The scan on the PulseAudio (or pipewire-pulse) server: lists the sources
// and the source outputs without blocking the main thread, and answers there.
class PulseRecordingScan final : public RecordingScan {
public:
    using Connect = std::function<Result<std::shared_ptr<PulseConnection>>()>;
    // Default: the process-wide connection.
    explicit PulseRecordingScan(Connect connect = {});
    ~PulseRecordingScan() override;
    PulseRecordingScan(const PulseRecordingScan&) = delete;
    PulseRecordingScan& operator=(const PulseRecordingScan&) = delete;

    void scan(std::function<void(bool)> done) override;

    struct Request;

private:
    void release();

    Connect m_connect;
    std::shared_ptr<PulseConnection> m_connection;
    int m_listener = 0;
    std::unique_ptr<QObject> m_inbox; // answers arrive through its event queue
    std::set<std::shared_ptr<Request>> m_requests; // guarded by the loop lock
};

} // namespace pm
