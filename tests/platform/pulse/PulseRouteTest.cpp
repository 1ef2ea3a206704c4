/*
 * Tests reading and switching the default input, and the Bluetooth bypass built on top of it, with
 * fake devices loaded into a real sound server. SetUp makes a headset the default, the tests
 * engage and release the bypass, and pactl plays the user who changes the default in between.
 * Server changes reach the bypass through a listener, so the event loop has to run before their
 * effect can be checked.
 */
#include "base/Preferences.h"
#include "platform/linux/pulse/PulseInputRoute.h"
#include "platform/pulse/PulseSupport.h"
#include "speech/BluetoothInputBypass.h"
#include "speech/Fakes.h"

namespace pm::test {
namespace {

// A headset (device.bus=bluetooth) and a built-in microphone (device.bus=pci),
// both remaps of one null sink's monitor.
class PulseRouteTest : public ::testing::Test {
public:
    static void SetUpTestSuite() { ensureApp(); }
    void SetUp() override
    {
        PM_REQUIRE_SOUND_SERVER();
        // Built here and not as a plain member because its constructor already asks the server for
        // the default source, which must wait for the check above. It has to remember that default
        // before the test changes it.
        modules = std::make_unique<ScopedModules>();
        // The sink comes first because the remap sources below name its monitor as their master.
        modules->load({"module-null-sink", "sink_name=pm_test_route"});
        modules->load({"module-remap-source", "source_name=pm_test_headset", "master=pm_test_route.monitor",
            "source_properties=device.bus=bluetooth"});
        modules->load({"module-remap-source", "source_name=pm_test_headset2", "master=pm_test_route.monitor",
            "source_properties=device.bus=bluetooth"});
        modules->load({"module-remap-source", "source_name=pm_test_builtin", "master=pm_test_route.monitor",
            "source_properties=device.bus=pci"});
        pactl({"set-default-source", "pm_test_headset"});
    }
    // Unloads the modules in reverse order and restores the old default source. When SetUp stopped
    // early the pointer is null and this does nothing.
    void TearDown() override { modules.reset(); }

    QString defaultSource() { return pactl({"get-default-source"}); }

    std::unique_ptr<ScopedModules> modules;
    QTemporaryDir dir;
    Preferences preferences{dir.filePath(QStringLiteral("preferences.json"))};
    PulseInputRoute route;
    // The re-assert timer never runs: the listener alone answers server changes here.
    ManualClock clock;
    // Must stay below route, preferences and clock, since members are built in the order they are
    // declared and this one is built from them.
    BluetoothInputBypass bypass{route, preferences, bypassKey, clock, clock};
};

TEST_F(PulseRouteTest, DevicesAreReadWithTheirBus)
{
    EXPECT_EQ(route.defaultInputDevice(), QStringLiteral("pm_test_headset"));
    const QList<InputDevice> devices = route.inputDevices();
    auto find = [&](const QString& id) -> std::optional<InputDevice> {
        for (const auto& d : devices)
            if (d.id == id)
                return d;
        return std::nullopt;
    };
    ASSERT_TRUE(find("pm_test_headset"));
    EXPECT_EQ(find("pm_test_headset")->transport, InputTransport::bluetooth);
    EXPECT_EQ(find("pm_test_builtin")->transport, InputTransport::builtIn);
    EXPECT_EQ(find("pm_test_builtin")->transportName, QStringLiteral("pci"));
    // The remaps are listed although they draw on this monitor; the monitor itself is left out.
    EXPECT_FALSE(find("pm_test_route.monitor")) << "monitors do not capture";
    EXPECT_FALSE(route.device(QStringLiteral("no_such_source")));
    EXPECT_FALSE(route.setDefaultInputDevice(QStringLiteral("no_such_source")));
}

TEST_F(PulseRouteTest, TheBypassPinsTheBuiltInMicAndRestoresTheHeadset)
{
    EXPECT_TRUE(bypass.engage());
    EXPECT_EQ(defaultSource(), QStringLiteral("pm_test_builtin"));
    bypass.release();
    EXPECT_EQ(defaultSource(), QStringLiteral("pm_test_headset"));
}

TEST_F(PulseRouteTest, TheBypassLeavesAnInputTheUserChose)
{
    const QString other = QStringLiteral("pm_test_route.monitor");
    bypass.engage();
    // Neither a Bluetooth source nor the pinned one, so release must not overwrite it with the
    // saved headset.
    pactl({"set-default-source", other});
    QCoreApplication::processEvents();
    bypass.release();
    EXPECT_EQ(defaultSource(), other);
}

TEST_F(PulseRouteTest, AHeadsetMadeDefaultWhilePinnedIsRepinnedAndRestored)
{
    bypass.engage();
    pactl({"set-default-source", "pm_test_headset2"});
    // The bypass now has to remember the second headset instead of the first, because that is what
    // release will restore. Waiting here runs the event loop that delivers the server's change.
    EXPECT_TRUE(eventually([&] { return bypass.savedDefaultInput() == QStringLiteral("pm_test_headset2"); }));
    EXPECT_EQ(defaultSource(), QStringLiteral("pm_test_builtin"));
    bypass.release();
    EXPECT_EQ(defaultSource(), QStringLiteral("pm_test_headset2"));

    // Released: no listener is left to undo the user's headset. A probe
    // registered later hears the change after any listener left behind would.
    PulseInputRoute probeRoute;
    QObject context;
    bool probed = false;
    ASSERT_NE(probeRoute.addDefaultInputListener(&context, [&] { probed = true; }), 0);
    pactl({"set-default-source", "pm_test_headset"});
    EXPECT_TRUE(eventually([&] { return probed; }));
    // Gives a late reaction one more chance to run, so that a wrongly repinned microphone would
    // show in the next check.
    QCoreApplication::processEvents();
    EXPECT_EQ(defaultSource(), QStringLiteral("pm_test_headset"));
}

} // namespace
} // namespace pm::test
