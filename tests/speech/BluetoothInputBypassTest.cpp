/*
 * Checks when the bypass replaces a Bluetooth default input with the built-in mic, and what it
 * puts back on release. After engage() a timer looks at the default for the first four seconds,
 * while a listener hears of changes for as long as the pin lasts. The tests tell the two apart by
 * how they change the fake route: assigning defaultId is silent and only the timer can notice it,
 * whereas switchDefault() notifies the listener at once. Log lines show which branch was taken.
 */
#include "EngineFixture.h"

namespace pm::test {
namespace {

const InputDevice kOtherHeadset{
    QStringLiteral("bluez_source.other"), InputTransport::bluetooth, QStringLiteral("bluetooth")};

class BypassTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // The debug level lets the tests compare even the least severe lines.
        LogStore::setFilePath(dir.filePath(QStringLiteral("test.log")));
        LogStore::setStderrEnabled(false);
        LogStore::setMinimumLevel(LogLevel::debug);
        // The built-in mic is placed behind two others, so a choice by position would pick the
        // wrong one.
        route.devices = {kUsb, kHeadset, kBuiltIn, kOtherHeadset};
        route.defaultId = kHeadset.id;
    }
    // Runs before the members are destroyed, so the log leaves the temporary directory while that
    // still exists.
    void TearDown() override { LogStore::setFilePath({}); }

    // Keeps only the messages of the audio route, so that whole lists can be compared without
    // lines from other categories.
    QStringList logs()
    {
        QStringList lines;
        for (const LogEntry& e : LogStore::recent(1000, QStringLiteral("parlomatic.speech")))
            if (e.category == QLatin1String("audio-route"))
                lines.push_back(e.message);
        return lines;
    }

    QTemporaryDir dir;
    ManualClock clock;
    FakeInputRoute route;
    Preferences preferences{dir.filePath(QStringLiteral("preferences.json"))};
    BluetoothInputBypass bypass{route, preferences, bypassKey, clock, clock};
};

TEST_F(BypassTest, AHeadsetDefaultIsReplacedByTheBuiltInMicAndRestoredAfterwards)
{
    EXPECT_TRUE(bypass.engage());
    EXPECT_EQ(route.defaultId, kBuiltIn.id) << "the first built-in device, not the first device";
    EXPECT_EQ(bypass.savedDefaultInput(), kHeadset.id);
    EXPECT_TRUE(bypass.isListening());

    bypass.release();
    EXPECT_EQ(route.defaultId, kHeadset.id);
    EXPECT_EQ(route.listenerCount(), 0);
    EXPECT_EQ(logs(),
        (QStringList{"Pinned default input → built-in mic (was bluez_source.headset)",
            "Restored default input → bluez_source.headset"}));
}

TEST_F(BypassTest, OnlyAStoredFalseSwitchesItOff)
{
    struct Case {
        QVariant stored;
        bool engages;
    };
    // An unset value counts as on. The number 0 converts to false and switches the bypass off like
    // a stored false, but the text "no" converts to true and does not.
    for (const Case& c : {Case{QVariant(), true}, Case{true, true}, Case{false, false}, Case{0, false},
             Case{QStringLiteral("no"), true}}) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        route.defaultId = kHeadset.id;
        preferences.setValue(bypassKey.name(), c.stored);
        EXPECT_EQ(bypass.engage(), c.engages);
        EXPECT_EQ(route.defaultId, c.engages ? kBuiltIn.id : kHeadset.id);
        bypass.release();
    }
    EXPECT_TRUE(logs().contains(QStringLiteral("Bluetooth input bypass disabled by preference")));
}

TEST_F(BypassTest, ANonBluetoothDefaultNeedsNoBypass)
{
    route.defaultId = kBuiltIn.id;
    EXPECT_FALSE(bypass.engage());
    // The route records each write, so an empty list shows that the default was not even set to
    // the same device again.
    EXPECT_TRUE(route.writes.isEmpty());
    EXPECT_FALSE(bypass.isListening());
    EXPECT_EQ(logs(), QStringList{"Default input is non-Bluetooth (transport=pci); no bypass needed"});

    route.defaultId.reset(); // no default at all: nothing, not even a line
    EXPECT_FALSE(bypass.engage());
    EXPECT_EQ(logs().size(), 1);
}

