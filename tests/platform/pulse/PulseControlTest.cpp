/*
 * Drives PulseAudioControl against a live sound server, with pactl as an independent witness: a
 * value set through the control is read back with pactl, and in most cases through the control as
 * well. SetUp looks up the names of the default sink and source, and the tests then change the
 * volume and mute of those two. The server outlives each test, so TearDown puts the levels back
 * for the next one.
 */
#include "platform/linux/pulse/PulseAudioControl.h"
#include "platform/pulse/PulseSupport.h"

#include <cmath>

namespace pm::test {
namespace {

// Volume and mute of the virtual speaker (the default sink) and the virtual
// microphone (the default source), checked with pactl.
class PulseControlTest : public ::testing::Test {
public:
    void SetUp() override
    {
        PM_REQUIRE_SOUND_SERVER();
        sink = pactl({"get-default-sink"});
        source = pactl({"get-default-source"});
    }
    // Runs even when SetUp failed; sink is then still empty and there is nothing to put back. The
    // single 100% goes to all channels, so it also levels the balance that one test sets.
    void TearDown() override
    {
        if (sink.isEmpty())
            return;
        runTool("pactl", {"set-sink-volume", sink, "100%"});
        runTool("pactl", {"set-sink-mute", sink, "0"});
        runTool("pactl", {"set-source-mute", source, "0"});
    }

    // Reads the first channel only, from between the first slash and the percent sign after it:
    // "19661 /  30% /" gives 30.
    int sinkPercent()
    {
        // "Volume: front-left: 19661 /  30% / -31.37 dB,   front-right: ..."
        const QString out = pactl({"get-sink-volume", sink});
        const int slash = out.indexOf('/');
        return out.mid(slash + 1, out.indexOf('%', slash) - slash - 1).trimmed().toInt();
    }

    PulseAudioControl control;
    QString sink;
    QString source;
};

TEST_F(PulseControlTest, OutputVolumeIsReadAndSetOnTheDefaultSink)
{
    for (double volume : {0.3, 0.55, 0.0, 1.0}) {
        SCOPED_TRACE(volume);
        ASSERT_TRUE(control.setOutputVolume(volume));
        EXPECT_EQ(sinkPercent(), static_cast<int>(std::lround(volume * 100)));
        auto read = control.outputVolume();
        ASSERT_TRUE(read) << read.error().toStdString();
        EXPECT_NEAR(*read, volume, 0.01);
    }
    // A step up and a step down, as the action runner makes them.
    ASSERT_TRUE(control.setOutputVolume(*control.outputVolume() - 0.25));
    // The loop ended at 1.0, so the step down leaves 1.0 - 0.25 = 75%.
    EXPECT_EQ(sinkPercent(), 75);
    ASSERT_TRUE(control.setOutputVolume(*control.outputVolume() + 0.125));
    // 0.75 + 0.125 = 0.875, and 87.5% is expected to be shown rounded up.
    EXPECT_EQ(sinkPercent(), 88);
}

TEST_F(PulseControlTest, TheBalanceStaysWhenTheVolumeChanges)
{
    pactl({"set-sink-volume", sink, "40%", "80%"});
    // The louder channel takes the new volume and the other keeps its ratio to it, so 40/80 set to
    // 0.4 becomes 20/40.
    ASSERT_TRUE(control.setOutputVolume(0.4));
    const QString out = pactl({"get-sink-volume", sink});
    EXPECT_TRUE(out.contains(QStringLiteral("20%")) && out.contains(QStringLiteral("40%"))) << out.toStdString();
}

TEST_F(PulseControlTest, OutputAndInputMuteChangeTheDefaults)
{
    ASSERT_TRUE(control.setOutputMuted(true));
    EXPECT_EQ(pactl({"get-sink-mute", sink}), QStringLiteral("Mute: yes"));
    EXPECT_EQ(control.outputMuted().value(), true);
    ASSERT_TRUE(control.setOutputMuted(false));
    EXPECT_EQ(pactl({"get-sink-mute", sink}), QStringLiteral("Mute: no"));

    ASSERT_TRUE(control.setInputMuted(true));
    EXPECT_EQ(pactl({"get-source-mute", source}), QStringLiteral("Mute: yes"));
    EXPECT_EQ(control.inputMuted().value(), true);
    ASSERT_TRUE(control.setInputMuted(false));
    EXPECT_EQ(control.inputMuted().value(), false);
}

} // namespace
} // namespace pm::test
