#pragma once

#include "base/Result.h"
#include "platform/SoundOutput.h"

#include <QMutex>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace pm {

class PulseConnection;

// Plays sounds as playback streams on the sound server, one stream per key.
// Without a server every call fails quietly and beep() falls back to the
// display's bell. Thread-safe: every touch of the streams holds the loop lock.
class PulseSoundOutput final : public SoundOutput {
public:
    using Connect = std::function<Result<std::shared_ptr<PulseConnection>>()>;

    // `sink` empty: the server's default sink.
    explicit PulseSoundOutput(Connect connect = {}, QString sink = {});
    ~PulseSoundOutput() override;
    PulseSoundOutput(const PulseSoundOutput&) = delete;
    PulseSoundOutput& operator=(const PulseSoundOutput&) = delete;

    bool playFile(const QString& key, const QString& path) override;
    void playClip(const QString& key, std::shared_ptr<const PcmClip> clip) override;
    void stop(const QString& key) override;
    void beep() override;

    // Keys of the sounds still playing.
    std::vector<QString> playing() const;

    struct Playback;

private:
    bool start(const QString& key, std::shared_ptr<const PcmClip> clip);
    std::shared_ptr<PulseConnection> connection(); // opens one when needed
    std::shared_ptr<PulseConnection> current() const;
    void stopLocked(const QString& key);
    void dropAllLocked();

    Connect m_connect;
    QString m_sink;
    mutable QMutex m_connectMutex; // guards m_connection, not the streams
    std::shared_ptr<PulseConnection> m_connection;
    std::shared_ptr<const PcmClip> m_beep;
    // Guarded by the loop lock of m_connection.
    std::map<QString, std::unique_ptr<Playback>> m_playing;
};

} // namespace pm
