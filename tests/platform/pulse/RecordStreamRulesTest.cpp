/*
 * Checks, row by row, which recording streams isForeignRecording counts as another process
 * listening to an input. Every row applies its own change to a fresh stream and states the
 * expected verdict, so a wrong verdict can be put down to that change. The rows share no state and
 * may stand in any order.
 */
#include "platform/linux/pulse/PulseRecordingScan.h"

#include <gtest/gtest.h>

namespace pm {
namespace {

constexpr qint64 ownPid = 4242;
constexpr std::uint32_t ownClient = 7;

// The starting point must itself count as foreign: client 12 and process 999 differ from ownClient
// 7 and ownPid 4242. Otherwise the rows that expect false would pass whatever they change.
RecordStream recorder()
{
    RecordStream s;
    s.client = 12;
    s.processId = 999;
    s.applicationName = QStringLiteral("Call app");
    return s;
}

struct Case {
    const char* what;
    std::function<void(RecordStream&)> change;
    bool foreign;
};

TEST(RecordStreamRules, WhichStreamsCountAsAnotherProcessRecording)
{
    // The row for our own server client also sets the process to 0. An unknown process alone still
    // counts as foreign, so there the verdict must come from client 7.
    const std::vector<Case> cases = {
        {"another process on an input device", [](RecordStream&) {}, true},
        {"one whose process is unknown", [](RecordStream& s) { s.processId = 0; }, true},
        {"our own process", [](RecordStream& s) { s.processId = ownPid; }, false},
        {"our own server client", [](RecordStream& s) { s.client = ownClient, s.processId = 0; }, false},
        {"the server's own (a module)", [](RecordStream& s) { s.client = RecordStream::noClient; }, false},
        {"paused (corked)", [](RecordStream& s) { s.corked = true; }, false},
        {"a sink's monitor", [](RecordStream& s) { s.fromMonitor = true; }, false},
        {"a peak-detect stream", [](RecordStream& s) { s.resampleMethod = QStringLiteral("peaks"); }, false},
        {"PipeWire's monitor flag", [](RecordStream& s) { s.streamMonitor = true; }, false},
        {"pavucontrol's meter", [](RecordStream& s) { s.applicationId = QStringLiteral("org.PulseAudio.pavucontrol"); },
            false},
        {"GNOME's meter", [](RecordStream& s) { s.applicationId = QStringLiteral("org.gnome.VolumeControl"); }, false},
        {"a meter by its stream name", [](RecordStream& s) { s.mediaName = QStringLiteral("Peak detect"); }, false},
        {"a filter", [](RecordStream& s) { s.mediaRole = QStringLiteral("filter"); }, false},
        {"a phone call", [](RecordStream& s) { s.mediaRole = QStringLiteral("phone"); }, true},
        {"an ordinary resampler", [](RecordStream& s) { s.resampleMethod = QStringLiteral("speex-float-1"); }, true},
    };
    for (const Case& c : cases) {
        RecordStream s = recorder();
        c.change(s);
        EXPECT_EQ(isForeignRecording(s, ownPid, {ownClient}), c.foreign) << c.what;
    }
}

} // namespace
} // namespace pm