TEST_F(BypassTest, WithoutABuiltInMicTheHeadsetStays)
{
    // The USB device is still there, but it is not taken as a substitute for a built-in mic.
    route.devices = {kUsb, kHeadset};
    EXPECT_FALSE(bypass.engage());
    EXPECT_EQ(route.defaultId, kHeadset.id);
    EXPECT_TRUE(route.writes.isEmpty());
    EXPECT_EQ(logs(), QStringList{"System default input is Bluetooth but no built-in mic was found; bypass aborted"});
}

TEST_F(BypassTest, TheSystemSwitchingBackIsUndoneWithinAQuarterSecond)
{
    bypass.engage();
    clock.advance(1s);
    route.defaultId = kHeadset.id; // the system, quietly
    clock.advance(BluetoothInputBypass::reassertInterval);
    EXPECT_EQ(route.defaultId, kBuiltIn.id);
    EXPECT_TRUE(logs().contains(QStringLiteral("Reasserted built-in mic")));

    // After the first four seconds the timer no longer looks.
    clock.advance(4s);
    route.defaultId = kHeadset.id;
    clock.advance(1s);
    EXPECT_EQ(route.defaultId, kHeadset.id);
}

TEST_F(BypassTest, AUserChoiceDuringTheFirstSecondsIsHonouredAndNotOverwritten)
{
    bypass.engage();
    clock.advance(2s);
    route.switchDefault(kUsb.id);
    clock.advance(BluetoothInputBypass::reassertInterval);
    EXPECT_EQ(route.defaultId, kUsb.id);
    // The saved headset is forgotten once the user has chosen, which leaves release() nothing to
    // restore. The count of writes below confirms that it does not write at all.
    EXPECT_FALSE(bypass.savedDefaultInput());
    EXPECT_TRUE(logs().contains(QStringLiteral("Input changed to non-target during reassert; honoring user choice")));

    const int writes = static_cast<int>(route.writes.size());
    bypass.release();
    EXPECT_EQ(route.defaultId, kUsb.id);
    EXPECT_EQ(route.writes.size(), writes);
}

TEST_F(BypassTest, AUserChoiceLaterIsNotOverwrittenOnRelease)
{
    bypass.engage();
    // Past the timer's window, so this choice is judged on release: the default is no longer the
    // built-in mic, and the headset is not put back over it.
    clock.advance(6s);
    route.switchDefault(kUsb.id);
    bypass.release();
    EXPECT_EQ(route.defaultId, kUsb.id);
    EXPECT_TRUE(
        logs().contains(QStringLiteral("User changed default input during pin window; not overwriting their choice")));
}

TEST_F(BypassTest, AHeadsetBecomingTheDefaultLaterIsRepinnedAndRestoredOnRelease)
{
    bypass.engage();
    clock.advance(10s);
    route.switchDefault(kOtherHeadset.id);
    // No clock advance is needed, since the listener pins again within the switch itself.
    EXPECT_EQ(route.defaultId, kBuiltIn.id);
    EXPECT_TRUE(
        logs().contains(QStringLiteral("Default flipped back to BT (bluez_source.other); repinned to built-in")));

    bypass.release();
    // The second headset took the place of the first as the device to restore.
    EXPECT_EQ(route.defaultId, kOtherHeadset.id);

    // Released: a headset chosen now is left alone.
    route.switchDefault(kHeadset.id);
    clock.advance(5s);
    EXPECT_EQ(route.defaultId, kHeadset.id);
}

TEST_F(BypassTest, AnEngageThatPinsNothingRegistersNoListener)
{
    route.defaultId = kUsb.id;
    bypass.engage();
    EXPECT_EQ(route.listenerCount(), 0);
    // Engaging twice while pinned keeps one listener.
    route.defaultId = kHeadset.id;
    bypass.engage();
    // The default is set back to the headset because the first engage() moved it to the built-in
    // mic; otherwise the second call would find no Bluetooth device and never reach the pinning.
    route.defaultId = kHeadset.id;
    bypass.engage();
    EXPECT_EQ(route.listenerCount(), 1);
    bypass.release();
    EXPECT_EQ(route.listenerCount(), 0);
}

} // namespace
} // namespace pm::test
