#include "app/EngineLevelSource.h"

#include "speech/SpeechEngine.h"

#include <memory>
#include <mutex>

namespace pm {

namespace {

// Guards the sink so that a reset on the main thread and a level arriving on
// the capture thread never overlap.
struct GuardedSink {
    std::mutex mutex;
    std::function<void(float)> sink;

    void call(float level)
    {
        std::lock_guard lock(mutex);
        if (sink)
            sink(level);
    }
    void clear()
    {
        std::lock_guard lock(mutex);
        sink = {};
    }
};

} // namespace

LevelSubscription EngineLevelSource::subscribeLevels(std::function<void(float)> sink)
{
    auto guarded = std::make_shared<GuardedSink>();
    guarded->sink = std::move(sink);
    guarded->call(m_engine.amplitude());
    const QMetaObject::Connection connection = QObject::connect(
        &m_engine, &SpeechEngine::amplitudeChanged, [guarded](float level) { guarded->call(level); });
    return LevelSubscription([guarded, connection] {
        QObject::disconnect(connection);
        guarded->clear();
    });
}

} // namespace pm
